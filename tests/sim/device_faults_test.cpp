// Each fault switch, seen from the host's side of the link.
#include <gtest/gtest.h>

#include "sim/device_model.h"
#include "sim_test_util.h"

using namespace orvelo::sim;
using namespace orvelo::sim::test;

namespace {

// Sends the display command `count` times to a device that answers one-shot commands and says
// which of the replies arrived intact.
std::vector<bool> intact_replies(DeviceModel& dev, int count) {
    std::vector<bool> intact;
    // A lost reply and a damaged one both count as false here; the device's counters tell them
    // apart.
    for (int i = 0; i < count; ++i)
        intact.push_back(exchange(dev, kCmdDisplayMode, Bytes{1}).has_value());
    return intact;
}

}  // namespace

TEST(DeviceFaults, OneShotCommandsAnsweredOnRequest) {
    DeviceModel dev;
    dev.SetAnswerOneShots(true);
    EXPECT_EQ(exchange_raw(dev, kCmdDisplayMode, Bytes{1}),
              (std::vector<Bytes>{{0x02, 0x00, 0x02, 0x1C, 0x00, 0x03, 0x1E}}));
}

TEST(DeviceFaults, DropAndCorruptCountFromTheCall) {
    DeviceModel dev;
    dev.SetAnswerOneShots(true);
    // Two replies are dropped after one has been let through, hence true, false, false, true.
    dev.DropReplies(2, 1);
    EXPECT_EQ(intact_replies(dev, 4), (std::vector<bool>{true, false, false, true}));
    dev.CorruptReplies(1);
    EXPECT_EQ(intact_replies(dev, 2), (std::vector<bool>{false, true}));
    DeviceState st = dev.State();
    EXPECT_EQ(st.repliesDropped, 2u);
    EXPECT_EQ(st.repliesCorrupted, 1u);
    // Six commands less the two dropped replies: a corrupted reply still counts as sent.
    EXPECT_EQ(st.repliesSent, 4u);
}

TEST(DeviceFaults, LostRepliesMakeTheHostResendWithoutDoubleStorage) {
    DeviceModel dev;
    const Bytes data = pattern(1000);
    dev.DropReplies(2, 2);  // the start and the first data frame get through
    // The 1000 bytes make four data frames. The second frame's reply is lost twice, so that frame
    // arrives three times: two resends, and its bytes must be stored once.
    EXPECT_EQ(download(dev, TransferKind::kFirmware, data).result, kResultOk);
    EXPECT_EQ(dev.State().firmware->bytes, data);
    EXPECT_EQ(dev.State().transfer.resends, 2u);
    EXPECT_EQ(dev.State().transfer.resendMismatches, 0u);

    dev.DropReplies(3, 2);  // three tries without a reply: the host gives up
    EXPECT_FALSE(download(dev, TransferKind::kPicture, data).result.has_value());
    // The host gave up before its end frame, so the transfer the device accepted stays open.
    EXPECT_TRUE(dev.State().transfer.active);
}

TEST(DeviceFaults, NoiseSurroundsEveryReplyWithoutAStartByte) {
    DeviceModel dev;
    dev.SetNoise(true);
    // Picture 1 is chosen with care: the reply repeats the picture number, and a 2 there would be
    // a second 0x02 and upset the count below.
    auto replies = exchange_raw(dev, kCmdPicStart, Bytes{1, 0, 0, 0});
    ASSERT_EQ(replies.size(), 1u);
    const Bytes& r = replies[0];
    const Bytes frame = {0x02, 0x00, 0x03, 0xAA, 0x01, 0x00, 0x03, 0xA8};
    auto at = std::search(r.begin(), r.end(), frame.begin(), frame.end());
    ASSERT_NE(at, r.end());
    EXPECT_GT(at - r.begin(), 0);
    EXPECT_GT(r.end() - (at + static_cast<ptrdiff_t>(frame.size())), 0);
    EXPECT_EQ(std::count(r.begin(), r.end(), 0x02), 1);
    // The host has to find the replies within the noise through a whole download too.
    EXPECT_EQ(download(dev, TransferKind::kPicture, pattern(700), 1).result, kResultOk);
}

