// The device's answers to a host that behaves: replies byte for byte, what it stores, and how
// it checks a download's length and sum.
#include "sim/device_model.h"

#include <gtest/gtest.h>

#include "sim_test_util.h"

using namespace orvelo::sim;
using namespace orvelo::sim::test;

// A reply is 0x02, a two-byte length with the high byte first, command and payload, 0x03 and a
// check byte. The length counts command and payload; the check is the XOR of everything between
// 0x02 and 0x03. For the start reply that is 00 ^ 03 ^ AA ^ 02 ^ 00 = AB.
TEST(DeviceModel, PictureDownloadRepliesByteForByte) {
    DeviceModel dev;
    // One byte more than a full frame of 250, so the second data frame carries a single byte. In
    // the start payload 0xFB is 251, low byte first, after the picture number.
    const Bytes data = pattern(251);
    EXPECT_EQ(exchange_raw(dev, kCmdPicStart, Bytes{0x02, 0xFB, 0x00, 0x00}),
              (std::vector<Bytes>{{0x02, 0x00, 0x03, 0xAA, 0x02, 0x00, 0x03, 0xAB}}));
    EXPECT_EQ(exchange_raw(dev, kCmdPicDataA, std::span(data).first(250)),
              (std::vector<Bytes>{{0x02, 0x00, 0x02, 0xAB, 0x00, 0x03, 0xA9}}));
    EXPECT_EQ(exchange_raw(dev, kCmdPicDataB, std::span(data).subspan(250)),
              (std::vector<Bytes>{{0x02, 0x00, 0x02, 0xAC, 0x00, 0x03, 0xAE}}));
    const Bytes end = le(sum_of(data), 4);
    EXPECT_EQ(exchange_raw(dev, kCmdPicEnd, end),
              (std::vector<Bytes>{{0x02, 0x00, 0x03, 0xAD, 0x02, 0x00, 0x03, 0xAC}}));
    DeviceState st = dev.State();
    EXPECT_EQ(st.pictures.at(2), data);
    EXPECT_EQ(st.pictures.count(1), 0u);
    EXPECT_FALSE(st.transfer.active);
    EXPECT_EQ(st.transfer.dataFrames, 2u);
    EXPECT_EQ(st.transfer.result, kResultOk);
}

TEST(DeviceModel, FirmwareDownloadKeepsTheLoadAddress) {
    DeviceModel dev;
    // Makes frames of 250, 250 and 1 bytes, so the data command has to change back to the first
    // one for the third frame.
    const Bytes data = pattern(501, 9);
    // A firmware start carries the length and then the load address, four bytes each with the low
    // byte first.
    Bytes start = le(501, 4);
    for (uint8_t b : le(0xF00000, 4)) start.push_back(b);
    EXPECT_EQ(exchange_raw(dev, kCmdFwStart, start),
              (std::vector<Bytes>{{0x02, 0x00, 0x02, 0xF0, 0x00, 0x03, 0xF2}}));
    EXPECT_EQ(exchange(dev, kCmdFwDataA, std::span(data).first(250)), (Reply{kCmdFwDataA, {0}}));
    EXPECT_EQ(exchange(dev, kCmdFwDataB, std::span(data).subspan(250, 250)),
              (Reply{kCmdFwDataB, {0}}));
    EXPECT_EQ(exchange(dev, kCmdFwDataA, std::span(data).subspan(500)), (Reply{kCmdFwDataA, {0}}));
    // The firmware end reply holds the result alone; the picture's has the picture number before
    // it.
    EXPECT_EQ(exchange_raw(dev, kCmdFwEnd, le(sum_of(data), 4)),
              (std::vector<Bytes>{{0x02, 0x00, 0x02, 0xF3, 0x00, 0x03, 0xF1}}));
    auto fw = dev.State().firmware;
    ASSERT_TRUE(fw.has_value());
    EXPECT_EQ(fw->bytes, data);
    EXPECT_EQ(fw->loadAddress, 0xF00000u);
}

TEST(DeviceModel, EmptyFileIsOneEmptyFrameAndSumZero) {
    DeviceModel dev;
    Download d = download(dev, TransferKind::kPicture, {}, 1);
    EXPECT_EQ(d.result, kResultOk);
    // at() throws if there is no entry, so an empty picture must be stored as such, which is not
    // the same as no picture.
    EXPECT_TRUE(dev.State().pictures.at(1).empty());
    EXPECT_EQ(dev.State().transfer.dataFrames, 1u);
}

