// Calls into the browser from a thread of ours. WebHID and Web Serial live on the browser's
// main thread and answer with promises, while the link's threads wait for a report to leave or
// a port to open with a time-out: such a thread starts the call on the main thread without
// waiting for it, then waits here for the result the main thread hands back when the promise
// settles. A result that comes after its waiter gave up is dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvelo::web {

// A fresh identifier for one call, to be passed to the JavaScript that settles it.
int32_t begin_call();
// Waits for the result of call `id` (what the main thread passed to orvelo_web_call_done);
// nullopt when the time ran out. Each call is waited for once.
std::optional<int32_t> wait_call(int32_t id, std::chrono::milliseconds timeout);

}  // namespace orvelo::web

// Main thread: the call `id` has settled with `result`.
extern "C" void orvelo_web_call_done(int32_t id, int32_t result);
