/*
 * Runs a loop on its own thread that asks for the next moment, sleeps until then and ticks. Stop
 * sets a flag under the mutex, wakes the sleeper and joins.
 */
#include "sim/ticker.h"

#include <system_error>

namespace orvelo::sim {

Ticker::~Ticker() {
    Stop();
}

bool Ticker::Start(NextFn next, TickFn tick) {
    if (m_thread.joinable()) return false;
    // Stored before the thread exists, so Run reads both without the lock.
    m_next = std::move(next);
    m_tick = std::move(tick);
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Ticker::Stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Ticker::Run() {
    for (;;) {
        const Clock::time_point due = m_next(Clock::now());
        {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_until(lock, due, [this] { return m_stop; })) return;
        }
        // The lock is released here, so Stop can set its flag during a tick.
        m_tick();
    }
}

}  // namespace orvelo::sim
