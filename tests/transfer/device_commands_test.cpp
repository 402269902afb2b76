/*
 * Pins the bytes of the one-shot device commands, first the six-byte time payload by itself, then
 * whole frames read back through a pseudo-terminal. The frame tests open a FrameLink on the pair's
 * path, call the send functions and compare what Receive returns, so they are built where
 * ORVELO_HAS_PTY is set. The time helper serves both sides: it makes the payload table's input and
 * turns a received frame back into a time.
 */
#include "transfer/device_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#if ORVELO_HAS_PTY
#include "support/pty_pair.h"
#endif

using namespace orvelo;
using Bytes = std::vector<uint8_t>;

namespace {

// Takes the year and month as written and stores them as std::tm counts them: 2024 and 5 become
// tm_year 124 and tm_mon 4.
std::tm calendar(int year, int month, int day, int h, int m, int s) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}

}  // namespace

// The first byte is the year less 2023, modulo 256: 2278 gives 255, and 2279 gives 256, which
// wraps to 0.
TEST(TimePayload, PlainNumbersWithTheYearWrappingAt8Bits) {
    struct Case {
        std::tm when;
        Bytes payload;
    } cases[] = {
        {calendar(2023, 1, 1, 0, 0, 0), {0x00, 0x01, 0x01, 0x00, 0x00, 0x00}},
        {calendar(2024, 5, 6, 7, 8, 9), {0x01, 0x05, 0x06, 0x07, 0x08, 0x09}},
        {calendar(2026, 12, 31, 23, 59, 60), {0x03, 0x0C, 0x1F, 0x17, 0x3B, 0x3C}},
        {calendar(2278, 1, 1, 0, 0, 0), {0xFF, 0x01, 0x01, 0x00, 0x00, 0x00}},
        {calendar(2279, 1, 1, 0, 0, 0), {0x00, 0x01, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        Bytes out(6);
        make_time_payload(c.when, out.data());
        EXPECT_EQ(out, c.payload) << "year " << c.when.tm_year + 1900;
    }
}

// The frames as they leave over a real serial line.
#if ORVELO_HAS_PTY
TEST(DeviceCommands, FramesOnTheWire) {
    test::PtyPair pty;
    FrameLink link;
    ASSERT_EQ(link.m_comm.Open(pty.path(), 115200), 1);
    // Both calls share this state: from 0, the first sends 1 and the second 0.
    uint8_t toggle = 0;
    send_display_toggle(link, toggle);
    send_display_toggle(link, toggle);
    send_icon_mask(link, 0x0001);
    send_icon_mask(link, 0x0100);
    send_battery_state(link, kBatteryNormal);
    send_battery_state(link, kBatteryCharging);
    send_format(link);
    // After 0x02 come a two-byte length covering command and data, the command, its data, 0x03,
    // and the XOR of everything after the leading 0x02: 00^02^1C^01^03 = 1C. The icon mask travels
    // low byte first.
    const Bytes expect = {
        0x02, 0x00, 0x02, 0x1C, 0x01, 0x03, 0x1C,        // 28 with 1
        0x02, 0x00, 0x02, 0x1C, 0x00, 0x03, 0x1D,        // 28 with 0
        0x02, 0x00, 0x03, 0x1D, 0x01, 0x00, 0x03, 0x1C,  // 29 with 0x0001
        0x02, 0x00, 0x03, 0x1D, 0x00, 0x01, 0x03, 0x1C,  // 29 with 0x0100
        0x02, 0x00, 0x02, 0x1F, 0x1F, 0x03, 0x01,        // 31 with 0x1F
        0x02, 0x00, 0x02, 0x1F, 0x50, 0x03, 0x4E,        // 31 with 0x50
        0x02, 0x00, 0x02, 0xA0, 0xFC, 0x03, 0x5D,        // 160
    };
    EXPECT_EQ(pty.Receive(expect.size()), expect);
}
#endif  // ORVELO_HAS_PTY

#if ORVELO_HAS_PTY
TEST(DeviceCommands, SyncTimeSendsTheLocalTime) {
    // With local time equal to UTC, timegm below can undo the conversion exactly.
    setenv("TZ", "UTC", 1);
    tzset();
    test::PtyPair pty;
    FrameLink link;
    ASSERT_EQ(link.m_comm.Open(pty.path(), 115200), 1);
    const std::time_t before = std::time(nullptr);
    SyncTime(link);
    const Bytes frame = pty.Receive(12);
    ASSERT_EQ(frame.size(), 12u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{0x02, 0x00, 0x07, 0x1E}));
    std::tm sent = calendar(2023 + frame[4], frame[5], frame[6], frame[7], frame[8], frame[9]);
    const std::time_t when = timegm(&sent);
    EXPECT_GE(when, before);
    EXPECT_LE(when, before + 2);
}
#endif  // ORVELO_HAS_PTY
