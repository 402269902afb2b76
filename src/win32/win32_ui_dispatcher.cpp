/*
 * Runs functions handed over by other threads on the window's thread. Invoke submits them to
 * m_jobs, which calls Announce to post a wake-up; WindowProc then runs them through
 * ProcessPending, on that message or on the timer. Destroy it on the thread that built it, since
 * DestroyWindow works only there.
 */
#include "win32/win32_ui_dispatcher.h"

namespace orvelo::win32 {

namespace {

constexpr UINT kWakeMessage = WM_APP + 1;
constexpr wchar_t kClassName[] = L"orvelo.UiDispatcher";
// Looks at the queue now and then in case a wake-up could not be posted (a full queue).
constexpr UINT kSafetyTimerMs = 50;

}  // namespace

Win32UiDispatcher::Win32UiDispatcher()
    : m_uiThread(std::this_thread::get_id()),
      m_uiThreadId(GetCurrentThreadId()),
      m_jobs([this] { Announce(); }) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Win32UiDispatcher::WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);  // fails harmlessly when a dispatcher registered it before
    m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                               nullptr);
    if (m_window != nullptr) {
        // Messages sent during CreateWindowExW arrive before this pointer is set; WindowProc finds
        // null and leaves them to DefWindowProcW.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetTimer(m_window, 1, kSafetyTimerMs, nullptr);
    }
    set_ui_dispatcher(this);
}

Win32UiDispatcher::~Win32UiDispatcher() {
    // Waiting senders are released first, while the window and the queue still exist.
    Shutdown();
    if (ui_dispatcher() == this) set_ui_dispatcher(nullptr);
    if (m_window != nullptr) {
        // DestroyWindow sends further messages to WindowProc, which must no longer find this
        // object.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

bool Win32UiDispatcher::IsUiThread() const {
    return std::this_thread::get_id() == m_uiThread;
}

bool Win32UiDispatcher::Invoke(const std::function<void()>& fn) {
    // Queueing from the UI thread would make it wait for itself.
    if (IsUiThread()) {
        fn();
        return true;
    }
    return m_jobs.Submit(fn);
}

void Win32UiDispatcher::Announce() {
    // Runs under the queue's lock: posting never blocks.
    if (m_window == nullptr || m_wakePosted.exchange(true)) return;
    // After a failed post the flag must not stay set, or later records would post no wake-up.
    if (!PostMessageW(m_window, kWakeMessage, 0, 0)) m_wakePosted = false;
}

void Win32UiDispatcher::ProcessPending() {
    // Cleared before the queue is served, so a record that arrives meanwhile posts a new wake-up
    // instead of relying on this one.
    m_wakePosted = false;
    m_jobs.ProcessPending();
}

bool Win32UiDispatcher::WaitPumping(const std::function<bool()>& pred,
                                    std::chrono::milliseconds timeout) {
    if (IsUiThread()) return m_jobs.ServeUntil(pred, timeout);
    return poll_until(pred, timeout);
}

void Win32UiDispatcher::Shutdown() {
    m_jobs.Shutdown();
}

LRESULT CALLBACK Win32UiDispatcher::WindowProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    auto* self = reinterpret_cast<Win32UiDispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && (message == kWakeMessage || message == WM_TIMER)) {
        self->ProcessPending();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace orvelo::win32
