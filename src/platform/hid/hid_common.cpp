/*
 * Chooses the HID backend in use and keeps the record of failed opens by path. The backend pointer
 * is looked up on each call, so a replacement takes effect at the next hid_backend(). A backend's
 * Open reports its outcome through Failed or Opened, and Present later narrows the record to the
 * interfaces listed now; one mutex guards the map.
 */
#include "platform/hid/hid_backend.h"

#include <algorithm>
#include <atomic>

#include "platform/hid/hid_open_failures.h"

namespace orvelo {

namespace {
std::atomic<HidBackend*> g_backend{nullptr};
}  // namespace

HidBackend& hid_backend() {
    HidBackend* chosen = g_backend.load();
    return chosen != nullptr ? *chosen : system_hid_backend();
}

// The pointer is kept but not owned, so the backend must outlive its use; null brings the system
// backend back.
void set_hid_backend(HidBackend* backend) {
    g_backend.store(backend);
}

HidOpenResult& HidOpenFailures::Failed(const std::string& path, bool permissionDenied,
                                       std::string message, HidOpenResult& result, bool remember) {
    result.permissionDenied = permissionDenied;
    result.message = std::move(message);
    if (remember) {
        std::lock_guard lock(m_mutex);
        m_failures[path] = {path, result.permissionDenied, result.message};
    }
    return result;
}

void HidOpenFailures::Opened(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_failures.erase(path);
}

std::vector<HidOpenFailure> HidOpenFailures::Present(const std::vector<HidInterfaceInfo>& present) {
    std::vector<HidOpenFailure> failures;
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_failures) {
        const HidOpenFailure& failure = entry.second;
        const bool listed = std::any_of(present.begin(), present.end(), [&](const auto& info) {
            return info.path == failure.path;
        });
        if (listed) failures.push_back(failure);
    }
    return failures;
}

}  // namespace orvelo
