// WebHID behind the HID backend. The browser's devices live on its main thread: the JavaScript
// half (hid_web.js) opens the granted ones there and lists each here with its report lengths;
// input reports arrive as events on the main thread and are queued here for the link's reading
// threads; an output report is sent from the main thread while its writer waits for the promise.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/hid/hid_backend.h"
#include "platform/web/browser_calls.h"
#include "platform/web/browser_devices.h"

extern "C" {
// hid_web.js, run on the main thread (called from elsewhere, they are posted there).
void orvelo_hid_web_refresh();
void orvelo_hid_web_send(int32_t device, int32_t call, uint8_t* report, int32_t length);
}

namespace orvelo {

namespace {

// The path of a WebHID device: its number in the page's list, which never repeats.
std::string device_path(int32_t device) {
    return "webhid:" + std::to_string(device);
}

struct ReadQueue {
    std::deque<std::vector<uint8_t>> reports;
    bool closed = false;
};

// Reports kept for a reader that does not keep up, as hidraw keeps them.
constexpr size_t kMaxBacklog = 4096;

class WebHidBackend;
WebHidBackend& web_backend();

class WebHidHandle : public HidHandle {
public:
    WebHidHandle(int32_t device, std::shared_ptr<ReadQueue> queue, std::mutex& mutex,
                 std::condition_variable& arrived)
        : m_device(device), m_queue(std::move(queue)), m_mutex(mutex), m_arrived(arrived) {}
    ~WebHidHandle() override { Close(); }

    size_t Read(uint8_t* buffer, size_t size) override {
        std::unique_lock lock(m_mutex);
        m_arrived.wait(lock, [&] { return m_queue->closed || !m_queue->reports.empty(); });
        if (m_queue->closed) return 0;
        const std::vector<uint8_t> report = std::move(m_queue->reports.front());
        m_queue->reports.pop_front();
        const size_t n = std::min(size, report.size());
        std::memcpy(buffer, report.data(), n);
        return n;
    }

    bool Write(const uint8_t* report, size_t length, std::chrono::milliseconds timeout) override {
        {
            std::lock_guard lock(m_mutex);
            if (m_queue->closed) return false;
        }
        if (length < 1) return false;
        // The main thread frees the copy once it has taken it, whenever that is.
        auto* copy = static_cast<uint8_t*>(std::malloc(length));
        if (copy == nullptr) return false;
        std::memcpy(copy, report, length);
        const int32_t call = web::begin_call();
        orvelo_hid_web_send(m_device, call, copy, static_cast<int32_t>(length));
        const std::optional<int32_t> sent = web::wait_call(call, timeout);
        return sent.has_value() && *sent != 0;
    }

    void Close() override {
        {
            std::lock_guard lock(m_mutex);
            m_queue->closed = true;
        }
        m_arrived.notify_all();
    }

    const std::shared_ptr<ReadQueue>& queue() const { return m_queue; }

private:
    const int32_t m_device;
    std::shared_ptr<ReadQueue> m_queue;
    std::mutex& m_mutex;
    std::condition_variable& m_arrived;
};

class WebHidBackend : public HidBackend {
public:
    size_t CountInterfaces() override {
        std::lock_guard lock(m_mutex);
        return std::min(m_devices.size(), kMaxHidInterfaces);
    }

    std::vector<HidInterfaceInfo> ListInterfaces() override {
        std::lock_guard lock(m_mutex);
        std::vector<HidInterfaceInfo> list;
        for (const auto& [number, device] : m_devices) {
            if (list.size() == kMaxHidInterfaces) break;
            list.push_back(device.info);
        }
        return list;
    }

    HidOpenResult Open(const std::string& path, HidAccess) override {
        HidOpenResult result;
        std::lock_guard lock(m_mutex);
        for (auto& [number, device] : m_devices) {
            if (device.info.path != path) continue;
            auto queue = std::make_shared<ReadQueue>();
            device.readers.push_back(queue);
            result.handle = std::make_shared<WebHidHandle>(number, queue, m_mutex, m_arrived);
            return result;
        }
        result.message = "the device is gone";
        return result;
    }

    std::vector<HidOpenFailure> OpenFailures() override { return {}; }

    // Main thread: the JavaScript half opened a device and lists it.
    void Add(int32_t number, uint16_t vendorId, uint16_t productId, uint16_t inputLength,
             uint16_t outputLength) {
        {
            std::lock_guard lock(m_mutex);
            Device& device = m_devices[number];
            device.info.path = device_path(number);
            device.info.vendorId = vendorId;
            device.info.productId = productId;
            device.info.inputReportLength = inputLength;
            device.info.outputReportLength = outputLength;
        }
        web::report_device_change(true);
    }

    // Main thread: the device was unplugged; every read on it ends.
    void Remove(int32_t number) {
        {
            std::lock_guard lock(m_mutex);
            auto found = m_devices.find(number);
            if (found == m_devices.end()) return;
            for (const auto& reader : found->second.readers)
                if (auto queue = reader.lock()) queue->closed = true;
            m_devices.erase(found);
        }
        m_arrived.notify_all();
        web::report_device_change(false);
    }

    // Main thread: an input report, identifier byte first, for every open handle.
    void Input(int32_t number, const uint8_t* report, size_t length) {
        {
            std::lock_guard lock(m_mutex);
            auto found = m_devices.find(number);
            if (found == m_devices.end()) return;
            auto& readers = found->second.readers;
            std::erase_if(readers, [](const auto& reader) {
                auto queue = reader.lock();
                return !queue || queue->closed;
            });
            for (const auto& reader : readers) {
                auto queue = reader.lock();
                if (queue->reports.size() == kMaxBacklog) queue->reports.pop_front();
                queue->reports.emplace_back(report, report + length);
            }
        }
        m_arrived.notify_all();
    }

private:
    struct Device {
        HidInterfaceInfo info;
        std::vector<std::weak_ptr<ReadQueue>> readers;
    };

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::map<int32_t, Device> m_devices;
};

WebHidBackend& web_backend() {
    static WebHidBackend* backend = new WebHidBackend;  // the main thread may call in at exit
    return *backend;
}

}  // namespace

HidBackend& system_hid_backend() {
    return web_backend();
}

namespace web {

void refresh_hid_devices() {
    orvelo_hid_web_refresh();
}

}  // namespace web

}  // namespace orvelo

extern "C" {

EMSCRIPTEN_KEEPALIVE void orvelo_hid_web_added(int32_t device, int32_t vendorId, int32_t productId,
                                               int32_t inputLength, int32_t outputLength) {
    orvelo::web_backend().Add(device, static_cast<uint16_t>(vendorId),
                              static_cast<uint16_t>(productId), static_cast<uint16_t>(inputLength),
                              static_cast<uint16_t>(outputLength));
}

EMSCRIPTEN_KEEPALIVE void orvelo_hid_web_removed(int32_t device) {
    orvelo::web_backend().Remove(device);
}

EMSCRIPTEN_KEEPALIVE void orvelo_hid_web_input(int32_t device, const uint8_t* report,
                                               int32_t length) {
    if (length > 0) orvelo::web_backend().Input(device, report, static_cast<size_t>(length));
}

}  // extern "C"
