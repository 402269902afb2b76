// The UI thread: one per process. Qt's GUI thread in the window, a UiLoop in the CLI and the
// tests. Records from other threads are handed to it and their senders wait.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/sync_job_queue.h"

namespace orvelo {

class UiDispatcher {
public:
    virtual ~UiDispatcher() = default;
    virtual bool IsUiThread() const = 0;
    // Runs fn on the UI thread and returns once it has run (at once when already there).
    // False when the UI thread takes no more work; fn has then not run.
    virtual bool Invoke(const std::function<void()>& fn) = 0;
    // Waits until pred() holds or the time is up; on the UI thread it keeps serving records
    // meanwhile, so that a thread blocked in a send can finish. Returns pred().
    virtual bool WaitPumping(const std::function<bool()>& pred,
                             std::chrono::milliseconds timeout) = 0;
};

// The installed dispatcher, or null: then records are handled on the sender's own thread.
UiDispatcher* ui_dispatcher();
void set_ui_dispatcher(UiDispatcher* dispatcher);

// Waits as WaitPumping does; without a dispatcher it simply polls.
bool wait_pumping(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

// Looks at pred() every millisecond until it holds or the time is up, serving nothing: the wait
// of a thread that is not the UI thread. Returns pred().
bool poll_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

// Plays the UI thread for the CLI and the tests: the constructing thread becomes the UI
// thread and the loop installs itself as the process's dispatcher until it is destroyed.
class UiLoop : public UiDispatcher {
public:
    UiLoop();
    ~UiLoop() override;
    UiLoop(const UiLoop&) = delete;
    UiLoop& operator=(const UiLoop&) = delete;

    bool IsUiThread() const override;
    bool Invoke(const std::function<void()>& fn) override;
    bool WaitPumping(const std::function<bool()>& pred, std::chrono::milliseconds timeout) override;

    // Serves work until pred() holds or the time is up. Returns pred().
    bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
    void ProcessPending();
    // Wakes RunUntil so that it looks at its predicate again.
    void Wake();
    // Refuses further work and releases every waiting sender (their Invoke returns false).
    void Shutdown();

private:
    std::thread::id m_uiThread;
    SyncJobQueue m_jobs;
};

}  // namespace orvelo
