// A system whose one device of ours refuses to open, as hidraw does without the udev rule.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "link/hid_link.h"
#include "platform/hid/hid_backend.h"

namespace orvelo::test {

// Lists one fixed interface, yet every Open yields null with the permission flag and message given
// to the constructor. Open also notes the path, which OpenFailures then reports with the same flag
// and message.
class RefusingHidBackend : public HidBackend {
public:
    RefusingHidBackend(bool permissionDenied, std::string message)
        : m_permissionDenied(permissionDenied), m_message(std::move(message)) {}
    size_t CountInterfaces() override { return 1; }
    std::vector<HidInterfaceInfo> ListInterfaces() override {
        HidInterfaceInfo info;
        info.path = "/dev/hidraw7";
        info.vendorId = kDeviceVendorId;
        info.productId = kDeviceProductId;
        info.inputReportLength = info.outputReportLength = 65;
        return {info};
    }
    HidOpenResult Open(const std::string& path, HidAccess) override {
        std::lock_guard lock(m_mutex);
        // Any path is taken, listed or not, and a later one replaces it: after opening A and then
        // B, only B is reported.
        m_failed = path;
        return HidOpenResult{nullptr, m_permissionDenied, m_message};
    }
    std::vector<HidOpenFailure> OpenFailures() override {
        std::lock_guard lock(m_mutex);
        // Before the first Open there is no failure to report.
        if (m_failed.empty()) return {};
        return {HidOpenFailure{m_failed, m_permissionDenied, m_message}};
    }

private:
    const bool m_permissionDenied;
    const std::string m_message;
    // Guards m_failed alone; the other two fields are const and need no lock.
    std::mutex m_mutex;
    std::string m_failed;
};

}  // namespace orvelo::test