TEST(DeviceModel, EndResultTellsWhatWentWrongAndNothingIsStored) {
    const Bytes data = pattern(300);
    struct Case {
        const char* name;
        Bytes sent;  // what the data frames carry
        uint32_t sum;
        uint8_t result;
    };
    // Both length cases give the sum of the 300 bytes announced, not of the bytes sent, and still
    // the result must name the length.
    const Case cases[] = {
        {"wrong sum", data, sum_of(data) + 1, kResultBadSum},
        {"fewer bytes than announced", Bytes(data.begin(), data.end() - 1), sum_of(data),
         kResultBadLength},
        {"more bytes than announced", pattern(301), sum_of(data), kResultBadLength},
    };
    for (const Case& c : cases) {
        DeviceModel dev;
        ASSERT_EQ(exchange(dev, kCmdPicStart, Bytes{0x01, 0x2C, 0x01, 0x00})->payload,
                  (Bytes{1, kStartAccepted}));
        // The bytes go out in steps of 250 under alternating commands: 301 bytes make frames of
        // 250 and 51. With the same command twice, the second frame would look like a resend.
        for (size_t pos = 0, i = 0; pos < c.sent.size(); pos += 250, ++i) {
            const size_t n = std::min<size_t>(250, c.sent.size() - pos);
            exchange(dev, i % 2 ? kCmdPicDataB : kCmdPicDataA, std::span(c.sent).subspan(pos, n));
        }
        EXPECT_EQ(exchange(dev, kCmdPicEnd, le(c.sum, 4)), (Reply{kCmdPicEnd, {1, c.result}}))
            << c.name;
        EXPECT_TRUE(dev.State().pictures.empty()) << c.name;
    }
}

TEST(DeviceModel, StartsItCannotServeAreRefused) {
    DeviceModel dev;
    // Picture number 3 is refused, and so is the next start, whose length has three bytes where
    // the other starts have both picture number and three bytes of length. Both replies repeat the
    // number they were sent.
    EXPECT_EQ(exchange(dev, kCmdPicStart, Bytes{3, 1, 0, 0}), (Reply{kCmdPicStart, {3, 1}}));
    EXPECT_EQ(exchange(dev, kCmdPicStart, Bytes{1, 1, 0}), (Reply{kCmdPicStart, {1, 1}}));
    // A firmware length beyond the device's room: answered (the host does not look), not taken.
    Bytes start = le(kMaxFirmwareBytes + 1, 4);
    for (uint8_t b : le(0x1000, 4)) start.push_back(b);
    EXPECT_EQ(exchange(dev, kCmdFwStart, start), (Reply{kCmdFwStart, {kStartRefused}}));
    // A data frame outside a transfer is answered with 0 like a good one; only the end reply tells
    // the host that nothing was under way.
    EXPECT_EQ(exchange(dev, kCmdFwDataA, Bytes{1, 2, 3}), (Reply{kCmdFwDataA, {0}}));
    EXPECT_EQ(exchange(dev, kCmdFwEnd, le(6, 4)), (Reply{kCmdFwEnd, {kResultNoTransfer}}));
    // With no transfer there is no picture to name, so the number in the reply is 0.
    EXPECT_EQ(exchange(dev, kCmdPicEnd, le(0, 4)), (Reply{kCmdPicEnd, {0, kResultNoTransfer}}));
    DeviceState st = dev.State();
    EXPECT_EQ(st.transfer.bytesReceived, 0u);
    // The data frame and the two end frames; refused starts are not counted as stray.
    EXPECT_EQ(st.strayFrames, 3u);
    EXPECT_FALSE(st.firmware.has_value());
}

