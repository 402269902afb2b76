/*
 * Keeps the process's one dispatcher pointer and the waits built on it. wait_pumping goes through
 * the installed dispatcher, or polls when there is none; UiLoop in turn serves its job queue when
 * the waiter is the UI thread and polls on other threads.
 */
#include "platform/ui_loop.h"

#include <atomic>

namespace orvelo {

namespace {
std::atomic<UiDispatcher*> g_dispatcher{nullptr};
}  // namespace

UiDispatcher* ui_dispatcher() {
    return g_dispatcher.load();
}
void set_ui_dispatcher(UiDispatcher* dispatcher) {
    g_dispatcher.store(dispatcher);
}

bool wait_pumping(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    if (UiDispatcher* ui = ui_dispatcher()) return ui->WaitPumping(pred, timeout);
    return poll_until(pred, timeout);
}

bool poll_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        // Asked once more, since pred may have come true just after the check above; it can
        // therefore run twice even with a zero timeout.
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

UiLoop::UiLoop() : m_uiThread(std::this_thread::get_id()) {
    set_ui_dispatcher(this);
}

UiLoop::~UiLoop() {
    Shutdown();
    UiDispatcher* self = this;
    // Clears the pointer only while it still names this loop, so a dispatcher installed later
    // stays in place.
    g_dispatcher.compare_exchange_strong(self, nullptr);
}

bool UiLoop::IsUiThread() const {
    return std::this_thread::get_id() == m_uiThread;
}

bool UiLoop::Invoke(const std::function<void()>& fn) {
    if (IsUiThread()) {
        // Run directly: a job queued from here would wait for the very thread that is waiting.
        fn();
        return true;
    }
    return m_jobs.Submit(fn);
}

void UiLoop::ProcessPending() {
    m_jobs.ProcessPending();
}

bool UiLoop::RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    return m_jobs.ServeUntil(pred, timeout);
}

bool UiLoop::WaitPumping(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    if (IsUiThread()) return RunUntil(pred, timeout);
    return poll_until(pred, timeout);
}

void UiLoop::Wake() {
    m_jobs.Wake();
}

void UiLoop::Shutdown() {
    m_jobs.Shutdown();
}

}  // namespace orvelo
