/*
 * Drives the HID link through its public calls against a virtual bus and checks both ends: the
 * notification records that reach a window's target and the output reports that reach a device.
 * The fixture selects the virtual backend before a link is enabled, and disables the link before
 * it unplugs devices and unregisters the window. Connect and data records arrive through the UI
 * loop, so a test has to serve that loop until the record it waits for is there. Writes report
 * their outcome in the return value.
 */
#include "link/hid_link.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/hid/virtual/virtual_hid_bus.h"
#include "platform/ui_loop.h"
#include "support/recording_target.h"

using namespace orvelo;
using namespace std::chrono_literals;

namespace {

using Recorder = test::RecordingTarget;

// The index counts four-byte words, so index 17 reads bytes 68 to 71. Putting the value together
// from bytes reads it as little-endian on any host and asks for no alignment; each byte is widened
// before the shift.
uint32_t payload_word(const NotifyRecord& rec, size_t index) {
    const uint8_t* p = rec.payload() + index * 4;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Records the output reports a virtual device receives, from whatever thread writes them.
struct Inbox {
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> reports;
    // The handler keeps a pointer to this inbox, so the inbox has to outlive the last report
    // written to the device.
    void attach(VirtualHidDevice& device) {
        device.SetOutputHandler([this](const uint8_t* r, size_t n) {
            std::lock_guard lock(mutex);
            reports.emplace_back(r, r + n);
        });
    }
    size_t size() {
        std::lock_guard lock(mutex);
        return reports.size();
    }
};

// Only the serial number is set: the tests rely on the default identifiers and report lengths
// being the ones the link accepts.
VirtualHidDeviceInfo device_info(const std::string& serial) {
    VirtualHidDeviceInfo info;
    info.serialNumber = serial;
    return info;
}

class HidLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        use_virtual_hid_backend();
        hwnd = register_window(&target);
    }
    void TearDown() override {
        hid_link_enable(hwnd, 0, 0, 0, nullptr);
        VirtualHidBus::instance().UnplugAll();
        use_system_hid_backend();
        unregister_window(hwnd);
    }
    void Enable() { hid_link_enable(hwnd, 1, kDeviceVendorId, kDeviceProductId, L"AAA"); }
    std::shared_ptr<VirtualHidDevice> Plug(const std::string& serial) {
        return VirtualHidBus::instance().Plug(device_info(serial));
    }
    // Serves the UI loop until the n-th connect record has arrived; returns it.
    NotifyRecord ConnectRecord(size_t n) {
        // n counts from 1 over the connect records since the target was made, not from the last
        // call. ASSERT macros cannot be used in a function that returns a value, so a time-out is
        // noted as a failure and an empty record goes back.
        EXPECT_TRUE(loop.RunUntil([&] { return target.of(HID_NOTIFY_CONNECT).size() >= n; }, 10s))
            << "connect record " << n << " never came";
        auto all = target.of(HID_NOTIFY_CONNECT);
        return all.size() >= n ? all[n - 1] : NotifyRecord{};
    }
    bool Serve(const std::function<bool()>& pred) { return loop.RunUntil(pred, 10s); }

    UiLoop loop;
    Recorder target;
    WindowHandle hwnd = 0;
};

}  // namespace

// Each key digit comes from one serial character read as hexadecimal, except the top one, which is
// the pass position plus one: A1-B2 at position 0 gives 1, 1, 0, B, 2 and three zeros of padding.
// Position 15 makes 16, whose low digit is 0, so an empty serial would give key 0 without the
// special value. The UTF-8 bytes C5 81 are one character and fill one digit.
TEST(HidDeviceKey, FollowsTheSerialNumberWithThePassPosition) {
    struct Case {
        const char* serial;
        unsigned taken;
        uint32_t key;
    } cases[] = {
        {"ABCDEF12", 0, 0x1BCDEF12},  // first character replaced by the position digit
        {"ABCDEF12", 1, 0x2BCDEF12},
        {"abcdef1299", 0, 0x1bcdef12},   // only eight characters count, lower case reads
        {"A1-B2", 0, 0x110B2000},        // a short serial is padded; '-' counts 0
        {"", 0, 0x10000000},             // none at all still gives a stable key
        {"", 9, 0xA0000000},             // positions past nine stay readable digits
        {"", 15, 0x0FFFFFFF},            // never 0, which would mean a free slot
        {"x\xC5\x81yz", 0, 0x1A000000},  // U+0141 counts by its low byte 0x41 'A'
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hid_device_key(c.serial, c.taken), c.key) << c.serial << " at " << c.taken;
    }
}

