// Diagnostic lines ("CMY_MESSAGE_16\r\n", "aaaaa\r\n", ...) on standard output, off unless
// asked for: orvelo-cli turns them on with --trace. Every program (the window, the benchmarks,
// the tests) keeps its output clean otherwise.
#pragma once

namespace orvelo {

void set_trace_enabled(bool enabled);
bool trace_enabled();
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace orvelo
