// The list of present serial ports that the port dialog offers and the hub opens, rebuilt
// whenever a device arrives or leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvelo {

constexpr size_t kPortListCapacity = 64;

struct PortEntry {
    uint8_t number = 0;  // COM number on Windows; 0 where ports have no number
    std::string name;    // friendly name as the system gives it, shown to the user
    std::string path;    // what the serial port opens, e.g. /dev/ttyUSB0
};

struct PortList {
    std::vector<PortEntry> entries;  // in the system's order, at most kPortListCapacity
    size_t leftOut = 0;              // ports present beyond kPortListCapacity
};

struct SerialPortEntry;

// The entries for the ports the system lists. A port without a device path is named by the
// COM number in its friendly name; one without a listed number (see below) is left out.
std::vector<PortEntry> port_entries(std::vector<SerialPortEntry> present);

// The name a COM port opens by: "COM9" for ports below 10, the device-namespace form
// "\\.\COM10" from 10 on (only that form reaches them).
std::string com_device_name(unsigned number);

// Builds the list from the present ports. False when the system's device list could not be
// read: `list` then keeps what it held.
bool EnumeratePorts(PortList& list);

// Keeps the first kPortListCapacity ports and counts the rest.
PortList make_port_list(std::vector<PortEntry> ports);

// COM number in a Windows friendly name: the digits right after its first "COM" (any
// letter case), e.g. "USB Serial Port (COM12)" gives 12. 0 when there is no "COM", no digit
// follows it ("Communications Port (COM5)" gives 0), or the number does not fit a port
// number. Numbers 0 and 1 are not listed.
unsigned com_port_number(std::string_view friendlyName);
bool is_listed_com_number(unsigned number);

// "more serial ports than the list holds: 3 left out" when some were, else empty.
std::string left_out_diagnostic(const PortList& list);

}  // namespace orvelo
