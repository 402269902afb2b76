/*
 * Checks that the timer works in seconds, counts zero as elapsed at once and answers false for a
 * negative time.
 */
#include "link/mtimer.h"

#include <gtest/gtest.h>

using orvelo::MTimer;

TEST(MTimer, MeasuresSecondsAndRefusesNegativeTimes) {
    MTimer unstarted;
    EXPECT_EQ(unstarted.m_frequency, 0);
    MTimer t(1);
    EXPECT_FALSE(t.IsElapsed(-0.5));
    EXPECT_TRUE(t.IsElapsed(0.0));
    EXPECT_FALSE(t.IsElapsed(60.0));
    t.Wait(0.002);
    EXPECT_GE(t.Elapsed(), 0.002);
    EXPECT_TRUE(t.IsElapsed(0.002));
}
