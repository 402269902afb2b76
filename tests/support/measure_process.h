// Time and peak memory of a whole child process (POSIX only), for the tests and benchmarks that
// hold orvelo-cli to a memory bound or compare it with a command-line peer (djpeg): max RSS of
// a child is what a user sees, not a loop inside the test's own process.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace orvelo::test {

struct ProcessMeasurement {
    bool ok = false;  // exit status 0
    long maxRssKb = 0;
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the child
};

// Runs the program (looked for in PATH unless the name has a slash) with stdout and stderr
// thrown away; the child's own peak RSS comes back.
inline ProcessMeasurement measure_process(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ProcessMeasurement m;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            m.maxRssKb = usage.ru_maxrss;
            m.cpuSeconds =
                static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        }
    }
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return m;
}

}  // namespace orvelo::test
