// The device on the virtual HID bus, reached the way the HID link reaches hardware: through
// the backend's interface list and read and write handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "hid_host.h"
#include "sim/simulated_device.h"
#include "sim_test_util.h"

using namespace orvelo;
using namespace orvelo::sim;
using namespace orvelo::sim::test;
using namespace std::chrono_literals;

namespace {

// Builds the report a host reads: identifier 0, the frame, then zeros up to 65 bytes. An 8-byte
// reply gets 56 zeros.
Bytes report_of(Bytes frame) {
    frame.insert(frame.begin(), 0x00);
    frame.resize(65, 0x00);
    return frame;
}

}  // namespace

TEST(HidDevice, ListedLikeTheRealDeviceAndAnswersInReports) {
    auto dev = attach_simulated_device({.serialNumber = "SIMHID1"});
    HidHost host("SIMHID1");
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(host.info().vendorId, 0x1EA7);
    EXPECT_EQ(host.info().productId, 0x005A);
    EXPECT_EQ(host.info().inputReportLength, 65);
    EXPECT_EQ(host.info().outputReportLength, 65);

    const Bytes data = pattern(250);
    // Slot 2, then the length 250 as three little-endian bytes.
    ASSERT_TRUE(host.Send(kCmdPicStart, {2, 250, 0, 0}));
    // The device's check byte is the XOR from the length to the end of the payload, without the
    // end byte: 0x03 ^ 0xAA ^ 0x02 = 0xAB.
    EXPECT_EQ(host.Receive(), report_of({0x02, 0x00, 0x03, 0xAA, 0x02, 0x00, 0x03, 0xAB}));
    // A frame adds 6 bytes to its payload, so 250 become 256, which fills four 64-byte pieces
    // exactly.
    ASSERT_TRUE(host.Send(kCmdPicDataA, data));  // four reports
    EXPECT_EQ(host.Receive(), report_of({0x02, 0x00, 0x02, 0xAB, 0x00, 0x03, 0xA9}));
    ASSERT_TRUE(host.Send(kCmdPicEnd, le(sum_of(data), 4)));
    EXPECT_EQ(host.Receive(), report_of({0x02, 0x00, 0x03, 0xAD, 0x02, 0x00, 0x03, 0xAC}));
    EXPECT_EQ(dev->State().pictures.at(2), data);
}

TEST(HidDevice, NoisyReplyUnderTheTimingModel) {
    auto dev = attach_simulated_device({.serialNumber = "SIMHID2", .usbTiming = true});
    HidHost host("SIMHID2");
    ASSERT_TRUE(host.ok());
    dev->SetNoise(true);  // 6 + 8 + 6 bytes
    dev->SetAnswerOneShots(true);
    ASSERT_TRUE(host.Send(kCmdIconMask, {0x01, 0x00}));
    Bytes report = host.Receive();
    ASSERT_EQ(report.size(), 65u);
    // Byte 0 is the report identifier. decode_reply skips what precedes the start byte and ignores
    // what follows the check byte, so neither noise nor padding matters.
    EXPECT_EQ(decode_reply(Bytes(report.begin() + 1, report.end())), (Reply{kCmdIconMask, {0}}));
    EXPECT_EQ(dev->State().iconMask, 1);
}

TEST(HidDevice, UnplugSwitchTakesItOffTheBus) {
    auto dev = attach_simulated_device({.serialNumber = "SIMHID3"});
    HidHost host("SIMHID3");
    ASSERT_TRUE(host.ok());
    dev->UnplugAfterDataFrames(1);
    // Length 1, then address 0x1000, both as four little-endian bytes.
    ASSERT_TRUE(host.Send(kCmdFwStart, {1, 0, 0, 0, 0, 0x10, 0, 0}));
    EXPECT_EQ(host.Receive().size(), 65u);
    // The answer to the first data frame may or may not reach the host before the cable goes.
    host.Send(kCmdFwDataA, {0x5A});
    // An empty read means the device is gone, so this takes whatever answer got through and ends
    // once the unplug has happened.
    while (!host.Receive().empty()) {
    }
    EXPECT_FALSE(dev->IsPlugged());
    EXPECT_FALSE(host.Send(kCmdFwDataB, {0x5A}));
    auto listed = virtual_hid_backend().ListInterfaces();
    EXPECT_TRUE(std::none_of(listed.begin(), listed.end(), [](const HidInterfaceInfo& i) {
        return i.serialNumber == "SIMHID3";
    }));
}

TEST(HidDevice, ConcurrentSwitchesAndTrafficThenTeardown) {
    auto dev = attach_simulated_device({.serialNumber = "SIMHID4"});
    HidHost host("SIMHID4");
    ASSERT_TRUE(host.ok());
    dev->SetAnswerOneShots(true);
    // Frames arrive on this thread while the main thread flips the noise switch and takes copies
    // of the state, so the device is used from both at once.
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) host.Send(kCmdBattery, {static_cast<uint8_t>(i)});
    });
    for (int i = 0; i < 200; ++i) {
        dev->SetNoise(i % 2 == 0);
        (void)dev->State();
    }
    writer.join();
    // Once the writer is joined, the last value sent must already be in the state, with no wait
    // for the device to catch up.
    EXPECT_EQ(dev->State().battery, 199);
    dev.reset();  // the host still holds its handles
    // Answers to the battery commands were left unread, yet a read after teardown must come back
    // empty rather than deliver them or hang.
    EXPECT_TRUE(host.Receive().empty());
}
