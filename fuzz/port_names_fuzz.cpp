// Names the system hands over about its devices: the serial inventory's friendly names
// ("USB Serial Port (COM12)") and the udev properties of HID and serial devices. The input is
// read as lines; each line is a friendly name (every other one with a device path, as on
// Linux), a HID_ID and an escaped hardware name. Each parser is held to a plain model of it.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "link/port_discovery.h"
#include "platform/devices/serial_port_inventory.h"
#include "platform/linux/udev_text.h"

namespace {

bool is_hex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The COM number as the port list reads it: digits right after the first "COM" in any case.
unsigned model_com_number(std::string_view name) {
    for (size_t i = 0; i + 3 <= name.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != 'C' ||
            std::toupper(static_cast<unsigned char>(name[i + 1])) != 'O' ||
            std::toupper(static_cast<unsigned char>(name[i + 2])) != 'M')
            continue;
        unsigned n = 0;
        for (size_t j = i + 3; j < name.size() && name[j] >= '0' && name[j] <= '9'; ++j) {
            n = n * 10 + unsigned(name[j] - '0');
            if (n > 255) return 0;
        }
        return n;
    }
    return 0;
}

// \xHH with two hex digits is one byte; everything else stands for itself.
std::string model_unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && is_hex(s[i + 2]) &&
            is_hex(s[i + 3])) {
            out.push_back(
                static_cast<char>(std::stoi(std::string(s.substr(i + 2, 2)), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

void check_port_list(const std::vector<std::string>& names) {
    std::vector<orvelo::SerialPortEntry> present;
    size_t withPath = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const bool hasPath = i % 2 == 1;
        present.push_back({names[i], hasPath ? "/dev/tty" + std::to_string(i) : std::string()});
        if (hasPath) ++withPath;
    }
    const std::vector<orvelo::PortEntry> ports = orvelo::port_entries(present);
    size_t listed = withPath;
    for (size_t i = 0; i < names.size(); i += 2)
        listed += orvelo::is_listed_com_number(model_com_number(names[i])) ? 1 : 0;
    if (ports.size() != listed) std::abort();
    for (const orvelo::PortEntry& port : ports) {
        if (port.path.rfind("/dev/", 0) == 0) continue;
        if (port.number < 2 || port.path != orvelo::com_device_name(port.number)) std::abort();
    }
    const orvelo::PortList list = orvelo::make_port_list(ports);
    if (list.entries.size() > orvelo::kPortListCapacity ||
        list.entries.size() + list.leftOut != ports.size())
        std::abort();
}

void check_line(const std::string& line) {
    if (orvelo::com_port_number(line) != model_com_number(line)) std::abort();
    uint16_t vendor = 0x1111, product = 0x2222;
    if (!orvelo::parse_hid_id(line.c_str(), vendor, product) &&
        (vendor != 0x1111 || product != 0x2222))
        std::abort();
    if (orvelo::decode_udev_escapes(line) != model_unescape(line)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(static_cast<char>(data[i]));
        }
    }
    for (const std::string& line : lines) check_line(line);
    check_port_list(lines);
    return 0;
}
