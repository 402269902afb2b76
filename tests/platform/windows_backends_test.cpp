// The Windows backends against what the system (or Wine) has: its own HID devices, a COM port
// that is not there, and the registration for device broadcasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/devices/device_arrival.h"
#include "platform/devices/serial_port_inventory.h"
#include "platform/devices/windows/device_arrival_window.h"
#include "platform/hid/hid_backend.h"
#include "platform/serial/serial_port.h"
#include "platform/windows/win_text.h"

// After windows.h.
#include <dbt.h>

using namespace orvelo;
using namespace std::chrono_literals;

TEST(WindowsHid, EveryPresentInterfaceIsDescribedAndNoneIsTakenForOurs) {
    HidBackend& backend = system_hid_backend();
    // The system may still be starting its HID devices when a run begins (a new Wine prefix).
    const char* expected = std::getenv("ORVELO_EXPECT_HID_DEVICES");
    const size_t least = expected != nullptr ? static_cast<size_t>(std::atoi(expected)) : 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (backend.CountInterfaces() < least && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    const std::vector<HidInterfaceInfo> list = backend.ListInterfaces();
    EXPECT_EQ(list.size(), backend.CountInterfaces());
    for (const HidInterfaceInfo& info : list) {
        std::printf("HID %04x:%04x in %u out %u \"%s\" %s\n", info.vendorId, info.productId,
                    info.inputReportLength, info.outputReportLength, info.product.c_str(),
                    info.path.c_str());
        EXPECT_FALSE(info.path.empty());
        // Every HID device has identifiers and at least one kind of report.
        EXPECT_TRUE(info.vendorId != 0 || info.productId != 0) << info.path;
        EXPECT_GT(info.inputReportLength + info.outputReportLength, 0) << info.path;
        EXPECT_FALSE(info.vendorId == 0x1EA7 && info.productId == 0x005A) << info.path;
    }
    EXPECT_GE(list.size(), least) << "the system's own HID devices were not found";
}

TEST(WindowsHid, AnInterfaceThatIsNotThereCannotBeOpened) {
    const HidOpenResult result =
        system_hid_backend().Open("\\\\?\\HID#VID_1EA7&PID_005A#0#{none}", HidAccess::Write);
    EXPECT_FALSE(result.handle);
    EXPECT_FALSE(result.message.empty());
}

TEST(WindowsSerial, AMissingPortIsRefusedInWordsAndStaysClosed) {
    for (const char* name : {"COM7", "COM199", "\\\\.\\COM42"}) {
        SerialPort port;
        EXPECT_FALSE(port.Open(name)) << name;
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.ErrorText(), "no such device") << name;
        EXPECT_EQ(port.Read(nullptr, 0), 0u);
        EXPECT_FALSE(port.Purge());
    }
}

TEST(WindowsSerial, TheInventoryCanBeRead) {
    std::vector<SerialPortEntry> ports = {{"stale", "x"}};
    ASSERT_TRUE(list_serial_ports(ports));
    for (const SerialPortEntry& p : ports) {
        std::printf("port \"%s\"\n", p.friendlyName.c_str());
        EXPECT_TRUE(p.devicePath.empty());  // named by the number in the friendly name
    }
}

TEST(WindowsArrival, RegistrationSucceedsAndTheWatcherStopsAtOnce) {
    DeviceArrivalWatcher watcher;
    ASSERT_TRUE(watcher.IsOpen()) << watcher.error();
    std::atomic<int> changes{0};
    EXPECT_EQ(watcher.Drain([&](DeviceChange) { ++changes; }), 0);
    ASSERT_TRUE(watcher.Start([&](DeviceChange) { ++changes; }));
    EXPECT_FALSE(watcher.Start([](DeviceChange) {}));  // one callback at a time
    const auto started = std::chrono::steady_clock::now();
    watcher.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    watcher.Stop();  // twice is harmless
}

namespace orvelo {

// Failures name the changes rather than dump their bytes.
void PrintTo(DeviceChange change, std::ostream* out) {
    *out << (change == DeviceChange::Arrival ? "arrival" : "removal");
}

}  // namespace orvelo

namespace {

// The interface classes of USB devices, serial ports and HID devices.
constexpr GUID kUsbDeviceClass = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
constexpr GUID kComPortClass = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
constexpr GUID kHidClass = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// A broadcast record as the system builds it: the fixed part, then the name with its end.
std::vector<uint8_t> interface_broadcast(const GUID& interfaceClass, const wchar_t* name) {
    const size_t nameBytes = (std::wcslen(name) + 1) * sizeof(wchar_t);
    std::vector<uint8_t> record(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + nameBytes);
    DEV_BROADCAST_DEVICEINTERFACE_W fixed{};
    fixed.dbcc_size = static_cast<DWORD>(record.size());
    fixed.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    fixed.dbcc_classguid = interfaceClass;
    std::memcpy(record.data(), &fixed, offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name));
    std::memcpy(record.data() + offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name), name,
                nameBytes);
    return record;
}

std::vector<uint8_t> port_broadcast(const wchar_t* port) {
    const size_t nameBytes = (std::wcslen(port) + 1) * sizeof(wchar_t);
    std::vector<uint8_t> record(offsetof(DEV_BROADCAST_PORT_W, dbcp_name) + nameBytes);
    DEV_BROADCAST_PORT_W fixed{};
    fixed.dbcp_size = static_cast<DWORD>(record.size());
    fixed.dbcp_devicetype = DBT_DEVTYP_PORT;
    std::memcpy(record.data(), &fixed, offsetof(DEV_BROADCAST_PORT_W, dbcp_name));
    std::memcpy(record.data() + offsetof(DEV_BROADCAST_PORT_W, dbcp_name), port, nameBytes);
    return record;
}

