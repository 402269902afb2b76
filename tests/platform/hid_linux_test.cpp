// The hidraw backend against a umockdev sandbox holding a 1ea7:005a device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/hid/hid_backend.h"
#include "support/umockdev_testbed.h"

using namespace orvelo;
using namespace std::chrono_literals;

namespace {

// Vendor-defined collection with one 64-byte input and one 64-byte output report, unnumbered.
const std::vector<uint8_t> kDeviceDescriptor = {
    0x06, 0x00, 0xFF,  // usage page: vendor defined
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection: application
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size: 8 bits
    0x95, 0x40,        //   report count: 64
    0x09, 0x02,        //   usage 2
    0x81, 0x02,        //   input
    0x09, 0x03,        //   usage 3
    0x91, 0x02,        //   output
    0xC0,              // end collection
};

// A keyboard-like interface: an 8-byte input report, no output.
const std::vector<uint8_t> kKeyboardDescriptor = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x75,
                                                  0x08, 0x95, 0x08, 0x81, 0x00, 0xC0};

// Each test gets a new testbed, while backend refers to an object that the fixture does not own.
struct HidrawSandbox : ::testing::Test {
    // Adds usb device → hid device → hidrawN, as the kernel lays them out.
    std::string AddHidraw(int n, const char* hidId, const char* serial,
                          const std::vector<uint8_t>& descriptor) {
        // The number runs through all the names: 0 gives usb 1-0, the hid device
        // 0003:1EA7:005A.0000, the node /dev/hidraw0 and the device number 243:0. Keep it to one
        // digit, since it fills the last of four places in the hid name.
        const std::string index = std::to_string(n);
        const std::string usb = bed.Add("usb", ("1-" + index).c_str(), "",
                                        {"manufacturer", "Orvelo Test", "product", "Picture Box"},
                                        {"DEVTYPE", "usb_device"});
        // This name holds 1EA7:005A for each device added, even the keyboard. The identifiers a
        // test expects are those passed in as HID_ID.
        const std::string hidName = std::string("0003:1EA7:005A.000") + index;
        const std::string hid = bed.Add("hid", hidName.c_str(), usb, {},
                                        {"HID_ID", hidId, "HID_UNIQ", serial, "HID_NAME", "Box"});
        bed.SetBinary(hid, "report_descriptor", descriptor);
        const std::string node = "/dev/hidraw" + index;
        const std::string dev = "243:" + index;
        return bed.Add("hidraw", ("hidraw" + index).c_str(), hid, {"dev", dev.c_str()},
                       {"DEVNAME", node.c_str()});
    }

    test::Testbed bed;
    HidBackend& backend = system_hid_backend();
};

