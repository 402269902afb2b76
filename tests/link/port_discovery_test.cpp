/*
 * Checks how serial ports become the entries of a list: a port number is read out of a friendly
 * name, a device name is built from that number, and the list is cut to a fixed capacity. The
 * steps meet in port_entries, where a port without a path of its own gets one from the number in
 * its name, and drops out if that number is missing or not listed. The inputs are literals, so the
 * results do not hang on the machine's own ports.
 */
#include "link/port_discovery.h"

#include <gtest/gtest.h>

#include "platform/devices/serial_port_inventory.h"

using namespace orvelo;

TEST(ComPortNumber, DigitsRightAfterTheFirstCom) {
    struct Case {
        const char* name;
        unsigned number;
        bool listed;
    } cases[] = {
        {"USB-SERIAL CH340 (COM12)", 12, true},
        {"Communications Port (COM5)", 0, false},  // its first "COM" is followed by a letter
        {"Prolific USB-to-Serial (com3)", 3, true},
        {"Standard Serial over Bluetooth link (COM2)", 2, true},
        {"Serial port (COM1)", 1, false},
        {"Modem (COM)", 0, false},
        {"Printer port (LPT1)", 0, false},
        {"Virtual port (COM255)", 255, true},
        {"Virtual port (COM256)", 0, false},  // would not fit the port number
        {"Virtual port (COM99999999999)", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(com_port_number(c.name), c.number) << c.name;
        // Reading and listing are separate decisions: COM1 is read as 1 and still not listed,
        // while 0 stands for a name that gives no usable number.
        EXPECT_EQ(is_listed_com_number(com_port_number(c.name)), c.listed) << c.name;
    }
}

TEST(PortList, KeepsTheFirstSixtyFourInOrderAndCountsTheRest) {
    std::vector<PortEntry> ports;
    for (int i = 0; i < 70; ++i) ports.push_back({0, "port " + std::to_string(i), "/dev/x"});
    PortList list = make_port_list(ports);
    ASSERT_EQ(list.entries.size(), kPortListCapacity);
    EXPECT_EQ(list.entries.front().name, "port 0");
    EXPECT_EQ(list.entries.back().name, "port 63");
    EXPECT_EQ(list.leftOut, 6u);
    EXPECT_EQ(left_out_diagnostic(list), "more serial ports than the list holds: 6 left out");
    ports.resize(3);
    EXPECT_EQ(make_port_list(ports).leftOut, 0u);
    EXPECT_EQ(left_out_diagnostic(make_port_list(ports)), "");
}

TEST(ComDeviceName, PortsFromTenOnAreReachedThroughTheDeviceNamespace) {
    EXPECT_EQ(com_device_name(2), "COM2");
    EXPECT_EQ(com_device_name(9), "COM9");
    EXPECT_EQ(com_device_name(10), "\\\\.\\COM10");
    EXPECT_EQ(com_device_name(255), "\\\\.\\COM255");
}

TEST(PortEntries, PortsKnownByTheirFriendlyNameAreNamedByTheirNumber) {
    std::vector<SerialPortEntry> present = {
        {"USB-SERIAL CH340 (COM12)", ""},
        {"Communications Port (COM5)", ""},  // no number after its first "COM": left out
        {"Serial port (COM1)", ""},          // COM1 is never listed
        {"Prolific USB-to-Serial (COM3)", ""},
        {"CP2102 USB to UART Bridge Controller (/dev/ttyUSB0)", "/dev/ttyUSB0"},
    };
    const std::vector<PortEntry> ports = port_entries(present);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].number, 12);
    EXPECT_EQ(ports[0].name, "USB-SERIAL CH340 (COM12)");
    // The empty path is filled in from the number: 12 is past nine and needs the device namespace,
    // while 3 below keeps its plain name.
    EXPECT_EQ(ports[0].path, "\\\\.\\COM12");
    EXPECT_EQ(ports[1].number, 3);
    EXPECT_EQ(ports[1].path, "COM3");
    // A port with a path of its own keeps it, whatever its name says.
    EXPECT_EQ(ports[2].number, 0);
    EXPECT_EQ(ports[2].path, "/dev/ttyUSB0");
}