TEST(DeviceFaults, DeviceThatNeverAlternatesStillGetsEveryByte) {
    DeviceModel dev;
    dev.SetDataReply(DataReply::kFirstCommand);
    const Bytes data = pattern(1000);
    EXPECT_EQ(download(dev, TransferKind::kPicture, data).result, kResultOk);
    EXPECT_EQ(dev.State().pictures.at(2), data);
    std::vector<uint8_t> commands;
    for (const HostFrame& f : dev.ReceivedFrames()) commands.push_back(f.command);
    // The usual order would be 0xAB, 0xAC, 0xAB, 0xAC. Here 0xAC comes three times in a row with
    // new data, and the device must not take the later ones for resends, or bytes would be missing
    // from the picture.
    EXPECT_EQ(commands, (Bytes{0xAA, 0xAB, 0xAC, 0xAC, 0xAC, 0xAD}));
}

TEST(DeviceFaults, RefusedStart) {
    DeviceModel dev;
    dev.SetRefuseStart(true);
    EXPECT_EQ(exchange(dev, kCmdPicStart, Bytes{2, 5, 0, 0}), (Reply{kCmdPicStart, {2, 1}}));
    Bytes fwStart = le(5, 4);
    for (uint8_t b : le(0x1000, 4)) fwStart.push_back(b);
    // With this switch a refused firmware start gets no reply at all, while a refused picture
    // start is answered with status 1.
    EXPECT_FALSE(exchange(dev, kCmdFwStart, fwStart).has_value());
    EXPECT_FALSE(dev.State().transfer.active);
}

TEST(DeviceFaults, ForcedEndResultStoresNothing) {
    DeviceModel dev;
    dev.SetEndResult(7);
    // Length and sum are right in both downloads, so the forced result alone keeps the data from
    // being stored.
    EXPECT_EQ(download(dev, TransferKind::kPicture, pattern(10)).result, 7);
    EXPECT_EQ(download(dev, TransferKind::kFirmware, pattern(10)).result, 7);
    EXPECT_TRUE(dev.State().pictures.empty());
    EXPECT_FALSE(dev.State().firmware.has_value());
}

TEST(DeviceFaults, UnplugAfterDataFrames) {
    for (uint32_t n : {0u, 2u}) {
        DeviceModel dev;
        dev.UnplugAfterDataFrames(n);
        const Bytes data = pattern(1000);
        // 0xE8, 0x03 is 1000 with the low byte first, enough for the four frames the loop can
        // send.
        ASSERT_TRUE(exchange(dev, kCmdPicStart, Bytes{1, 0xE8, 0x03, 0}));
        DeviceModel::Output out;
        uint32_t answered = 0;
        for (uint8_t i = 0; i < 4 && !out.unplug; ++i) {
            Bytes frame = EncodeHostFrame(i % 2 ? kCmdPicDataB : kCmdPicDataA,
                                          std::span(data).subspan(i * 250u, 250));
            out = dev.Feed(frame.data(), frame.size());
            answered += static_cast<uint32_t>(out.replies.size());
        }
        EXPECT_TRUE(out.unplug) << n;
        // The frame after the n answered ones triggers the unplug and gets no reply: the first
        // frame for 0, the third for 2.
        EXPECT_EQ(answered, n);
        EXPECT_TRUE(dev.State().vanished);
        // Gone for good: nothing is answered any more.
        dev.SetAnswerOneShots(true);
        // One-shot replies are switched on, so silence can only mean that the device is gone.
        EXPECT_FALSE(exchange(dev, kCmdBattery, Bytes{1}).has_value());
    }
}
