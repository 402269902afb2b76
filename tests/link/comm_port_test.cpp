/*
 * Exercises a serial port object against a pseudo-terminal pair, whose other end plays the device.
 * Open answers 1 or 0, while Close and Write answer 0 or -1, and LastErrorText gives the reason
 * after a failed Open. Read never waits, so a test that expects data calls WaitReadable first.
 */
#include "link/comm_port.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "support/pty_pair.h"

using orvelo::CCommPort;
using orvelo::test::PtyPair;

TEST(CCommPort, ClosedStatesAndResults) {
    CCommPort port;
    EXPECT_EQ(port.IsOpen(), 0);
    EXPECT_EQ(port.Close(), -1);
    EXPECT_EQ(port.Open("/dev/orvelo-no-such-port", 115200), 0);
    EXPECT_EQ(port.IsOpen(), 0);
    EXPECT_EQ(port.LastErrorText(), "no such device");
    EXPECT_EQ(port.Open("/dev/null", 115200), 0);  // a file that is not a serial port
    EXPECT_EQ(port.LastErrorText(), "not a serial port");
    EXPECT_EQ(port.IsOpen(), 0);
}

TEST(CCommPort, SecondOpenOfTheSamePortFails) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    CCommPort first, second;
    // The first object must hold the port before the second tries, or there is nothing to refuse.
    ASSERT_EQ(first.Open(pty.path(), 115200), 1);
    EXPECT_EQ(second.Open(pty.path(), 115200), 0);
    EXPECT_EQ(second.LastErrorText(), "in use by another program");
    EXPECT_EQ(first.Close(), 0);
    EXPECT_EQ(first.IsOpen(), 0);
    EXPECT_EQ(second.Open(pty.path(), 115200), 1);  // free again once closed
}

TEST(CCommPort, ReadReturnsAtOnceWithWhatHasArrived) {
    PtyPair pty;
    CCommPort port;
    ASSERT_EQ(port.Open(pty.path(), 115200), 1);
    uint8_t buf[16];
    // The 0xEE filling shows which bytes Read touches: with nothing arrived it still zeroes the 8
    // requested bytes and leaves the ninth alone.
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    EXPECT_EQ(port.Read(buf, 8), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], 0) << "byte " << i;
    EXPECT_EQ(buf[8], 0xEE);
    pty.Send({0x02, 0x0A, 0x0D, 0x11, 0x13});
    ASSERT_TRUE(port.WaitReadable(1000));
    EXPECT_EQ(port.Read(buf, 16), 5);
    EXPECT_EQ(buf[1], 0x0A);  // raw: no line-ending or flow-control handling
    EXPECT_EQ(buf[3], 0x11);
}

TEST(CCommPort, EveryByteValuePassesUnchangedAndLeavesBeforeClose) {
    PtyPair pty;
    CCommPort port;
    ASSERT_EQ(port.Open(pty.path(), 115200), 1);
    std::vector<uint8_t> all(256);
    // Holds 0 to 255, each value once, so a terminal setting that swallows or translates a byte
    // breaks the comparison.
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(port.Write(all.data(), 256), 0);
    EXPECT_EQ(port.Close(), 0);  // at once: the bytes must not be purged away
    EXPECT_EQ(pty.Receive(256), all);
}

TEST(CCommPort, AVanishedPortGivesErrorsNotACrash) {
    PtyPair pty;
    CCommPort port;
    ASSERT_EQ(port.Open(pty.path(), 115200), 1);
    pty.CloseMaster();  // the adapter is pulled out
    uint8_t buf[8];
    // A lost device looks like silence to Read, and only Write reports it. Close still succeeds
    // because the object holds the port until then.
    EXPECT_EQ(port.Read(buf, 8), 0);
    EXPECT_FALSE(port.WaitReadable(20));
    const uint8_t frame[3] = {1, 2, 3};
    EXPECT_EQ(port.Write(frame, 3), -1);
    EXPECT_EQ(port.Close(), 0);
}
