/*
 * Matches the HID backend's recorded open failures against the interfaces it lists now, and turns
 * a permission refusal into a titled offer. The caller passes the result of the first function to
 * the second.
 */
#include "app/hid_access.h"

#include <cerrno>

#include "app/texts/access_words.h"
#include "app/texts/current_language.h"
#include "link/hid_link.h"
#include "platform/hid/device_access.h"
#include "platform/hid/hid_backend.h"

namespace orvelo {

std::optional<HidRefusal> refused_hid_device() {
    HidBackend& backend = hid_backend();
    const std::vector<HidOpenFailure> failures = backend.OpenFailures();
    if (failures.empty()) return std::nullopt;
    // The listing drives the search, so a failure whose path is no longer listed is passed over,
    // and the first match in listing order wins.
    for (const HidInterfaceInfo& info : backend.ListInterfaces()) {
        if (info.vendorId != kDeviceVendorId || info.productId != kDeviceProductId) continue;
        for (const HidOpenFailure& f : failures) {
            if (f.path != info.path) continue;
            return HidRefusal{f.path, f.message, f.permissionDenied};
        }
    }
    return std::nullopt;
}

std::optional<AccessOffer> device_access_offer(const HidRefusal& refusal) {
    if (!refusal.permission) return std::nullopt;
    const std::optional<DeviceAccessFix> fix = device_access_fix();
    if (!fix) return std::nullopt;
    // Read once so that title and text come out in the same language.
    const Language language = current_language();
    return AccessOffer{access_fix_title(language),
                       access_fix_words(*fix, refusal.path, refusal.message, language)};
}

}  // namespace orvelo
