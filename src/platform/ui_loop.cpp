#include "platform/ui_loop.h"

#include <atomic>

namespace orvelo {

namespace {
std::atomic<UiDispatcher*> g_dispatcher{nullptr};
// Short enough that a predicate changed by another thread without a Wake is seen promptly.
constexpr auto kPollSlice = std::chrono::milliseconds(2);
}  // namespace

UiDispatcher* ui_dispatcher() { return g_dispatcher.load(); }
void set_ui_dispatcher(UiDispatcher* dispatcher) { g_dispatcher.store(dispatcher); }

bool wait_pumping(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    if (UiDispatcher* ui = ui_dispatcher()) return ui->WaitPumping(pred, timeout);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

UiLoop::UiLoop() : m_uiThread(std::this_thread::get_id()) { set_ui_dispatcher(this); }

UiLoop::~UiLoop() {
    Shutdown();
    UiDispatcher* self = this;
    g_dispatcher.compare_exchange_strong(self, nullptr);
}

bool UiLoop::IsUiThread() const { return std::this_thread::get_id() == m_uiThread; }

bool UiLoop::Invoke(const std::function<void()>& fn) {
    if (IsUiThread()) {
        fn();
        return true;
    }
    Job job{&fn};
    std::unique_lock lock(m_mutex);
    if (m_shutdown) return false;
    m_jobs.push_back(&job);
    m_workCond.notify_one();
    m_doneCond.wait(lock, [&] { return job.done || job.refused; });
    return job.done;
}

void UiLoop::ProcessPending() {
    std::unique_lock lock(m_mutex);
    while (!m_jobs.empty()) {
        Job* job = m_jobs.front();
        m_jobs.pop_front();
        lock.unlock();
        (*job->fn)();
        lock.lock();
        job->done = true;
        m_doneCond.notify_all();
    }
}

bool UiLoop::RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        ProcessPending();
        if (pred()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::unique_lock lock(m_mutex);
        m_workCond.wait_until(lock, std::min(deadline, now + kPollSlice),
                              [this] { return !m_jobs.empty() || m_woken; });
        m_woken = false;
    }
}

bool UiLoop::WaitPumping(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    if (IsUiThread()) return RunUntil(pred, timeout);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void UiLoop::Wake() {
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_workCond.notify_one();
}

void UiLoop::Shutdown() {
    std::lock_guard lock(m_mutex);
    m_shutdown = true;
    for (Job* job : m_jobs) job->refused = true;
    m_jobs.clear();
    m_doneCond.notify_all();
}

}  // namespace orvelo
