// Device arrival in the browser: the HID and serial backends report each device or port that
// arrives or leaves (the browser's connect and disconnect events, a grant made in a click) on
// the main thread, which must not wait; each watcher queues the change for its own thread or
// for Drain.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/devices/device_arrival.h"
#include "platform/web/browser_devices.h"

namespace orvelo {

namespace {

struct ChangeQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<DeviceChange> changes;
    bool stopping = false;
};

struct Watchers {
    std::mutex mutex;
    std::vector<ChangeQueue*> all;
};

Watchers& watchers() {
    static Watchers* list = new Watchers;  // the main thread may report at exit
    return *list;
}

}  // namespace

struct DeviceArrivalWatcher::Monitor : ChangeQueue {
    std::thread thread;
};

DeviceArrivalWatcher::DeviceArrivalWatcher() : m_monitor(std::make_unique<Monitor>()) {
    Watchers& w = watchers();
    std::lock_guard lock(w.mutex);
    w.all.push_back(static_cast<ChangeQueue*>(m_monitor.get()));
}

DeviceArrivalWatcher::~DeviceArrivalWatcher() {
    Stop();
    Watchers& w = watchers();
    std::lock_guard lock(w.mutex);
    std::erase(w.all, static_cast<ChangeQueue*>(m_monitor.get()));
}

int DeviceArrivalWatcher::Drain(const std::function<void(DeviceChange)>& onChange) {
    std::deque<DeviceChange> taken;
    {
        std::lock_guard lock(m_monitor->mutex);
        taken.swap(m_monitor->changes);
    }
    for (DeviceChange change : taken) onChange(change);
    return static_cast<int>(taken.size());
}

bool DeviceArrivalWatcher::Start(std::function<void(DeviceChange)> onChange) {
    Monitor& m = *m_monitor;
    if (m.thread.joinable()) return true;
    m.stopping = false;
    m.thread = std::thread([this, &m, onChange = std::move(onChange)] {
        std::unique_lock lock(m.mutex);
        while (true) {
            m.changed.wait(lock, [&] { return m.stopping || !m.changes.empty(); });
            if (m.stopping) return;
            lock.unlock();
            Drain(onChange);
            lock.lock();
        }
    });
    return true;
}

void DeviceArrivalWatcher::Stop() {
    Monitor& m = *m_monitor;
    if (!m.thread.joinable()) return;
    {
        std::lock_guard lock(m.mutex);
        m.stopping = true;
    }
    m.changed.notify_all();
    m.thread.join();
}

namespace web {

void report_device_change(bool arrival) {
    Watchers& w = watchers();
    std::lock_guard lock(w.mutex);
    for (ChangeQueue* m : w.all) {
        {
            std::lock_guard own(m->mutex);
            m->changes.push_back(arrival ? DeviceChange::Arrival : DeviceChange::Removal);
        }
        m->changed.notify_all();
    }
}

}  // namespace web

}  // namespace orvelo

extern "C" EMSCRIPTEN_KEEPALIVE void orvelo_web_device_change(int32_t arrival) {
    orvelo::web::report_device_change(arrival != 0);
}
