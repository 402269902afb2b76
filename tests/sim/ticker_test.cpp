// The thread that moves the simulated clock on: it calls back at the moments it is told and
// ends, joined, when stopped, even in the middle of a long wait.
#include "sim/ticker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace orvelo::sim;
using namespace std::chrono_literals;

TEST(Ticker, TicksAtTheMomentsItIsToldUntilStopped) {
    std::mutex mutex;
    std::condition_variable ticked;
    int ticks = 0;
    Ticker ticker;
    ASSERT_TRUE(ticker.Start([](Ticker::Clock::time_point now) { return now + 1ms; },
                             [&] {
                                 std::lock_guard lock(mutex);
                                 ++ticks;
                                 ticked.notify_all();
                             }));
    EXPECT_FALSE(ticker.Start([](auto now) { return now + 1ms; }, [] {})) << "one thread at a time";
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(ticked.wait_for(lock, 10s, [&] { return ticks >= 3; }));
    }
    ticker.Stop();
    int stopped = 0;
    {
        std::lock_guard lock(mutex);
        stopped = ticks;
    }
    ticker.Stop();  // twice is harmless
    EXPECT_EQ(ticks, stopped) << "no tick after Stop returned";
    EXPECT_TRUE(ticker.Start([](auto now) { return now + 1h; }, [] {})) << "started again";
}

TEST(Ticker, StopEndsALongWaitAtOnce) {
    std::atomic<int> ticks{0};
    {
        Ticker ticker;
        ASSERT_TRUE(ticker.Start([](auto now) { return now + 24h; }, [&] { ++ticks; }));
    }  // a Stop that waited out the day would hang here until the test's time limit
    EXPECT_EQ(ticks, 0);
}