// A record whose header claims `size` bytes of `type` and that holds only those bytes.
std::vector<uint8_t> cut_broadcast(DWORD type, DWORD size) {
    std::vector<uint8_t> record(std::max<size_t>(size, sizeof(DWORD)));
    DEV_BROADCAST_HDR header{};
    header.dbch_size = size;
    header.dbch_devicetype = type;
    std::memcpy(record.data(), &header, std::min<size_t>(record.size(), sizeof header));
    return record;
}

// The watcher's window, as the system addresses it: this process's own, since test programs
// running beside this one have theirs.
HWND arrival_window() {
    HWND window = nullptr;
    while ((window = FindWindowExW(HWND_MESSAGE, window, kDeviceArrivalWindowClass, nullptr))) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) return window;
    }
    return nullptr;
}

struct Broadcast {
    WPARAM event;
    std::vector<uint8_t> record;  // empty: no record at all
};

// What a USB serial adapter's plugging in and out brings, with the broadcasts that are no
// news for the port list and damaged ones among them; the udev watcher reports the same
// sequence of a USB device and its tty as arrival, arrival, removal, removal.
std::vector<Broadcast> plug_in_and_out() {
    const wchar_t* usbName =
        L"\\\\?\\USB#VID_1EA7&PID_005A#SIM0001#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    return {
        {DBT_DEVICEARRIVAL, interface_broadcast(kUsbDeviceClass, usbName)},
        {DBT_DEVICEARRIVAL, interface_broadcast(kHidClass, L"\\\\?\\HID#VID_1EA7&PID_005A#1")},
        {DBT_DEVICEARRIVAL, interface_broadcast(kComPortClass, L"\\\\?\\FTDIBUS#COM7")},
        {DBT_DEVNODES_CHANGED, {}},
        {DBT_DEVICEQUERYREMOVE, port_broadcast(L"COM7")},
        // Damaged or empty records: nothing is read past what they hold.
        {DBT_DEVICEARRIVAL, {}},
        {DBT_DEVICEARRIVAL, cut_broadcast(DBT_DEVTYP_DEVICEINTERFACE, 2)},
        {DBT_DEVICEREMOVECOMPLETE,
         cut_broadcast(DBT_DEVTYP_DEVICEINTERFACE, sizeof(DEV_BROADCAST_HDR))},
        {DBT_DEVICEARRIVAL, cut_broadcast(DBT_DEVTYP_VOLUME, sizeof(DEV_BROADCAST_HDR))},
        {DBT_DEVICEREMOVECOMPLETE, port_broadcast(L"COM7")},
        {DBT_DEVICEREMOVECOMPLETE,
         interface_broadcast(kHidClass, L"\\\\?\\HID#VID_1EA7&PID_005A#1")},
        {DBT_DEVICEREMOVECOMPLETE, interface_broadcast(kUsbDeviceClass, usbName)},
    };
}

const std::vector<DeviceChange> kPlugInAndOut = {DeviceChange::Arrival, DeviceChange::Arrival,
                                                 DeviceChange::Removal, DeviceChange::Removal};

// Delivers each broadcast as the system does, by sending it to the window; every one is
// answered TRUE, so that no removal is refused.
void deliver(HWND window, const std::vector<Broadcast>& broadcasts) {
    for (const Broadcast& b : broadcasts) {
        const auto data = b.record.empty() ? LPARAM{0} : reinterpret_cast<LPARAM>(b.record.data());
        EXPECT_EQ(SendMessageW(window, WM_DEVICECHANGE, b.event, data), TRUE) << b.event;
    }
}

}  // namespace

TEST(WindowsArrival, BroadcastsBecomeTheChangesTheUdevWatcherReports) {
    DeviceArrivalWatcher watcher;
    ASSERT_TRUE(watcher.IsOpen()) << watcher.error();
    const HWND window = arrival_window();
    ASSERT_NE(window, nullptr);
    deliver(window, plug_in_and_out());
    std::vector<DeviceChange> changes;
    EXPECT_EQ(watcher.Drain([&](DeviceChange c) { changes.push_back(c); }), 4);
    EXPECT_EQ(changes, kPlugInAndOut);
    EXPECT_EQ(watcher.Drain([&](DeviceChange c) { changes.push_back(c); }), 0);
}

TEST(WindowsArrival, TheWatchersThreadCallsBackInOrderUntilStopped) {
    DeviceArrivalWatcher watcher;
    ASSERT_TRUE(watcher.IsOpen()) << watcher.error();
    const HWND window = arrival_window();
    ASSERT_NE(window, nullptr);
    // One that came before Start is delivered after it, first.
    deliver(window, {{DBT_DEVICEARRIVAL, port_broadcast(L"COM3")}});

    std::mutex mutex;
    std::vector<DeviceChange> changes;
    std::vector<std::thread::id> threads;
    ASSERT_TRUE(watcher.Start([&](DeviceChange c) {
        std::lock_guard lock(mutex);
        changes.push_back(c);
        threads.push_back(std::this_thread::get_id());
    }));
    auto wait_for = [&](size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (changes.size() >= count || std::chrono::steady_clock::now() > deadline) return;
            }
            std::this_thread::sleep_for(5ms);
        }
    };
    wait_for(1);
    deliver(window, plug_in_and_out());
    wait_for(5);
    watcher.Stop();
    std::vector<DeviceChange> expected = {DeviceChange::Arrival};
    expected.insert(expected.end(), kPlugInAndOut.begin(), kPlugInAndOut.end());
    std::lock_guard lock(mutex);
    EXPECT_EQ(changes, expected);
    for (const std::thread::id& id : threads) EXPECT_NE(id, std::this_thread::get_id());
    // After Stop the window is gone: nothing more can come.
    EXPECT_EQ(arrival_window(), nullptr);
}
