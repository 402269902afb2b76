/*
 * Carries reports between simulated devices and the handles opened on them. Input goes from
 * SendInputReport into a queue for each reader, or into the backlog while there is none, and
 * TakeReport waits on that queue. Output goes through DeliverOutput to the device's handler on the
 * caller's thread. Each device has one mutex and one condition variable for all its waiters, so
 * every change that can end a wait notifies them all. The bus has a mutex of its own, which it
 * releases before marking a device unplugged.
 */
#include "platform/hid/virtual/virtual_hid_bus.h"

#include <algorithm>

namespace orvelo {

VirtualHidDevice::VirtualHidDevice(VirtualHidDeviceInfo info, std::string path)
    : m_info(std::move(info)), m_path(std::move(path)) {}

void VirtualHidDevice::SetOutputHandler(OutputHandler handler) {
    // Shared ownership lets DeliverOutput go on running the old handler while another thread
    // replaces it.
    auto shared = handler ? std::make_shared<OutputHandler>(std::move(handler)) : nullptr;
    std::lock_guard lock(m_mutex);
    m_handler = std::move(shared);
}

bool VirtualHidDevice::SendInputReport(const uint8_t* report, size_t length) {
    std::vector<uint8_t> copy(report, report + length);
    {
        std::lock_guard lock(m_mutex);
        if (!m_plugged) return false;
        if (m_readers.empty()) {
            // The oldest report makes room: with 4096 waiting, the next one pushes out the first.
            if (m_backlog.size() >= kMaxBacklog) m_backlog.pop_front();
            m_backlog.push_back(std::move(copy));
        } else {
            for (auto& queue : m_readers) {
                if (queue->reports.size() >= kMaxBacklog) queue->reports.pop_front();
                queue->reports.push_back(copy);
            }
        }
    }
    // With the lock released: a reader woken while it is held would only wait for it again.
    m_cond.notify_all();
    return true;
}

void VirtualHidDevice::SetOutputStalled(bool stalled) {
    std::lock_guard lock(m_mutex);
    m_stalled = stalled;
    m_cond.notify_all();
}

bool VirtualHidDevice::IsPlugged() const {
    std::lock_guard lock(m_mutex);
    return m_plugged;
}

std::shared_ptr<VirtualHidDevice::ReadQueue> VirtualHidDevice::OpenReader() {
    auto queue = std::make_shared<ReadQueue>();
    std::lock_guard lock(m_mutex);
    if (!m_plugged) return nullptr;
    // The first reader takes the whole backlog. A second one opened beside it starts empty,
    // because reports bypass the backlog while a reader exists.
    queue->reports.swap(m_backlog);
    m_readers.push_back(queue);
    return queue;
}

void VirtualHidDevice::CloseReader(const std::shared_ptr<ReadQueue>& queue) {
    std::lock_guard lock(m_mutex);
    queue->closed = true;
    std::erase(m_readers, queue);
    m_cond.notify_all();
}

std::vector<uint8_t> VirtualHidDevice::TakeReport(const std::shared_ptr<ReadQueue>& queue) {
    std::unique_lock lock(m_mutex);
    m_cond.wait(lock, [&] { return queue->closed || !m_plugged || !queue->reports.empty(); });
    // Closing or unplugging wins over waiting reports, so whatever is still queued is not
    // delivered.
    if (queue->closed || !m_plugged) return {};
    std::vector<uint8_t> report = std::move(queue->reports.front());
    queue->reports.pop_front();
    return report;
}

bool VirtualHidDevice::DeliverOutput(const uint8_t* report, size_t length,
                                     std::chrono::milliseconds timeout,
                                     const std::atomic<bool>& handleClosed, uint64_t generation) {
    std::shared_ptr<OutputHandler> handler;
    {
        std::unique_lock lock(m_mutex);
        // Evaluated with the mutex held, both for the first check and at each wake-up of the
        // stalled wait.
        auto ended = [&] {
            return handleClosed.load() || !m_plugged || generation != m_generation;
        };
        if (ended() || length != m_info.outputReportLength) return false;
        if (m_stalled) {
            // The report never completes: wait out the time-out (or the handle's end).
            m_cond.wait_for(lock, timeout, ended);
            return false;
        }
        // Only the pointer is taken under the lock. The handler runs after its release because it
        // may call SendInputReport, which locks the same mutex.
        handler = m_handler;
    }
    if (handler) (*handler)(report, length);
    return true;
}

void VirtualHidDevice::DropHandles() {
    std::lock_guard lock(m_mutex);
    // Write handles have no queue to mark closed; the changed number is what makes their next
    // write fail.
    ++m_generation;
    for (auto& queue : m_readers) queue->closed = true;
    m_readers.clear();
    m_cond.notify_all();
}

uint64_t VirtualHidDevice::Generation() const {
    std::lock_guard lock(m_mutex);
    return m_generation;
}

void VirtualHidDevice::WakeAll() {
    std::lock_guard lock(m_mutex);
    m_cond.notify_all();
}

void VirtualHidDevice::MarkUnplugged() {
    std::lock_guard lock(m_mutex);
    m_plugged = false;
    // The queues need no closed mark here, since a waiting TakeReport also ends on m_plugged,
    // which is never set back to true.
    m_readers.clear();
    m_backlog.clear();
    m_cond.notify_all();
}

VirtualHidBus& VirtualHidBus::instance() {
    static VirtualHidBus bus;
    return bus;
}

std::shared_ptr<VirtualHidDevice> VirtualHidBus::Plug(const VirtualHidDeviceInfo& info) {
    std::lock_guard lock(m_mutex);
    // Numbers are not reused, so a device plugged in again gets a new path: virtual-hid:0 first,
    // then virtual-hid:1.
    auto device =
        std::make_shared<VirtualHidDevice>(info, "virtual-hid:" + std::to_string(m_nextId++));
    m_devices.push_back(device);
    return device;
}

void VirtualHidBus::Unplug(const std::shared_ptr<VirtualHidDevice>& device) {
    if (!device) return;
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_devices, device);
    }
    device->MarkUnplugged();
}

void VirtualHidBus::UnplugAll() {
    std::vector<std::shared_ptr<VirtualHidDevice>> devices;
    {
        std::lock_guard lock(m_mutex);
        // Emptying the list in one step hides the devices from Find before any is marked.
        devices.swap(m_devices);
    }
    for (auto& device : devices) device->MarkUnplugged();
}

std::vector<std::shared_ptr<VirtualHidDevice>> VirtualHidBus::Devices() const {
    std::lock_guard lock(m_mutex);
    return m_devices;
}

std::shared_ptr<VirtualHidDevice> VirtualHidBus::Find(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_devices) {
        if (device->path() == path) return device;
    }
    return nullptr;
}

}  // namespace orvelo
