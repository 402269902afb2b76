#include "platform/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace orvelo {

namespace {
std::atomic<bool> g_traceEnabled{true};
}

void set_trace_enabled(bool enabled) {
    g_traceEnabled = enabled;
}
bool trace_enabled() {
    return g_traceEnabled;
}

void trace(const char* format, ...) {
    if (!g_traceEnabled) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace orvelo
