// Device arrival on Windows: a message-only window on a thread of the watcher's own registers
// for the device-interface broadcasts of USB devices and of serial ports, and turns every
// WM_DEVICECHANGE arrival or removal into a change. Until Start gives a callback, changes wait
// in a queue that Drain takes.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/devices/device_arrival.h"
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
const wchar_t kWindowClass[] = L"orvelo device arrival";

HDEVNOTIFY register_for(HWND window, const GUID& interfaceClass) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = interfaceClass;
    return RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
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
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when a second watcher registered it
    window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module,
                             nullptr);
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
            if (self != nullptr && wParam == DBT_DEVICEARRIVAL)
                self->Deliver(DeviceChange::Arrival);
            if (self != nullptr && wParam == DBT_DEVICEREMOVECOMPLETE)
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