TEST_F(HidLinkTest, APresentDeviceIsTakenOnTheFirstLookWithoutWaitingAMonitorPeriod) {
    Plug("00000042");
    // The monitor is held in its notification while this runs, so the count is that of the
    // pass that took the device.
    struct SleepCounter : NotifyTarget {
        std::vector<uint64_t> sleepsAtConnect;
        intptr_t OnNotify(const NotifyRecord& rec) override {
            if (rec.code() == HID_NOTIFY_CONNECT && hid_link_object() != nullptr)
                sleepsAtConnect.push_back(hid_link_object()->MonitorSleeps());
            return 0;
        }
    } counter;
    const WindowHandle window = register_window(&counter);
    hid_link_enable(window, 1, kDeviceVendorId, kDeviceProductId, L"AAA");
    EXPECT_TRUE(Serve([&] { return !counter.sleepsAtConnect.empty(); }));
    ASSERT_FALSE(counter.sleepsAtConnect.empty());
    EXPECT_EQ(counter.sleepsAtConnect[0], 0u);
    // The counter is a local that dies before TearDown runs, so the link and its window are ended
    // here.
    hid_link_enable(window, 0, 0, 0, nullptr);
    unregister_window(window);
}

TEST_F(HidLinkTest, ReportsArrivePaddedAndInputReachesTheUiThread) {
    auto device = Plug("00000042");
    Inbox inbox;
    inbox.attach(*device);
    Enable();
    NotifyRecord connect = ConnectRecord(1);
    EXPECT_EQ(connect.payload_size(), 128u);
    EXPECT_EQ(payload_word(connect, 0), 1u);
    EXPECT_EQ(payload_word(connect, 1), 0x10000042u);

    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(hid_link_write(0, 0, data), 0);   // nothing to write
    EXPECT_EQ(hid_link_write(1, 10, data), 0);  // nobody listed second
    EXPECT_EQ(hid_link_write(0, 10, data), 1);
    // There is no wait here: the report has to be with the device by the time the write returns.
    ASSERT_EQ(inbox.size(), 1u);
    // A full report is 65 bytes: the report number 0, then 64 data bytes, so ten bytes of data
    // fill positions 1 to 10 and the rest stays zero.
    std::vector<uint8_t> expect(65, 0);
    std::copy(data, data + 10, expect.begin() + 1);
    EXPECT_EQ(inbox.reports[0], expect);

    std::array<uint8_t, 65> input{};
    for (size_t i = 1; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i);
    device->SendInputReport(input.data(), 30);  // a short report delivers nothing
    device->SendInputReport(input.data(), input.size());
    ASSERT_TRUE(Serve([&] { return !target.of(HID_NOTIFY_DATA).empty(); }));
    // Serves the loop a little longer with a condition that never holds, so that a surplus second
    // record would have time to show up.
    loop.RunUntil([] { return false; }, 50ms);
    auto records = target.of(HID_NOTIFY_DATA);
    ASSERT_EQ(records.size(), 1u);
    // Four leading bytes with the slot, then the 64 data bytes without the report number: 4 + 64 =
    // 68.
    ASSERT_EQ(records[0].payload_size(), 68u);
    EXPECT_EQ(records[0].payload()[0], 0);  // slot
    EXPECT_EQ(0, std::memcmp(records[0].payload() + 4, input.data() + 1, 64));
    for (auto id : target.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(HidLinkTest, PlugUnplugAndReplugAreReported) {
    Enable();
    // This interface does not match the identifiers asked for but stays plugged, which keeps the
    // case of no device taken apart from that of no HID interface at all.
    auto other = VirtualHidBus::instance().Plug([] {
        VirtualHidDeviceInfo keyboard;
        keyboard.vendorId = 0x046D;
        keyboard.productId = 0xC31C;
        keyboard.inputReportLength = 9;
        return keyboard;
    }());
    EXPECT_EQ(payload_word(ConnectRecord(1), 0), 0u);
    auto device = Plug("12345678");
    EXPECT_EQ(payload_word(ConnectRecord(2), 0), 1u);

    // Our device goes while another HID interface stays: a pass reports none taken.
    VirtualHidBus::instance().Unplug(device);
    EXPECT_EQ(payload_word(ConnectRecord(3), 0), 0u);
    device = Plug("12345678");
    NotifyRecord back = ConnectRecord(4);
    EXPECT_EQ(payload_word(back, 0), 1u);
    EXPECT_EQ(payload_word(back, 1), 0x12345678u);

    // The last HID interface goes: 128 zero bytes.
    VirtualHidBus::instance().UnplugAll();
    NotifyRecord gone = ConnectRecord(5);
    ASSERT_EQ(gone.payload_size(), 128u);
    for (size_t i = 0; i < 128; ++i) EXPECT_EQ(gone.payload()[i], 0) << i;
}

TEST_F(HidLinkTest, TwinSerialNumbersGetTwoKeysAndFramesGoToTheFirst) {
    auto first = Plug("ABCD0001");
    auto second = Plug("ABCD0001");
    Inbox firstInbox, secondInbox;
    firstInbox.attach(*first);
    secondInbox.attach(*second);
    Enable();
    NotifyRecord connect = ConnectRecord(1);
    EXPECT_EQ(payload_word(connect, 0), 2u);
    EXPECT_EQ(payload_word(connect, 1), 0x1BCD0001u);
    EXPECT_EQ(payload_word(connect, 2), 0x2BCD0001u);
    const uint8_t data[64] = {0x02};
    hid_link_write(0, 64, data);
    EXPECT_EQ(firstInbox.size(), 1u);
    EXPECT_EQ(secondInbox.size(), 0u);
}

TEST_F(HidLinkTest, DeviceWithOtherReportLengthsIsNotTaken) {
    VirtualHidDeviceInfo info = device_info("00000001");
    info.inputReportLength = 33;  // same identifiers, another interface of a composite device
    auto wrong = VirtualHidBus::instance().Plug(info);
    Inbox inbox;
    inbox.attach(*wrong);
    Enable();
    EXPECT_EQ(payload_word(ConnectRecord(1), 0), 0u);
    const uint8_t data[64] = {};
    EXPECT_EQ(hid_link_write(0, 64, data), 0);
    EXPECT_EQ(inbox.size(), 0u);
}

TEST_F(HidLinkTest, SecondEnableKeepsTheObjectAndMovesTheNotifications) {
    Enable();
    const HidLink* first = hid_link_object();
    ASSERT_NE(first, nullptr);
    Recorder other;
    WindowHandle otherWindow = register_window(&other);
    hid_link_enable(otherWindow, 1, kDeviceVendorId, kDeviceProductId, nullptr);
    EXPECT_EQ(hid_link_object(), first);
    Plug("00000007");
    EXPECT_TRUE(Serve([&] { return !other.of(HID_NOTIFY_CONNECT).empty(); }));
    EXPECT_TRUE(target.records.empty());
    hid_link_enable(otherWindow, 0, 0, 0, nullptr);
    EXPECT_EQ(hid_link_object(), nullptr);
    unregister_window(otherWindow);
}

TEST_F(HidLinkTest, MoreThanSixteenDevicesAreRefusedCleanly) {
    std::vector<std::shared_ptr<VirtualHidDevice>> devices;
    for (int i = 0; i < 17; ++i) devices.push_back(Plug("0000000" + std::to_string(i % 10)));
    Enable();
    NotifyRecord connect = ConnectRecord(1);
    EXPECT_EQ(payload_word(connect, 0), 16u);
    // Keys fill words 1 to 16, so a seventeenth would show in word 17.
    EXPECT_EQ(payload_word(connect, 17), 0u);
}

TEST_F(HidLinkTest, ReaderThatLostItsHandleIsMendedWithoutAReplug) {
    auto device = Plug("0000BEEF");
    Inbox inbox;
    inbox.attach(*device);
    Enable();
    ConnectRecord(1);
    // As after a suspend and resume: the handles die, the interface count stays the same.
    device->DropHandles();
    // The second connect record tells that the device was taken again; a write before it could
    // still meet the dead handle.
    ConnectRecord(2);
    const uint8_t data[64] = {0x02};
    hid_link_write(0, 64, data);
    EXPECT_EQ(inbox.size(), 1u);
    const uint8_t input[65] = {0, 0x55};
    device->SendInputReport(input, sizeof input);
    EXPECT_TRUE(Serve([&] { return !target.of(HID_NOTIFY_DATA).empty(); }));
}

TEST_F(HidLinkTest, StalledDeviceCostsOneBoundedWriteAndTheReportIsLost) {
    auto device = Plug("00000001");
    // The bound is the caller's: a short one keeps the test quick.
    hid_link_enable(hwnd, 1, kDeviceVendorId, kDeviceProductId, L"AAA", 50ms);
    ConnectRecord(1);
    // Stalled only once the device is taken, so that it is the write and not the opening that runs
    // into the bound.
    device->SetOutputStalled(true);
    const uint8_t data[64] = {};
    EXPECT_EQ(hid_link_write(0, 64, data), 0);  // returns after the write time-out
    EXPECT_EQ(hid_link_object()->LostReports(), 1u);
}

TEST_F(HidLinkTest, DisablingOnTheUiThreadWhileReadersWaitToDeliverDoesNotHang) {
    auto device = Plug("00000001");
    Enable();
    ConnectRecord(1);
    const uint8_t input[65] = {0, 1};
    // The UI loop is not served from here on, so nothing takes the records these reports turn
    // into.
    for (int i = 0; i < 50; ++i) device->SendInputReport(input, sizeof input);
    std::this_thread::sleep_for(20ms);  // a reader is now blocked handing a record over
    // The readers wait for this very thread, so disabling has to release a blocked hand-over
    // instead of waiting for it to finish.
    hid_link_enable(hwnd, 0, 0, 0, nullptr);
    EXPECT_EQ(hid_link_object(), nullptr);
}
