// Qt's GUI thread as the UI thread of the notification road: a record sent from another thread
// is handed to the event loop and its sender blocks until it has been handled, as with
// SendMessageW. Unlike a blocking queued call, a sender can always be released: once the window
// shuts down, waiting and later senders are refused instead of waiting for a loop that is gone.
// The loop is woken through a pipe it watches, not by posting into Qt's event queue from the
// sender's thread: the queue's locks are invisible to ThreadSanitizer, ours are not.
#pragma once

#include <QObject>
#include <thread>

#include "platform/sync_job_queue.h"
#include "platform/ui_loop.h"
#include "platform/wake_pipe.h"

class QSocketNotifier;

namespace orvelo {

class QtUiDispatcher : public QObject, public UiDispatcher {
    Q_OBJECT
public:
    // Construct on the GUI thread; it installs itself as the process's dispatcher.
    explicit QtUiDispatcher(QObject* parent = nullptr);
    ~QtUiDispatcher() override;
    QtUiDispatcher(const QtUiDispatcher&) = delete;
    QtUiDispatcher& operator=(const QtUiDispatcher&) = delete;

    bool IsUiThread() const override;
    bool Invoke(const std::function<void()>& fn) override;
    // On the GUI thread this serves records only, not the whole event loop: a wait during
    // shutdown must not let clicks or timers run into objects that are being stopped.
    bool WaitPumping(const std::function<bool()>& pred, std::chrono::milliseconds timeout) override;

    // Handles every record that is waiting. Called by the event loop; safe to call directly.
    void ProcessPending();
    // Refuses further records and releases every waiting sender.
    void Shutdown();

private:
    std::thread::id m_uiThread;
    WakePipe m_wake;  // before m_jobs, which announces every job through it
    QSocketNotifier* m_notifier = nullptr;
    SyncJobQueue m_jobs;
};

}  // namespace orvelo
