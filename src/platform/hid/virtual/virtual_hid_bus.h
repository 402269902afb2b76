// The in-process HID bus: tests and the simulated device plug virtual devices into it, and
// after use_virtual_hid_backend() the HID link finds them exactly as it finds hardware.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvelo {

struct VirtualHidDeviceInfo {
    uint16_t vendorId = 0x1EA7, productId = 0x005A;
    std::string serialNumber;  // as the device reports it (may be empty)
    std::string manufacturer, product;
    uint16_t inputReportLength = 65;  // counted with the report identifier byte
    uint16_t outputReportLength = 65;
};

// One device on the bus, shared_ptr-owned. Thread-safe.
class VirtualHidDevice {
public:
    // Called with each output report the host writes: the full report, byte 0 = report
    // identifier (0), then the data bytes (64 for this device). Runs on the writer's thread
    // with no bus lock held; it may sleep to model bus timing and may call SendInputReport.
    using OutputHandler = std::function<void(const uint8_t* report, size_t length)>;

    VirtualHidDevice(VirtualHidDeviceInfo info, std::string path);

    void SetOutputHandler(OutputHandler handler);
    // Queues one input report for the host's readers: the full report with its identifier
    // byte (65 bytes). Every open read handle gets its own copy, as with hidraw; while none
    // is open, reports wait for the next one. A queue keeps the newest kMaxBacklog reports.
    // False when unplugged.
    bool SendInputReport(const uint8_t* report, size_t length);
    // While set, host writes never complete: the writer waits out its time-out and the
    // report is lost, as with a device that stopped taking reports.
    void SetOutputStalled(bool stalled);
    // Every handle open now fails (pending reads end), while the device stays plugged and
    // opens again: what the host sees after a suspend and resume.
    void DropHandles();

    const VirtualHidDeviceInfo& info() const { return m_info; }
    const std::string& path() const { return m_path; }
    bool IsPlugged() const;

    static constexpr size_t kMaxBacklog = 4096;

    // Host side, used by the virtual backend's handles.
    struct ReadQueue {
        std::deque<std::vector<uint8_t>> reports;
        bool closed = false;
    };
    std::shared_ptr<ReadQueue> OpenReader();
    void CloseReader(const std::shared_ptr<ReadQueue>& queue);
    // Waits for a report on `queue`; empty when the queue was closed or the device unplugged.
    std::vector<uint8_t> TakeReport(const std::shared_ptr<ReadQueue>& queue);
    // Hands a host write to the output handler; false when the handle was closed, the device
    // is gone, the length is not the output report length or the write stalled past `timeout`.
    bool DeliverOutput(const uint8_t* report, size_t length, std::chrono::milliseconds timeout,
                       const std::atomic<bool>& handleClosed, uint64_t generation);
    // Changes with every DropHandles; a handle opened in another generation is dead.
    uint64_t Generation() const;
    // Wakes every waiter of the device (a handle was closed).
    void WakeAll();
    void MarkUnplugged();

private:
    const VirtualHidDeviceInfo m_info;
    const std::string m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::shared_ptr<OutputHandler> m_handler;
    std::vector<std::shared_ptr<ReadQueue>> m_readers;
    std::deque<std::vector<uint8_t>> m_backlog;
    bool m_plugged = true;
    bool m_stalled = false;
    uint64_t m_generation = 0;
};

// Process-wide, thread-safe.
class VirtualHidBus {
public:
    static VirtualHidBus& instance();

    std::shared_ptr<VirtualHidDevice> Plug(const VirtualHidDeviceInfo& info);
    // Pending reads of the device end, its handles fail from then on.
    void Unplug(const std::shared_ptr<VirtualHidDevice>& device);
    void UnplugAll();

    // The plugged devices in the order they were plugged.
    std::vector<std::shared_ptr<VirtualHidDevice>> Devices() const;
    std::shared_ptr<VirtualHidDevice> Find(const std::string& path) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<VirtualHidDevice>> m_devices;
    uint64_t m_nextId = 0;
};

}  // namespace orvelo
