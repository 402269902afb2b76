// Whether the device is plugged in but could not be opened (typically no permission): the
// window tells the user and offers the fix instead of only saying "disconnected".
#pragma once

#include <optional>
#include <string>

namespace orvelo {

struct HidRefusal {
    std::string path;         // the device node
    std::string message;      // the system's reason
    bool permission = false;  // the fix is the udev rule
};

// The first present device of ours whose last open failed, if any. Asks the HID backend, so it
// lists the interfaces: call it when the link changed, not per frame.
std::optional<HidRefusal> refused_hid_device();

}  // namespace orvelo
