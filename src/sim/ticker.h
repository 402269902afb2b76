// A thread that calls back at moments it is told, and sleeps in between: what keeps the
// simulated device's clock moving on its screen. It never spins: each wait lasts until the
// next moment or until Stop().
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orvelo::sim {

class Ticker {
public:
    using Clock = std::chrono::steady_clock;
    // The next moment to call `tick` at; it must lie after `now`.
    using NextFn = std::function<Clock::time_point(Clock::time_point now)>;
    using TickFn = std::function<void()>;

    Ticker() = default;
    ~Ticker();  // stops
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // Starts ticking on a thread of its own. False, and nothing ticks, when no thread could be
    // had or one is already running.
    bool Start(NextFn next, TickFn tick);
    // Ends the thread and joins it: once it returns, `tick` is not called again. Safe when
    // nothing runs; never call it from `tick` or `next`.
    void Stop();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
    NextFn m_next;
    TickFn m_tick;
};

}  // namespace orvelo::sim
