#include "platform/hid/hid_backend.h"

namespace orvelo {

namespace {

// Filled in with the hidraw enumeration; until then no system interface is seen.
class LinuxHidBackend : public HidBackend {
public:
    size_t CountInterfaces() override { return 0; }
    std::vector<HidInterfaceInfo> ListInterfaces() override { return {}; }
    HidOpenResult Open(const std::string&, HidAccess) override {
        return {nullptr, 19, "No such device"};
    }
    std::vector<HidOpenFailure> OpenFailures() override { return {}; }
};

}  // namespace

HidBackend& system_hid_backend() {
    static LinuxHidBackend backend;
    return backend;
}

}  // namespace orvelo
