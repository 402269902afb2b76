#include "platform/hid/hid_backend.h"

#include <atomic>

namespace orvelo {

namespace {
std::atomic<HidBackend*> g_backend{nullptr};
}  // namespace

HidBackend& hid_backend() {
    HidBackend* chosen = g_backend.load();
    return chosen != nullptr ? *chosen : system_hid_backend();
}

void set_hid_backend(HidBackend* backend) {
    g_backend.store(backend);
}

}  // namespace orvelo
