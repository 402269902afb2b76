#include "gui/qt_ui_dispatcher.h"

#include <QSocketNotifier>
#include <QTimer>

namespace orvelo {

namespace {
// Short enough that a predicate changed by another thread without a record is seen promptly.
constexpr auto kPollSlice = std::chrono::milliseconds(2);
}  // namespace

QtUiDispatcher::QtUiDispatcher(QObject* parent)
    : QObject(parent), m_uiThread(std::this_thread::get_id()), m_jobs([this] { m_wake.Wake(); }) {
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
    return m_jobs.Submit(fn);
}

void QtUiDispatcher::ProcessPending() {
    m_jobs.ProcessPending();
}

bool QtUiDispatcher::WaitPumping(const std::function<bool()>& pred,
                                 std::chrono::milliseconds timeout) {
    if (IsUiThread()) return m_jobs.ServeUntil(pred, timeout);
    return poll_until(pred, timeout);
}

void QtUiDispatcher::Shutdown() {
    m_jobs.Shutdown();
}

}  // namespace orvelo
