// The serial ports that are present: tty devices that hang off a real device (a USB
// adapter, a PCI or on-board UART), in the order the system lists them.
#pragma once

#include <string>
#include <vector>

namespace orvelo {

struct SerialPortEntry {
    std::string friendlyName;  // e.g. "CP2102 USB to UART Bridge Controller (/dev/ttyUSB0)"
    // e.g. "/dev/ttyUSB0"; empty on Windows, where the COM number in the friendly name ("USB
    // Serial Port (COM12)") names the port.
    std::string devicePath;
};

// False when the system's device list could not be read; `ports` is then left alone.
bool list_serial_ports(std::vector<SerialPortEntry>& ports);

}  // namespace orvelo
