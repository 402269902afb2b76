#include "platform/trace.h"

#include <gtest/gtest.h>

using namespace orvelo;

// Diagnostic lines stay out of a program's output until it asks for them.
TEST(Trace, OffUntilTurnedOn) {
    EXPECT_FALSE(trace_enabled());
    testing::internal::CaptureStdout();
    trace("aaaaa\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    set_trace_enabled(true);
    testing::internal::CaptureStdout();
    trace("AA,%d,%d\r\n", 1, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AA,1,2\r\n");
    set_trace_enabled(false);
}
