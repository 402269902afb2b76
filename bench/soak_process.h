// What a soak samples of its own process at the start and the end: threads, open descriptors
// and resident memory, read from /proc/self.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvelo::soak {

struct ProcessSample {
    size_t threads = 0;
    size_t descriptors = 0;
    size_t residentKiB = 0;
};

inline size_t entries_in(const char* folder) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

inline ProcessSample sample_process() {
    ProcessSample s;
    s.threads = entries_in("/proc/self/task");
    s.descriptors = entries_in("/proc/self/fd") - 1;  // the one the listing itself holds
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) s.residentKiB = std::stoul(line.substr(6));
    return s;
}

// No more threads or descriptors than at the start (fewer is fine: start-up work that was
// still running at the first sample); resident memory within a small allowance for the
// allocator's own bookkeeping (a leak of a buffer per download is far beyond it).
inline bool flat(const ProcessSample& before, const ProcessSample& after,
                 size_t allowanceKiB = 2048) {
    bool ok = true;
    if (after.threads > before.threads) {
        std::fprintf(stderr, "soak: threads %zu -> %zu\n", before.threads, after.threads);
        ok = false;
    }
    if (after.descriptors > before.descriptors) {
        std::fprintf(stderr, "soak: open descriptors %zu -> %zu\n", before.descriptors,
                     after.descriptors);
        ok = false;
    }
    if (after.residentKiB > before.residentKiB + allowanceKiB) {
        std::fprintf(stderr, "soak: resident memory %zu -> %zu KiB\n", before.residentKiB,
                     after.residentKiB);
        ok = false;
    }
    return ok;
}

}  // namespace orvelo::soak
