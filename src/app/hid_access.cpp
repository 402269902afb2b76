#include "app/hid_access.h"

#include <cerrno>

#include "link/hid_link.h"
#include "platform/hid/hid_backend.h"

namespace orvelo {

std::optional<HidRefusal> refused_hid_device() {
    HidBackend& backend = hid_backend();
    const std::vector<HidOpenFailure> failures = backend.OpenFailures();
    if (failures.empty()) return std::nullopt;
    for (const HidInterfaceInfo& info : backend.ListInterfaces()) {
        if (info.vendorId != kDeviceVendorId || info.productId != kDeviceProductId) continue;
        for (const HidOpenFailure& f : failures) {
            if (f.path != info.path) continue;
            return HidRefusal{f.path, f.message, f.permissionDenied};
        }
    }
    return std::nullopt;
}

}  // namespace orvelo
