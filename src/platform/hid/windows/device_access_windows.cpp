#include "platform/hid/device_access.h"

namespace orvelo {

// Windows opens HID devices for every user; a device that refuses is held by another program,
// which no change of permission mends.
std::optional<DeviceAccessFix> device_access_fix() {
    return std::nullopt;
}

}  // namespace orvelo