// Returns a pointer into the list, valid only while that list is neither changed nor destroyed, or
// nullptr when no entry has the path.
const HidInterfaceInfo* find(const std::vector<HidInterfaceInfo>& list, const std::string& path) {
    auto it = std::find_if(list.begin(), list.end(), [&](auto& i) { return i.path == path; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

TEST_F(HidrawSandbox, ListsIdentifiersSerialAndReportLengths) {
    AddHidraw(0, "0003:00001EA7:0000005A", "A1B2C3D4", kDeviceDescriptor);
    AddHidraw(1, "0003:0000046D:0000C31C", "", kKeyboardDescriptor);
    EXPECT_EQ(backend.CountInterfaces(), 2u);
    auto list = backend.ListInterfaces();
    const HidInterfaceInfo* ours = find(list, "/dev/hidraw0");
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->vendorId, 0x1EA7);
    EXPECT_EQ(ours->productId, 0x005A);
    EXPECT_EQ(ours->serialNumber, "A1B2C3D4");
    EXPECT_EQ(ours->manufacturer, "Orvelo Test");
    EXPECT_EQ(ours->product, "Picture Box");
    // 64 fields of 8 bits make 64 bytes, and the identifier byte is counted although the reports
    // are unnumbered: 65.
    EXPECT_EQ(ours->inputReportLength, 65);
    EXPECT_EQ(ours->outputReportLength, 65);
    const HidInterfaceInfo* keyboard = find(list, "/dev/hidraw1");
    ASSERT_NE(keyboard, nullptr);
    // Read from HID_ID, where 0000046D stands in eight digits.
    EXPECT_EQ(keyboard->vendorId, 0x046D);
    // 8 bytes and the identifier byte make 9. Without an output item the length is 0, not 1: the
    // extra byte is counted only where a report exists.
    EXPECT_EQ(keyboard->inputReportLength, 9);
    EXPECT_EQ(keyboard->outputReportLength, 0);
}

TEST_F(HidrawSandbox, UnnumberedInputGetsItsIdentifierByteAndOutputKeepsIt) {
    AddHidraw(0, "0003:00001EA7:0000005A", "A1B2C3D4", kDeviceDescriptor);
    // A FIFO takes the place of the device node, so the test can play the device at its other end.
    ASSERT_TRUE(bed.MakeNodeFifo("/dev/hidraw0"));
    // On Linux, opening a FIFO for both directions does not wait for a partner. This one
    // descriptor sends input reports and later receives the output report.
    const int device = ::open(bed.NodePath("/dev/hidraw0").c_str(), O_RDWR);
    ASSERT_GE(device, 0);
    auto reader = backend.Open("/dev/hidraw0", HidAccess::Read);
    ASSERT_TRUE(reader.handle) << reader.message;
    uint8_t report[64];
    // The bytes run from 0x80 to 0xBF and none is 0, so a 0 at the front of the buffer cannot be
    // report data.
    for (int i = 0; i < 64; ++i) report[i] = static_cast<uint8_t>(0x80 + i);
    ASSERT_EQ(::write(device, report, sizeof report), 64);
    // The first byte starts as 0xEE, so the 0 expected there must have been put in by Read.
    uint8_t buffer[128] = {0xEE};
    ASSERT_EQ(reader.handle->Read(buffer, sizeof buffer), 65u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(0, std::memcmp(buffer + 1, report, 64));

    auto writer = backend.Open("/dev/hidraw0", HidAccess::Write);
    ASSERT_TRUE(writer.handle) << writer.message;
    uint8_t out[65] = {0, 0x02, 0x00, 0x01};
    EXPECT_TRUE(writer.handle->Write(out, sizeof out, 1s));
    // All 65 bytes have to arrive, the leading 0 included: hidraw expects the report number as the
    // first byte of a write even when reports are unnumbered.
    uint8_t got[65] = {};
    ASSERT_EQ(::read(device, got, sizeof got), 65);
    EXPECT_EQ(0, std::memcmp(got, out, 65));
    ::close(device);
}

TEST_F(HidrawSandbox, CloseEndsAWaitingReadAndHangupCountsAsGone) {
    AddHidraw(0, "0003:00001EA7:0000005A", "A1B2C3D4", kDeviceDescriptor);
    ASSERT_TRUE(bed.MakeNodeFifo("/dev/hidraw0"));
    auto first = backend.Open("/dev/hidraw0", HidAccess::Read).handle;
    ASSERT_TRUE(first);
    // Starts at a value Read is not expected to return, so that the 0 below must come from the
    // call. The join orders the thread's write before that check.
    size_t result = 99;
    std::thread waiting([&] {
        uint8_t b[128];
        result = first->Read(b, sizeof b);
    });
    // Gives the thread time to enter Read, so that Close meets a read that is already waiting.
    std::this_thread::sleep_for(20ms);
    first->Close();
    waiting.join();
    EXPECT_EQ(result, 0u);

    // The other end goes away: the read sees the hang-up instead of waiting forever.
    auto second = backend.Open("/dev/hidraw0", HidAccess::Read).handle;
    // A FIFO signals a hang-up when its last writer closes, so a writer has to come and go. This
    // open does not block, because second already holds the reading end.
    const int device = ::open(bed.NodePath("/dev/hidraw0").c_str(), O_WRONLY);
    ASSERT_GE(device, 0);
    ::close(device);
    uint8_t b[128];
    EXPECT_EQ(second->Read(b, sizeof b), 0u);
}

TEST_F(HidrawSandbox, NodeThatCannotBeOpenedIsRememberedWithItsReason) {
    AddHidraw(0, "0003:00001EA7:0000005A", "A1B2C3D4", kDeviceDescriptor);
    // Root may open anything, so the refusal is made by the node's kind instead of its mode.
    const std::string node = bed.NodePath("/dev/hidraw0");
    ::unlink(node.c_str());
    // A folder in the node's place makes an open for writing fail with EISDIR for any user. That
    // is no matter of permissions, so permissionDenied has to stay false.
    ASSERT_EQ(::mkdir(node.c_str(), 0700), 0);
    HidOpenResult result = backend.Open("/dev/hidraw0", HidAccess::Write);
    EXPECT_FALSE(result.handle);
    EXPECT_FALSE(result.permissionDenied);
    EXPECT_EQ(result.message, std::strerror(EISDIR));
    auto failures = backend.OpenFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, "/dev/hidraw0");
    EXPECT_FALSE(failures[0].permissionDenied);
    EXPECT_FALSE(failures[0].message.empty());
    // No device with this number was added, so the open has to fail without a handle.
    EXPECT_FALSE(backend.Open("/dev/hidraw7", HidAccess::Write).handle);
}

TEST_F(HidrawSandbox, WriteThatDoesNotCompleteIsGivenUpAndLaterOnesFailAtOnce) {
    AddHidraw(0, "0003:00001EA7:0000005A", "A1B2C3D4", kDeviceDescriptor);
    ASSERT_TRUE(bed.MakeNodeFifo("/dev/hidraw0"));
    // A full FIFO takes no more: writes block as on a device that stopped taking reports.
    const int device = ::open(bed.NodePath("/dev/hidraw0").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(device, 0);
    const std::vector<uint8_t> filler(4096, 0xAA);
    // device is non-blocking, so the write fails once the FIFO is full and the loop ends instead
    // of waiting.
    while (::write(device, filler.data(), filler.size()) > 0) {
    }
    auto writer = backend.Open("/dev/hidraw0", HidAccess::Write).handle;
    ASSERT_TRUE(writer);
    uint8_t out[65] = {0, 0x02};
    EXPECT_FALSE(writer->Write(out, sizeof out, 50ms));
    // Nothing is read from the FIFO between the two calls, so the first write cannot have
    // finished; even a limit of 5 s does not help the second.
    EXPECT_FALSE(writer->Write(out, sizeof out, 5s)) << "the stuck write is still in progress";

    // The device takes reports again: the stuck one completes, new ones go through.
    std::vector<uint8_t> sink(4096);
    // Reads until the FIFO is empty. The stuck report may be swallowed along with the filler, so
    // its content is not checked.
    while (::read(device, sink.data(), sink.size()) > 0) {
    }
    bool written = false;
    // The stuck write finishes in its own time after the drain, so the first tries may still be
    // refused. The pauses add up to at most 500 times 2 ms, or 1 s.
    for (int i = 0; i < 500 && !written; ++i) {
        written = writer->Write(out, sizeof out, 1s);
        if (!written) std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(written);
    // Released while device still holds the reading end, since writing to a FIFO without a reader
    // raises SIGPIPE.
    writer.reset();
    ::close(device);
}
