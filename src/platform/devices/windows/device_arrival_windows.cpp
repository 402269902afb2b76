// Device arrival on Windows: a message-only window on a thread of the watcher's own registers
// for the device-interface broadcasts of USB devices and of serial ports, and turns every
// WM_DEVICECHANGE arrival or removal into a change. Until Start gives a callback, changes wait
// in a queue that Drain takes.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/devices/device_arrival.h"
#include "platform/devices/windows/device_arrival_window.h"
#include "platform/windows/win_text.h"

// After windows.h.
#include <dbt.h>

namespace orvelo {

namespace {

// USB devices, and serial ports (GUID_DEVINTERFACE_COMPORT): a USB adapter's port appears a
// moment after the USB device.
constexpr GUID kUsbDeviceInterface = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
constexpr GUID kComPortInterface = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
constexpr UINT kDeliverPending = WM_APP + 1;

HDEVNOTIFY register_for(HWND window, const GUID& interfaceClass) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = interfaceClass;
    return RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

// Whether a broadcast is news for the port list, as the udev watcher's subsystems are: a USB
// device, or a serial port (its interface, or the port broadcast that names it). Other
// interface classes and device types are passed over, and so is a record too short for what
// its header claims to be.
bool is_watched_broadcast(LPARAM data) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (header == nullptr || header->dbch_size < sizeof(DEV_BROADCAST_HDR)) return false;
    switch (header->dbch_devicetype) {
        case DBT_DEVTYP_DEVICEINTERFACE: {
            if (header->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name))
                return false;
            const GUID& interfaceClass =
                reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data)->dbcc_classguid;
            return IsEqualGUID(interfaceClass, kUsbDeviceInterface) ||
                   IsEqualGUID(interfaceClass, kComPortInterface);
        }
        case DBT_DEVTYP_PORT:
            return true;
        default:
            return false;
    }
}

}  // namespace

struct DeviceArrivalWatcher::Monitor {
    std::thread thread;
    HWND window = nullptr;
    HDEVNOTIFY usbNotification = nullptr;
    HDEVNOTIFY portNotification = nullptr;

    std::mutex mutex;
    std::deque<DeviceChange> pending;
    std::function<void(DeviceChange)> onChange;
    bool stopped = false;

    // The window's thread: creates the window, registers, then serves messages until the
    // window is destroyed. `ready` is told the outcome of the registration.
    void Run(std::string& error, std::mutex& readyMutex, std::condition_variable& ready,
             bool& done);
    void Deliver(DeviceChange change);
    void DeliverPending();
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

void DeviceArrivalWatcher::Monitor::Run(std::string& error, std::mutex& readyMutex,
                                        std::condition_variable& ready, bool& done) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Monitor::WindowProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kDeviceArrivalWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when a second watcher registered it
    window = CreateWindowExW(0, kDeviceArrivalWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                             nullptr, module, nullptr);
    std::string failure;
    if (window == nullptr) {
        failure = win::error_text(GetLastError());
    } else {
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        usbNotification = register_for(window, kUsbDeviceInterface);
        if (usbNotification == nullptr) {
            failure = win::error_text(GetLastError());
            DestroyWindow(window);
            window = nullptr;
        } else {
            portNotification = register_for(window, kComPortInterface);
        }
    }
    {
        std::lock_guard lock(readyMutex);
        error = failure;
        done = true;
    }
    ready.notify_one();
    if (window == nullptr) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void DeviceArrivalWatcher::Monitor::Deliver(DeviceChange change) {
    std::function<void(DeviceChange)> callback;
    {
        std::lock_guard lock(mutex);
        if (!onChange) {
            pending.push_back(change);
            return;
        }
        callback = onChange;
    }
    // Outside the lock: the callback may wait for the UI thread.
    callback(change);
}

void DeviceArrivalWatcher::Monitor::DeliverPending() {
    std::deque<DeviceChange> waiting;
    std::function<void(DeviceChange)> callback;
    {
        std::lock_guard lock(mutex);
        if (!onChange) return;
        waiting.swap(pending);
        callback = onChange;
    }
    for (DeviceChange change : waiting) callback(change);
}

LRESULT CALLBACK DeviceArrivalWatcher::Monitor::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                           LPARAM lParam) {
    auto* self = reinterpret_cast<Monitor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_DEVICECHANGE:
            // Every other event (queries, node changes) is no arrival or removal; the answer is
            // TRUE to all, so that no removal is ever vetoed.
            if (self != nullptr && wParam == DBT_DEVICEARRIVAL && is_watched_broadcast(lParam))
                self->Deliver(DeviceChange::Arrival);
            if (self != nullptr && wParam == DBT_DEVICEREMOVECOMPLETE &&
                is_watched_broadcast(lParam))
                self->Deliver(DeviceChange::Removal);
            return TRUE;
        case kDeliverPending:
            if (self != nullptr) self->DeliverPending();
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            if (self != nullptr) {
                if (self->portNotification != nullptr)
                    UnregisterDeviceNotification(self->portNotification);
                UnregisterDeviceNotification(self->usbNotification);
            }
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

DeviceArrivalWatcher::DeviceArrivalWatcher() {
    auto m = std::make_unique<Monitor>();
    std::mutex readyMutex;
    std::condition_variable ready;
    bool done = false;
    std::string error;
    m->thread =
        std::thread([&, monitor = m.get()] { monitor->Run(error, readyMutex, ready, done); });
    {
        std::unique_lock lock(readyMutex);
        ready.wait(lock, [&] { return done; });
    }
    if (!error.empty()) {
        m->thread.join();
        m_error = error;
        return;
    }
    m_monitor = std::move(m);
}

DeviceArrivalWatcher::~DeviceArrivalWatcher() {
    Stop();
    if (m_monitor && m_monitor->thread.joinable()) {
        PostMessageW(m_monitor->window, WM_CLOSE, 0, 0);
        m_monitor->thread.join();
    }
}

int DeviceArrivalWatcher::Drain(const std::function<void(DeviceChange)>& onChange) {
    if (!m_monitor) return 0;
    std::deque<DeviceChange> waiting;
    {
        std::lock_guard lock(m_monitor->mutex);
        waiting.swap(m_monitor->pending);
    }
    for (DeviceChange change : waiting) onChange(change);
    return static_cast<int>(waiting.size());
}

bool DeviceArrivalWatcher::Start(std::function<void(DeviceChange)> onChange) {
    if (!m_monitor || !onChange) return false;
    {
        std::lock_guard lock(m_monitor->mutex);
        if (m_monitor->onChange || m_monitor->stopped) return false;
        m_monitor->onChange = std::move(onChange);
    }
    // Changes that came before Start are delivered on the window's thread, as later ones are.
    PostMessageW(m_monitor->window, kDeliverPending, 0, 0);
    return true;
}

void DeviceArrivalWatcher::Stop() {
    if (!m_monitor || !m_monitor->thread.joinable()) return;
    {
        std::lock_guard lock(m_monitor->mutex);
        if (!m_monitor->onChange) return;
        m_monitor->stopped = true;
    }
    // The window and its thread go: after Stop no callback runs.
    PostMessageW(m_monitor->window, WM_CLOSE, 0, 0);
    m_monitor->thread.join();
}

}  // namespace orvelo
