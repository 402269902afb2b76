/*
 * Keeps an event as one flag guarded by a mutex, with a condition variable to wake waiters, and
 * reads time from the monotonic clock.
 */
#include "platform/event.h"

#include <time.h>
#include <thread>

namespace orvelo {

void AutoResetEvent::Set() {
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
    }
    // The flag carries the signal, so a Set before any Wait is kept, and two such Sets let only
    // one Wait through.
    m_cond.notify_one();
}

void AutoResetEvent::Reset() {
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

bool AutoResetEvent::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    if (!m_cond.wait_for(lock, timeout, [this] { return m_signalled; })) return false;
    m_signalled = false;
    return true;
}

void AutoResetEvent::Wait() {
    std::unique_lock lock(m_mutex);
    m_cond.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
}

int64_t perf_counter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 2 s and 5 ns give 2'000'000'005.
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t perf_frequency() {
    return 1'000'000'000;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace orvelo
