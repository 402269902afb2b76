/*
 * Keeps the time that was set and the steady-clock moment of setting, and works out each reading
 * from the two, so nothing has to tick.
 */
#include "sim/device_clock.h"

namespace orvelo::sim {
namespace {

std::chrono::sys_seconds to_seconds(const DeviceClock& c) {
    using namespace std::chrono;
    // Months are added to January and days to the first of the month, so excess carries over:
    // 2023-02-31 becomes 1 February plus 30 days, 3 March.
    const year_month month = year{c.year} / January + months{c.month - 1};
    return sys_days{month / 1} + days{c.day - 1} + hours{c.hour} + minutes{c.minute} +
           seconds{c.second};
}

DeviceClock from_seconds(std::chrono::sys_seconds t) {
    using namespace std::chrono;
    const sys_days day = floor<days>(t);
    const year_month_day date{day};
    const auto inDay = static_cast<unsigned>((t - day).count());
    return DeviceClock{static_cast<int>(date.year()),
                       static_cast<uint8_t>(static_cast<unsigned>(date.month())),
                       static_cast<uint8_t>(static_cast<unsigned>(date.day())),
                       static_cast<uint8_t>(inDay / 3600),
                       static_cast<uint8_t>(inDay / 60 % 60),
                       static_cast<uint8_t>(inDay % 60)};
}

}  // namespace

void RunningClock::Set(const DeviceClock& time, Clock::time_point at) {
    m_setTo = to_seconds(time);
    m_setAt = at;
}

DeviceClock RunningClock::Now(Clock::time_point now) const {
    return from_seconds(m_setTo + std::chrono::floor<std::chrono::seconds>(now - m_setAt));
}

RunningClock::Clock::time_point RunningClock::NextSecond(Clock::time_point now) const {
    const auto passed = std::chrono::floor<std::chrono::seconds>(now - m_setAt);
    // Seconds are counted from m_setAt: 2.3 s after setting this gives m_setAt + 3 s, and so does
    // exactly 2 s.
    return m_setAt + passed + std::chrono::seconds(1);
}

}  // namespace orvelo::sim
