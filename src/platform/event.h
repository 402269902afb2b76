// Small synchronisation and timing helpers in place of the OS's events, Sleep and
// performance counter.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace orvelo {

// An auto-reset event: one Set wakes one Wait (or the next one), then the event is clear again.
class AutoResetEvent {
public:
    void Set();
    void Reset();
    // True when the event was signalled within the time-out; the signal is consumed.
    bool Wait(std::chrono::milliseconds timeout);
    void Wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_signalled = false;
};

// Monotonic counter in the spirit of QueryPerformanceCounter: counts and counts per second.
int64_t perf_counter();
int64_t perf_frequency();

void sleep_ms(int ms);

}  // namespace orvelo
