/*
 * Turns the platform's serial port inventory into a bounded list of entries, each with a name to
 * open it by. EnumeratePorts drives it: the inventory is converted entry by entry, then cut to
 * capacity with the surplus counted. The functions share no state, and that count reaches the user
 * text only through the list.
 */
#include "link/port_discovery.h"

#include <algorithm>
#include <cctype>

#include "platform/devices/serial_port_inventory.h"

namespace orvelo {

PortList make_port_list(std::vector<PortEntry> ports) {
    PortList list;
    if (ports.size() > kPortListCapacity) {
        // Counted before the resize, which drops the surplus from the end and loses the original
        // size.
        list.leftOut = ports.size() - kPortListCapacity;
        ports.resize(kPortListCapacity);
    }
    list.entries = std::move(ports);
    return list;
}

std::vector<PortEntry> port_entries(std::vector<SerialPortEntry> present) {
    std::vector<PortEntry> ports;
    ports.reserve(present.size());
    for (auto& p : present) {
        if (!p.devicePath.empty()) {
            ports.push_back({0, std::move(p.friendlyName), std::move(p.devicePath)});
            continue;
        }
        // A port known by its friendly name alone (Windows): its number names it.
        const unsigned number = com_port_number(p.friendlyName);
        // Drops 0, which stands for no usable number, and also COM1.
        if (!is_listed_com_number(number)) continue;
        ports.push_back(
            {static_cast<uint8_t>(number), std::move(p.friendlyName), com_device_name(number)});
    }
    return ports;
}

bool EnumeratePorts(PortList& list) {
    std::vector<SerialPortEntry> present;
    // On failure the caller's list keeps its previous contents.
    if (!list_serial_ports(present)) return false;
    list = make_port_list(port_entries(std::move(present)));
    return true;
}

std::string com_device_name(unsigned number) {
    const std::string name = "COM" + std::to_string(number);
    // Windows opens ports from 10 up only through the device namespace: 3 gives COM3, 12 gives
    // \\.\COM12.
    return number < 10 ? name : "\\\\.\\" + name;
}

unsigned com_port_number(std::string_view friendlyName) {
    std::string upper(friendlyName);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const size_t at = upper.find("COM");
    if (at == std::string::npos) return 0;
    unsigned number = 0;
    for (size_t i = at + 3; i < upper.size() && std::isdigit(static_cast<unsigned char>(upper[i]));
         ++i) {
        number = number * 10 + static_cast<unsigned>(upper[i] - '0');
        // Port numbers are kept in a byte; a larger one would name another port.
        if (number > 255) return 0;
    }
    return number;
}

bool is_listed_com_number(unsigned number) {
    return number > 1 && number <= 255;
}

std::string left_out_diagnostic(const PortList& list) {
    if (list.leftOut == 0) return {};
    return "more serial ports than the list holds: " + std::to_string(list.leftOut) + " left out";
}

}  // namespace orvelo