TEST(DeviceModel, RepeatedDataFrameIsAnsweredAgainButStoredOnce) {
    DeviceModel dev;
    const Bytes data = pattern(600);
    ASSERT_TRUE(exchange(dev, kCmdPicStart, Bytes{2, 0x58, 0x02, 0x00}));
    // Cuts the 600 bytes into 250, 250 and 100.
    auto chunk = [&](size_t i) {
        return std::span(data).subspan(i * 250, std::min<size_t>(250, 600 - i * 250));
    };
    exchange(dev, kCmdPicDataA, chunk(0));
    // The reply to the next frame is lost, so the host sends it again, once unchanged and
    // once (wrongly) with other bytes.
    exchange(dev, kCmdPicDataB, chunk(1));
    EXPECT_EQ(exchange(dev, kCmdPicDataB, chunk(1)), (Reply{kCmdPicDataB, {0}}));
    // The repeated command alone marks this as a resend. The differing bytes are counted as a
    // mismatch and thrown away, and the copy stored first stays.
    EXPECT_EQ(exchange(dev, kCmdPicDataB, chunk(0)), (Reply{kCmdPicDataB, {0}}));
    exchange(dev, kCmdPicDataA, chunk(2));
    EXPECT_EQ(exchange(dev, kCmdPicEnd, le(sum_of(data), 4)), (Reply{kCmdPicEnd, {2, 0}}));
    DeviceState st = dev.State();
    EXPECT_EQ(st.pictures.at(2), data);
    // Five data frames were sent, but the two resends are counted apart.
    EXPECT_EQ(st.transfer.dataFrames, 3u);
    EXPECT_EQ(st.transfer.resends, 2u);
    EXPECT_EQ(st.transfer.resendMismatches, 1u);
}

TEST(DeviceModel, OneShotCommandsSetTheStateSilently) {
    DeviceModel dev;
    // In these host frames the check byte takes in the closing 0x03 as well, unlike in the
    // replies: for the first one 00 ^ 02 ^ 1C ^ 01 ^ 03 = 1C.
    const Bytes frames[] = {
        {0x02, 0x00, 0x02, 0x1C, 0x01, 0x03, 0x1C},
        {0x02, 0x00, 0x03, 0x1D, 0x00, 0x01, 0x03, 0x1C},
        {0x02, 0x00, 0x07, 0x1E, 0x01, 0x05, 0x06, 0x07, 0x08, 0x09, 0x03, 0x1E},
        {0x02, 0x00, 0x02, 0x1F, 0x50, 0x03, 0x4E},
        {0x02, 0x00, 0x02, 0xA0, 0xFC, 0x03, 0x5D},
    };
    for (const Bytes& f : frames) EXPECT_TRUE(dev.Feed(f.data(), f.size()).replies.empty());
    DeviceState st = dev.State();
    EXPECT_EQ(st.displayMode, 1);
    // The mask comes low byte first, so the bytes 00 01 give 0x0100.
    EXPECT_EQ(st.iconMask, 0x0100);
    ASSERT_TRUE(st.clock.has_value());
    // The year travels as one byte counted from 2023: 1 stands for 2024.
    EXPECT_EQ(st.clock->year, 2024);
    EXPECT_EQ(
        (Bytes{st.clock->month, st.clock->day, st.clock->hour, st.clock->minute, st.clock->second}),
        (Bytes{5, 6, 7, 8, 9}));
    EXPECT_EQ(st.battery, 0x50);
    EXPECT_EQ(st.formatCount, 1u);
    EXPECT_EQ(st.framesReceived, 5u);
    EXPECT_EQ(dev.ReceivedFrames().back().command, kCmdFormat);
}

TEST(DeviceModel, FormatClearsPicturesAndMalformedCommandsAreIgnored) {
    DeviceModel dev;
    ASSERT_EQ(download(dev, TransferKind::kPicture, pattern(10), 1).result, kResultOk);
    // Format acts only on the payload 0xFC. This one, a clock command with three bytes in place of
    // six, and the command 0x55 are each counted as ignored and change nothing.
    exchange(dev, kCmdFormat, Bytes{0xFB});
    exchange(dev, kCmdClock, Bytes{1, 2, 3});
    exchange(dev, 0x55, Bytes{});
    EXPECT_EQ(dev.State().pictures.size(), 1u);
    EXPECT_EQ(dev.State().framesIgnored, 3u);
    EXPECT_FALSE(dev.State().clock.has_value());
    exchange(dev, kCmdFormat, Bytes{0xFC});
    EXPECT_TRUE(dev.State().pictures.empty());
}

TEST(DeviceModel, FrameLogKeepsTheNewestFrames) {
    DeviceModel dev;
    // Sends the numbers 0 to limit + 2, three frames more than the log holds, so 0, 1 and 2 must
    // drop out and 3 become the oldest.
    for (uint32_t i = 0; i < DeviceModel::kFrameLogLimit + 3; ++i) {
        exchange(dev, kCmdIconMask, le(i, 2));
    }
    auto log = dev.ReceivedFrames();
    ASSERT_EQ(log.size(), DeviceModel::kFrameLogLimit);
    EXPECT_EQ(log.front().payload, le(3, 2));
    EXPECT_EQ(log.back().payload, le(DeviceModel::kFrameLogLimit + 2, 2));
}
