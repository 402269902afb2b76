#include "platform/hid/device_access.h"

namespace orvelo {

// The browser asks the user itself before the page may open a device: there is nothing more a
// user could change.
std::optional<DeviceAccessFix> device_access_fix() {
    return std::nullopt;
}

}  // namespace orvelo
