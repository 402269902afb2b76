// The window's thread as the UI thread of the notification road: a record sent from another
// thread waits in a queue of our own and its sender blocks until the UI thread has handled it,
// as with SendMessageW. The UI thread learns of waiting records by a message posted to a
// message-only window, which every message loop of the thread serves (the main window's, and
// those of modal dialogs and message boxes). The message carries nothing: the work itself is
// handed over under the queue's lock. Once the window shuts down, waiting and later senders are
// released with a refusal instead of waiting for a loop that is gone.
#pragma once

#include <atomic>
#include <thread>

#include "platform/sync_job_queue.h"
#include "platform/ui_loop.h"
#include "win32/win32_common.h"

namespace orvelo::win32 {

class Win32UiDispatcher : public UiDispatcher {
public:
    // Construct on the UI thread; it installs itself as the process's dispatcher.
    Win32UiDispatcher();
    ~Win32UiDispatcher() override;
    Win32UiDispatcher(const Win32UiDispatcher&) = delete;
    Win32UiDispatcher& operator=(const Win32UiDispatcher&) = delete;

    bool IsUiThread() const override;
    bool Invoke(const std::function<void()>& fn) override;
    // On the UI thread this serves records only, not the thread's messages: a wait during
    // shutdown must not let clicks or timers run into objects that are being stopped.
    bool WaitPumping(const std::function<bool()>& pred, std::chrono::milliseconds timeout) override;

    // Handles every record that is waiting. Called by the message window; safe to call directly.
    void ProcessPending();
    // Refuses further records and releases every waiting sender.
    void Shutdown();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Announce();

    std::thread::id m_uiThread;
    DWORD m_uiThreadId = 0;
    HWND m_window = nullptr;
    // Set while a wake-up message is on its way, so that a burst of records posts one.
    std::atomic<bool> m_wakePosted{false};
    SyncJobQueue m_jobs;
};

}  // namespace orvelo::win32
