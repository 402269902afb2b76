/*
 * Checks that an event keeps its signal until one wait takes it, and that the performance counter
 * runs in nanoseconds.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <thread>

using namespace orvelo;
using namespace std::chrono_literals;

TEST(AutoResetEvent, OneSetWakesOneWaitThenClears) {
    AutoResetEvent ev;
    EXPECT_FALSE(ev.Wait(1ms));
    ev.Set();
    ev.Set();  // signals do not count up
    // A wait of 0 ms succeeds because the signal is already pending.
    EXPECT_TRUE(ev.Wait(0ms));
    EXPECT_FALSE(ev.Wait(1ms));
}

TEST(AutoResetEvent, WakesAWaiterOnAnotherThread) {
    AutoResetEvent ev;
    std::thread t([&] { ev.Set(); });
    EXPECT_TRUE(ev.Wait(5s));
    t.join();
}

TEST(PerfCounter, IsMonotonicInNanoseconds) {
    EXPECT_EQ(perf_frequency(), 1'000'000'000);
    int64_t a = perf_counter();
    sleep_ms(2);
    EXPECT_GE(perf_counter() - a, 2'000'000);
}
