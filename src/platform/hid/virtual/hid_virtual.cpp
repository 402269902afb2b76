// The virtual bus seen through the backend interface, so that the HID link cannot tell it
// from hardware.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/hid/hid_backend.h"
#include "platform/hid/virtual/virtual_hid_bus.h"

namespace orvelo {

namespace {

// One open read or write handle on a virtual device. It shares ownership of the device, so calls
// after an unplug still reach a live object and simply fail.
class VirtualHidHandle : public HidHandle {
public:
    // The generation is read through m_device, since the parameter has already been moved from;
    // this relies on m_device being declared first.
    VirtualHidHandle(std::shared_ptr<VirtualHidDevice> device,
                     std::shared_ptr<VirtualHidDevice::ReadQueue> queue)
        : m_device(std::move(device)),
          m_queue(std::move(queue)),
          m_generation(m_device->Generation()) {}
    ~VirtualHidHandle() override { Close(); }

    size_t Read(uint8_t* buffer, size_t size) override {
        if (!m_queue || m_closed.load()) return 0;
        std::vector<uint8_t> report = m_device->TakeReport(m_queue);
        if (report.empty()) return 0;
        // A report longer than the buffer is cut and its tail is lost: of 65 bytes read into a
        // buffer of 64, the last one is dropped.
        const size_t n = std::min(size, report.size());
        std::memcpy(buffer, report.data(), n);
        return n;
    }

    bool Write(const uint8_t* report, size_t length, std::chrono::milliseconds timeout) override {
        // m_closed goes by reference, so a Close from another thread ends a write that is waiting
        // out a stall.
        return m_device->DeliverOutput(report, length, timeout, m_closed, m_generation);
    }

    void Close() override {
        // Only the first call does the work, as the destructor closes again after an explicit
        // Close.
        if (m_closed.exchange(true)) return;
        if (m_queue) m_device->CloseReader(m_queue);
        // The flag is set before WakeAll takes the device's mutex. A stalled writer therefore
        // either sees the flag when it checks or is already waiting when the notification comes. A
        // write handle has no queue to close and depends on this call.
        m_device->WakeAll();
    }

private:
    std::shared_ptr<VirtualHidDevice> m_device;
    std::shared_ptr<VirtualHidDevice::ReadQueue> m_queue;  // null for a write handle
    const uint64_t m_generation;
    std::atomic<bool> m_closed{false};
};

HidInterfaceInfo describe(const VirtualHidDevice& device) {
    const VirtualHidDeviceInfo& v = device.info();
    HidInterfaceInfo info;
    info.path = device.path();
    info.vendorId = v.vendorId;
    info.productId = v.productId;
    info.serialNumber = v.serialNumber;
    info.manufacturer = v.manufacturer;
    info.product = v.product;
    info.inputReportLength = v.inputReportLength;
    info.outputReportLength = v.outputReportLength;
    return info;
}

class VirtualHidBackend : public HidBackend {
public:
    size_t CountInterfaces() override {
        return std::min(VirtualHidBus::instance().Devices().size(), kMaxHidInterfaces);
    }

    std::vector<HidInterfaceInfo> ListInterfaces() override {
        std::vector<HidInterfaceInfo> list;
        // Devices returns a copy of the list, so the bus is not locked during the loop and the
        // devices stay alive through it.
        for (const auto& device : VirtualHidBus::instance().Devices()) {
            if (list.size() == kMaxHidInterfaces) break;
            list.push_back(describe(*device));
        }
        return list;
    }

    HidOpenResult Open(const std::string& path, HidAccess access) override {
        HidOpenResult result;
        auto device = VirtualHidBus::instance().Find(path);
        std::shared_ptr<VirtualHidDevice::ReadQueue> queue;
        if (device && access == HidAccess::Read) queue = device->OpenReader();
        // A device unplugged between Find and OpenReader gives a null queue, which is reported
        // just like an unknown path.
        if (!device || (access == HidAccess::Read && !queue)) {
            result.message = std::strerror(ENODEV);
            return result;
        }
        result.handle = std::make_shared<VirtualHidHandle>(std::move(device), std::move(queue));
        return result;
    }

    std::vector<HidOpenFailure> OpenFailures() override { return {}; }
};

}  // namespace

HidBackend& virtual_hid_backend() {
    static VirtualHidBackend backend;
    return backend;
}

}  // namespace orvelo
