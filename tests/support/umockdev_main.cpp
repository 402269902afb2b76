// main() for tests that run in a umockdev sandbox: the process re-executes itself with the
// umockdev preload library, which diverts /sys, /dev and udev's uevents into the testbed
// that each test builds. No root and no hardware are needed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SANITIZE_THREAD__)
// Races inside the libraries themselves, not ours to look at: the testbed (libumockdev on
// GLib and GIO, which only the testbed uses here) with its own worker thread while it is set
// up and torn down, and libudev's first-use probe of getrandom(), a plain static that every
// thread with a udev context of its own sets to the same value.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libumockdev.so\n"
           "race:libglib-2.0.so\n"
           "race:libgio-2.0.so\n"
           "race:libudev.so\n";
}
#endif

int main(int argc, char** argv) {
    const char* current = std::getenv("LD_PRELOAD");
    if (current == nullptr || std::strstr(current, "libumockdev-preload") == nullptr) {
        std::string preload = "libumockdev-preload.so.0";
        if (current != nullptr && *current != '\0') preload = std::string(current) + ":" + preload;
        setenv("LD_PRELOAD", preload.c_str(), 1);
        // Under AddressSanitizer the preload library comes before its runtime; that order is
        // harmless here, so let the sanitizer accept it.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string options = asan != nullptr ? std::string(asan) + ":" : std::string();
        setenv("ASAN_OPTIONS", (options + "verify_asan_link_order=0").c_str(), 1);
        execv("/proc/self/exe", argv);
        std::perror("cannot restart under the umockdev preload library");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
