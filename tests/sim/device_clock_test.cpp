// The device's clock: the time last set, running on by whole seconds over the calendar.
#include "sim/device_clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace orvelo::sim;
using namespace std::chrono_literals;

namespace {

// A made-up moment: the tests pass every time in and never wait. The 1000 hours leave room to
// start a clock some hours earlier.
const RunningClock::Clock::time_point kSetAt = RunningClock::Clock::time_point{} + 1000h;

std::string words(const DeviceClock& c) {
    char text[48];
    std::snprintf(text, sizeof text, "%d-%u-%u %u:%u:%u", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    return text;
}

}  // namespace

TEST(DeviceClock, RunsOnOverTheCalendar) {
    struct Case {
        DeviceClock set;
        std::chrono::milliseconds after;
        DeviceClock shows;
    };
    // Parts of a second are dropped, not rounded: 999 ms after 7:08:09 it is still second 9.
    // February 28 is followed by the 29th in 2024 but by March 1 in 2023.
    const Case cases[] = {
        {{2024, 5, 6, 7, 8, 9}, 0ms, {2024, 5, 6, 7, 8, 9}},
        {{2024, 5, 6, 7, 8, 9}, 999ms, {2024, 5, 6, 7, 8, 9}},
        {{2024, 5, 6, 7, 8, 9}, 1000ms, {2024, 5, 6, 7, 8, 10}},
        {{2024, 2, 28, 23, 59, 59}, 1s, {2024, 2, 29, 0, 0, 0}},
        {{2023, 2, 28, 23, 59, 59}, 1s, {2023, 3, 1, 0, 0, 0}},
        {{2023, 12, 31, 23, 59, 59}, 1s, {2024, 1, 1, 0, 0, 0}},
        {{2024, 1, 1, 0, 0, 0}, 25h + 1min + 1s, {2024, 1, 2, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // Started five hours before it is set, so that time still counted from the start would
        // show in the result.
        RunningClock clock(kSetAt - 5h);
        clock.Set(c.set, kSetAt);
        EXPECT_EQ(words(clock.Now(kSetAt + c.after)), words(c.shows))
            << words(c.set) << " after " << c.after.count() << " ms";
    }
}

// Whatever bytes the host sends, the clock shows a real date: each field carries into the next.
TEST(DeviceClock, FieldsBeyondTheirRangeCarryOver) {
    struct Case {
        DeviceClock set;
        DeviceClock shows;
    };
    // Zero counts backwards: month 0 of 2023 is December 2022, and day 0 of March is the last of
    // February. February 31 lies three days past the 28th and so becomes March 3.
    const Case cases[] = {
        {{2023, 13, 1, 0, 0, 0}, {2024, 1, 1, 0, 0, 0}},
        {{2023, 1, 1, 0, 0, 60}, {2023, 1, 1, 0, 1, 0}},
        {{2023, 1, 1, 24, 60, 0}, {2023, 1, 2, 1, 0, 0}},
        {{2023, 3, 0, 0, 0, 0}, {2023, 2, 28, 0, 0, 0}},
        {{2023, 2, 31, 0, 0, 0}, {2023, 3, 3, 0, 0, 0}},
        {{2023, 0, 1, 0, 0, 0}, {2022, 12, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RunningClock clock(kSetAt);
        clock.Set(c.set, kSetAt);
        EXPECT_EQ(words(clock.Now(kSetAt)), words(c.shows)) << words(c.set);
    }
    RunningClock clock(kSetAt);
    // With 255 in every field but the year, only the ranges of the result are checked, not the
    // date itself.
    clock.Set({2023 + 255, 255, 255, 255, 255, 255}, kSetAt);
    const DeviceClock widest = clock.Now(kSetAt);
    EXPECT_TRUE(widest.month >= 1 && widest.month <= 12 && widest.day >= 1 && widest.day <= 31 &&
                widest.hour < 24 && widest.minute < 60 && widest.second < 60)
        << words(widest);
}

TEST(DeviceClock, StartsAtPowerOnFromItsFirstMoment) {
    const RunningClock clock(kSetAt);
    EXPECT_EQ(clock.Now(kSetAt), kPowerOnClock);
    // 61 seconds show as 0:01:01, so the power-on time is midnight on January 1, 2023.
    EXPECT_EQ(words(clock.Now(kSetAt + 61s)), words({2023, 1, 1, 0, 1, 1}));
}

TEST(DeviceClock, NextSecondIsWhenTheShownTimeChanges) {
    RunningClock clock(kSetAt - 3h);
    clock.Set({2024, 5, 6, 7, 8, 9}, kSetAt);
    // kSetAt and kSetAt + 2s lie exactly on a change, where the answer must be the following
    // second and not the same moment. From 1500 ms the next change is at 2 s.
    for (auto now : {kSetAt, kSetAt + 1ms, kSetAt + 1500ms, kSetAt + 2s, kSetAt + 59999ms}) {
        const auto next = clock.NextSecond(now);
        EXPECT_GT(next, now);
        EXPECT_LE(next - now, 1s);
        EXPECT_EQ(clock.Now(next - 1ns), clock.Now(now));
        EXPECT_NE(clock.Now(next), clock.Now(now));
    }
}
