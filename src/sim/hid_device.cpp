// The simulated device on the in-process virtual HID bus. Output reports arrive on the host
// writer's thread; the device answers from there with input reports of 65 bytes (identifier
// 0, frame bytes, zero padding), so it needs no thread of its own.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/hid/virtual/virtual_hid_bus.h"
#include "sim/simulated_device.h"
#include "sim/usb_pipe.h"

namespace orvelo::sim {
namespace {

constexpr size_t kReportData = 64;
constexpr uint16_t kReportLength = kReportData + 1;

class HidDevice;

// What the bus's handler reaches the device through. The device detaches itself under the
// lock before it goes away, so a handler running on a writer's thread finishes first.
struct Gate {
    std::mutex mutex;
    HidDevice* device = nullptr;
};

class HidDevice final : public SimulatedDevice {
public:
    explicit HidDevice(const SimOptions& options)
        : m_timing(options.usbTiming),
          m_gate(std::make_shared<Gate>()),
          m_out(std::chrono::steady_clock::now()),
          m_in(std::chrono::steady_clock::now()) {
        VirtualHidDeviceInfo info;
        info.serialNumber = options.serialNumber;
        info.manufacturer = "orvelo";
        info.product = "simulated picture device";
        info.inputReportLength = kReportLength;
        info.outputReportLength = kReportLength;
        m_gate->device = this;
        m_hid = VirtualHidBus::instance().Plug(info);
        m_hid->SetOutputHandler([gate = m_gate](const uint8_t* report, size_t length) {
            std::lock_guard lock(gate->mutex);
            if (gate->device) gate->device->OnOutputReport(report, length);
        });
    }

    ~HidDevice() override {
        m_hid->SetOutputHandler(nullptr);
        {
            std::lock_guard lock(m_gate->mutex);
            m_gate->device = nullptr;
        }
        VirtualHidBus::instance().Unplug(m_hid);
    }

    bool IsPlugged() const override { return m_hid->IsPlugged(); }
    void Unplug() override { VirtualHidBus::instance().Unplug(m_hid); }

private:
    // Runs under the gate's lock, one report at a time.
    void OnOutputReport(const uint8_t* report, size_t length) {
        if (length < 1) return;
        if (m_timing) m_out.Transfer();
        Output out = Feed(report + 1, length - 1);
        for (const auto& reply : out.replies) SendReply(reply);
        if (out.unplug) Unplug();
    }

    void SendReply(const std::vector<uint8_t>& bytes) {
        for (size_t offset = 0; offset < bytes.size(); offset += kReportData) {
            uint8_t report[kReportLength] = {};
            const size_t n = std::min(kReportData, bytes.size() - offset);
            std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(offset), n, report + 1);
            if (m_timing) m_in.Transfer();
            if (!m_hid->SendInputReport(report, sizeof report)) return;
        }
    }

    const bool m_timing;
    std::shared_ptr<Gate> m_gate;
    std::shared_ptr<VirtualHidDevice> m_hid;
    UsbPipe m_out, m_in;  // used under the gate's lock
};

}  // namespace

std::unique_ptr<SimulatedDevice> attach_simulated_device(const SimOptions& options) {
    return std::make_unique<HidDevice>(options);
}

}  // namespace orvelo::sim
