// The device's clock: the time the host last set, running on by itself from that moment, as
// the device's own clock does between two syncs.
#pragma once

#include <chrono>
#include <cstdint>

namespace orvelo::sim {

struct DeviceClock {
    int year = 0;  // full year
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const DeviceClock&) const = default;
};

// Where the clock stands at power-on: the first moment the clock command can express (its year
// byte counts from 2023).
inline constexpr DeviceClock kPowerOnClock{2023, 1, 1, 0, 0, 0};

class RunningClock {
public:
    using Clock = std::chrono::steady_clock;

    // Powered on at `at`, from kPowerOnClock.
    explicit RunningClock(Clock::time_point at) { Set(kPowerOnClock, at); }

    // Set to `time` at the moment `at`. Fields beyond their range carry over into the next
    // larger one (second 60 is the next minute, month 13 the next January, day 0 the last day
    // of the month before), so whatever bytes the host sends, the clock shows a real date.
    void Set(const DeviceClock& time, Clock::time_point at);

    // The time the clock shows at `now`: whole seconds since it was set, added on.
    DeviceClock Now(Clock::time_point now) const;

    // The moment after `now` at which Now() next moves on to another second.
    Clock::time_point NextSecond(Clock::time_point now) const;

private:
    std::chrono::sys_seconds m_setTo;
    Clock::time_point m_setAt;
};

}  // namespace orvelo::sim
