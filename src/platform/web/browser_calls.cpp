/*
 * Matches calls started on one thread with results handed in on another, through a table keyed by
 * call number. begin_call enters an empty slot, orvelo_web_call_done fills it and wakes the
 * waiters, and wait_call takes the result and removes the slot.
 */
#include "platform/web/browser_calls.h"

#include <emscripten/emscripten.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace orvelo::web {

namespace {

struct Calls {
    std::mutex mutex;
    std::condition_variable settled;
    int32_t next = 1;
    // Calls being waited for; a result is kept until its waiter takes it.
    std::map<int32_t, std::optional<int32_t>> waiting;
};

Calls& calls() {
    static Calls* all = new Calls;  // never destroyed: the main thread may settle at exit
    return *all;
}

}  // namespace

int32_t begin_call() {
    Calls& c = calls();
    std::lock_guard lock(c.mutex);
    const int32_t id = c.next;
    // Goes from INT32_MAX back to 1, so the counter does not overflow and ids stay positive.
    c.next = c.next == INT32_MAX ? 1 : c.next + 1;
    c.waiting[id] = std::nullopt;
    return id;
}

std::optional<int32_t> wait_call(int32_t id, std::chrono::milliseconds timeout) {
    Calls& c = calls();
    std::unique_lock lock(c.mutex);
    // One condition variable serves all calls, so a waiter also wakes for others' results and must
    // check its own slot.
    c.settled.wait_for(lock, timeout, [&] {
        auto found = c.waiting.find(id);
        return found == c.waiting.end() || found->second.has_value();
    });
    std::optional<int32_t> result;
    auto found = c.waiting.find(id);
    if (found != c.waiting.end()) {
        result = found->second;
        // Erased after a time-out too, which is how a late result finds no slot.
        c.waiting.erase(found);
    }
    return result;
}

}  // namespace orvelo::web

extern "C" EMSCRIPTEN_KEEPALIVE void orvelo_web_call_done(int32_t id, int32_t result) {
    orvelo::web::Calls& c = orvelo::web::calls();
    {
        std::lock_guard lock(c.mutex);
        auto found = c.waiting.find(id);
        if (found == c.waiting.end()) return;  // its waiter gave up
        found->second = result;
    }
    c.settled.notify_all();
}
