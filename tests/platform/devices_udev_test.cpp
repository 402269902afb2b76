// Serial port inventory and device arrival against a umockdev sandbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/devices/device_arrival.h"
#include "platform/devices/serial_port_inventory.h"
#include "support/umockdev_testbed.h"

using namespace orvelo;
using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own testbed.
struct DeviceSandbox : ::testing::Test {
    // Adds two devices, a usb_device and the tty below it, so an open watcher sees two arrivals
    // for each call. The returned string names the tty in the testbed and can be handed to Uevent.
    std::string AddUsbAdapter(const char* usbName, const char* ttyName, const char* model) {
        const std::string usb =
            bed.Add("usb", usbName, "", {"product", "USB Serial"}, {"DEVTYPE", "usb_device"});
        const std::string node = std::string("/dev/") + ttyName;
        return bed.Add("tty", ttyName, usb, {"dev", "188:0"},
                       {"DEVNAME", node.c_str(), "ID_MODEL_FROM_DATABASE", model});
    }
    test::Testbed bed;
};

}  // namespace

TEST_F(DeviceSandbox, OnlyPortsWithARealDeviceAreListedInOrder) {
    AddUsbAdapter("1-1", "ttyUSB0", "CP2102 USB to UART Bridge Controller");
    const std::string pnp = bed.Add("pnp", "00:05", "", {}, {});
    // ttyS0 and ttyS1 share a parent and differ in their type attribute: type 4 is expected in the
    // list, type 0 is not.
    bed.Add("tty", "ttyS0", pnp, {"dev", "4:64", "type", "4"}, {"DEVNAME", "/dev/ttyS0"});
    bed.Add("tty", "ttyS1", pnp, {"dev", "4:65", "type", "0"}, {"DEVNAME", "/dev/ttyS1"});
    // Placeholders of the legacy driver and virtual terminals are no serial ports.
    const std::string legacy = bed.Add("platform", "serial8250", "", {}, {});
    bed.Add("tty", "ttyS5", legacy, {"dev", "4:69"}, {"DEVNAME", "/dev/ttyS5"});
    bed.Add("tty", "tty0", "", {"dev", "4:0"}, {"DEVNAME", "/dev/tty0"});

    std::vector<SerialPortEntry> ports;
    ASSERT_TRUE(list_serial_ports(ports));
    // Five ttys were added and two remain. The check has to be an ASSERT, because the next line
    // indexes both entries.
    ASSERT_EQ(ports.size(), 2u);
    std::vector<std::string> paths = {ports[0].devicePath, ports[1].devicePath};
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0"}));
    // The name is the model from the udev database followed by the path; ttyS0 has no such
    // property and falls back to "Serial port".
    for (const auto& p : ports) {
        if (p.devicePath == "/dev/ttyUSB0")
            EXPECT_EQ(p.friendlyName, "CP2102 USB to UART Bridge Controller (/dev/ttyUSB0)");
        else
            EXPECT_EQ(p.friendlyName, "Serial port (/dev/ttyS0)");
    }
}

TEST_F(DeviceSandbox, ArrivalAndRemovalAreReportedThroughTheDescriptor) {
    // Opened before the adapter is added, so that both of its arrivals fall within the watch.
    DeviceArrivalWatcher watcher;
    ASSERT_TRUE(watcher.IsOpen()) << watcher.error();
    // umockdev announces added devices as the kernel does: the USB device, then its tty.
    const std::string tty = AddUsbAdapter("1-2", "ttyUSB1", "FT232R");
    bed.Add("input", "input9", "", {}, {});  // another subsystem: not watched
    bed.Uevent(tty, "change");               // not an arrival or removal
    bed.Uevent(tty, "remove");
    std::vector<DeviceChange> changes;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // A drain may find nothing yet, so it is repeated until three changes are in; the deadline
    // turns a lost event into a failure instead of a hang.
    while (changes.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        watcher.Drain([&](DeviceChange c) { changes.push_back(c); });
        std::this_thread::sleep_for(5ms);
    }
    // The unwatched events were sent before the removal, so reporting either of them would put an
    // extra entry ahead of it and break this comparison.
    EXPECT_EQ(changes, (std::vector<DeviceChange>{DeviceChange::Arrival, DeviceChange::Arrival,
                                                  DeviceChange::Removal}));
}

TEST_F(DeviceSandbox, ThreadOfTheWatcherCallsBackUntilStopped) {
    DeviceArrivalWatcher watcher;
    ASSERT_TRUE(watcher.IsOpen()) << watcher.error();
    // Atomic because the callback counts on the watcher's thread while this one reads.
    std::atomic<int> arrivals{0};
    ASSERT_TRUE(watcher.Start([&](DeviceChange c) {
        if (c == DeviceChange::Arrival) ++arrivals;
    }));
    AddUsbAdapter("1-3", "ttyUSB2", "CH340");
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (arrivals.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(arrivals.load(), 2);
    // The callback refers to arrivals, which is declared after the watcher and so destroyed before
    // it. Stopping here ends the calls while the counter still exists.
    watcher.Stop();
}
