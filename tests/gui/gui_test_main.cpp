// GoogleTest with one QApplication for the whole run, on the offscreen platform unless the
// environment chooses another (ctest sets it; this covers test discovery and runs by hand).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
// Qt is not built for ThreadSanitizer: its worker threads (the thread pool that splits large
// image conversions) synchronise through futex-based locks the checker cannot see, and the
// memory they hand over is then reported as raced. Accesses that Qt's own code makes through
// the checker's interceptors (new, delete, memmove) are left out; orvelo's code is still
// checked in full.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}
#endif

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The windows keep the picture choices in the user's settings: the tests (and the programs
    // they start) keep theirs in a folder of their own, never the user's.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
