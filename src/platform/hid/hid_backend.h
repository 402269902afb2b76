// What the HID link needs from the system: the present HID interfaces with their identifiers,
// serial number and report lengths, handles that read and write whole reports, and a read
// that closing the handle ends. One backend serves the process: the system's (hidraw on
// Linux) by default, the in-process virtual bus for tests and the simulated device.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvelo {

// Enumeration stops here even if the system lists more.
constexpr size_t kMaxHidInterfaces = 200;

struct HidInterfaceInfo {
    std::string path;  // what Open takes, e.g. /dev/hidraw3
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string serialNumber;  // UTF-8, empty when the device has none
    std::string manufacturer;
    std::string product;
    // Longest input and output report, counted with the report identifier byte (a device
    // without numbered reports and 64 data bytes gives 65); 0 when it has none.
    uint16_t inputReportLength = 0;
    uint16_t outputReportLength = 0;
};

enum class HidAccess { Write, Read };

// One open interface. Read, Write and Close may be called from different threads at once.
class HidHandle {
public:
    virtual ~HidHandle() = default;
    // Waits for the next input report and copies it, report identifier byte first (0 for a
    // device without numbered reports). Returns its length; 0 when the read failed: the
    // device is gone or the handle was closed.
    virtual size_t Read(uint8_t* buffer, size_t size) = 0;
    // Writes one output report, report identifier byte first. False when it failed or did
    // not complete within `timeout`; such a report counts as lost.
    virtual bool Write(const uint8_t* report, size_t length, std::chrono::milliseconds timeout) = 0;
    // Ends a pending Read; every later Read and Write fails. Safe to call more than once.
    virtual void Close() = 0;
};

struct HidOpenResult {
    std::shared_ptr<HidHandle> handle;  // null when the open failed
    bool permissionDenied = false;      // the user may not open it (a fix can be offered)
    std::string message;                // the failure in words
};

// A present interface that could not be opened, and why (typically no permission).
struct HidOpenFailure {
    std::string path;
    bool permissionDenied = false;
    std::string message;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // Number of present HID interfaces, at most kMaxHidInterfaces.
    virtual size_t CountInterfaces() = 0;
    // The present interfaces in the system's order, at most kMaxHidInterfaces.
    virtual std::vector<HidInterfaceInfo> ListInterfaces() = 0;
    virtual HidOpenResult Open(const std::string& path, HidAccess access) = 0;
    // Interfaces that are still present and whose last open failed.
    virtual std::vector<HidOpenFailure> OpenFailures() = 0;
};

// The process's backend: the system's unless another one was chosen.
HidBackend& hid_backend();
// Chooses the backend for every later call; null goes back to the system's.
void set_hid_backend(HidBackend* backend);

HidBackend& system_hid_backend();
HidBackend& virtual_hid_backend();
inline void use_virtual_hid_backend() {
    set_hid_backend(&virtual_hid_backend());
}
inline void use_system_hid_backend() {
    set_hid_backend(nullptr);
}

}  // namespace orvelo
