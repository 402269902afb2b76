// The Windows backends against what the system (or Wine) has: its own HID devices, a COM port
// that is not there, and the registration for device broadcasts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/devices/device_arrival.h"
#include "platform/devices/serial_port_inventory.h"
#include "platform/hid/hid_backend.h"
#include "platform/serial/serial_port.h"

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
