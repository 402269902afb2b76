#include "platform/trace.h"

#include <gtest/gtest.h>

using namespace orvelo;

// The line as it was written, "\r\n" once. On Windows GoogleTest reads what it caught in text
// mode, which makes each CR LF a LF: one CR LF reads back as "\n", a doubled CR as "\r\n".
#ifdef _WIN32
constexpr const char* kOneLineEnd = "AA,1,2\n";
#else
constexpr const char* kOneLineEnd = "AA,1,2\r\n";
#endif

// Diagnostic lines stay out of a program's output until it asks for them.
TEST(Trace, OffUntilTurnedOn) {
    EXPECT_FALSE(trace_enabled());
    testing::internal::CaptureStdout();
    trace("aaaaa\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    set_trace_enabled(true);
    testing::internal::CaptureStdout();
    trace("AA,%d,%d\r\n", 1, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kOneLineEnd);
    set_trace_enabled(false);
}
