#include "gui/qt_ui_dispatcher.h"

#include <QSocketNotifier>
#include <QTimer>

namespace orvelo {

namespace {
// Short enough that a predicate changed by another thread without a record is seen promptly.
constexpr auto kPollSlice = std::chrono::milliseconds(2);
}  // namespace

QtUiDispatcher::QtUiDispatcher(QObject* parent)
    : QObject(parent), m_uiThread(std::this_thread::get_id()) {
    if (m_wake.ReadFd() >= 0) {
        m_notifier = new QSocketNotifier(m_wake.ReadFd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            m_wake.Drain();
            ProcessPending();
        });
    } else {
        // Out of descriptors: look at the queue often instead, slower but never stuck.
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, &QtUiDispatcher::ProcessPending);
        poll->start(kPollSlice);
    }
    set_ui_dispatcher(this);
}

QtUiDispatcher::~QtUiDispatcher() {
    Shutdown();
    if (ui_dispatcher() == this) set_ui_dispatcher(nullptr);
}

bool QtUiDispatcher::IsUiThread() const {
    return std::this_thread::get_id() == m_uiThread;
}

bool QtUiDispatcher::Invoke(const std::function<void()>& fn) {
    if (IsUiThread()) {
        fn();
        return true;
    }
    Job job{&fn};
    std::unique_lock lock(m_mutex);
    if (m_shutdown) return false;
    m_jobs.push_back(&job);
    m_workCond.notify_one();
    m_wake.Wake();
    m_doneCond.wait(lock, [&] { return job.done || job.refused; });
    return job.done;
}

void QtUiDispatcher::ProcessPending() {
    std::unique_lock lock(m_mutex);
    while (!m_jobs.empty()) {
        Job* job = m_jobs.front();
        m_jobs.pop_front();
        lock.unlock();
        // A handler may open a modal box whose loop serves the next records meanwhile, as a
        // message box does on the original platform; each job is taken off the queue first.
        (*job->fn)();
        lock.lock();
        job->done = true;
        m_doneCond.notify_all();
    }
}

bool QtUiDispatcher::WaitPumping(const std::function<bool()>& pred,
                                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!IsUiThread()) {
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= deadline) return pred();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    for (;;) {
        ProcessPending();
        if (pred()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::unique_lock lock(m_mutex);
        m_workCond.wait_until(lock, std::min(deadline, now + kPollSlice),
                              [this] { return !m_jobs.empty(); });
    }
}

void QtUiDispatcher::Shutdown() {
    std::lock_guard lock(m_mutex);
    m_shutdown = true;
    for (Job* job : m_jobs) job->refused = true;
    m_jobs.clear();
    m_doneCond.notify_all();
}

}  // namespace orvelo
