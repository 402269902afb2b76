// Whether the device is plugged in but could not be opened (typically no permission): the
// window tells the user and offers the system's fix instead of only saying "disconnected".
#pragma once

#include <optional>
#include <string>

namespace orvelo {

struct HidRefusal {
    std::string path;         // the device node
    std::string message;      // the system's reason
    bool permission = false;  // refused for lack of permission: the system's fix may help
};

// What the window offers the user for a refusal, in the current language.
struct AccessOffer {
    std::string title;
    std::string text;
};

// The first present device of ours whose last open failed, if any. Asks the HID backend, so it
// lists the interfaces: call it when the link changed, not per frame.
std::optional<HidRefusal> refused_hid_device();

// The offer for `refusal`: nullopt unless it was for lack of permission and the system has a
// fix (platform/hid/device_access.h).
std::optional<AccessOffer> device_access_offer(const HidRefusal& refusal);

}  // namespace orvelo
