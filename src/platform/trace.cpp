#include "platform/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/console.h"

namespace orvelo {

namespace {
// Off unless a front end is asked for them (orvelo-cli --trace): a terminal or a benchmark's
// output is no place for them.
std::atomic<bool> g_traceEnabled{false};
}  // namespace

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
    // Through the console layer, which ends the line in one CR LF on Windows, where the C
    // library's text mode would add a CR of its own to the line's "\r\n".
    vprint_text(stdout, format, args);
    va_end(args);
}

}  // namespace orvelo
