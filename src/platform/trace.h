// Diagnostic lines ("CMY_MESSAGE_16\r\n", "aaaaa\r\n", ...) on standard output. The window has
// no console, so they cost nothing there; the CLI keeps its output clean and turns them on
// only with --trace.
#pragma once

namespace orvelo {

void set_trace_enabled(bool enabled);
bool trace_enabled();
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace orvelo
