// The page's session thread: the core's UI thread in the browser. It makes the window session
// with the page's view, serves the notification road as the CLI's loop does, and runs every
// press of the page in the order it came. The browser's main thread hands presses in and never
// waits for this thread; a question waits here, and only here, for the page's answer, while
// the notification road is still served.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/window_options.h"

namespace orvelo {
class UiLoop;
class WindowSession;
class FirmwareDialogModel;
}  // namespace orvelo

namespace orvelo::web {

class WebPageView;

struct SessionStart {
    WindowOptions options;  // the language and the simulated device
    std::map<std::string, std::string> settings;
};

class SessionThread {
public:
    ~SessionThread();

    // Starts the thread, once. Presses posted before it runs wait for it.
    void Start(SessionStart start);
    // A press, or work for the UI thread (the view's RunLater): run on the session thread in
    // order. Callable from any thread; never waits.
    void Post(std::function<void()> fn);
    // Posts work that needs the session (none runs after it has ended).
    void PostToSession(std::function<void(WindowSession&, FirmwareDialogModel&)> fn);
    // The page answered question `id`. Main thread.
    void Answer(int32_t id, bool yes);
    // The page goes: the session shuts down without asking and the thread ends. Main thread;
    // does not wait.
    void Close();

    // Session thread: a new question's identifier, and the wait for its answer (No when the
    // page goes first).
    int32_t NewQuestion();
    bool WaitForAnswer(int32_t id);
    // Session thread: the firmware dialog's "send" follows the page model, and the page is
    // told what the dialog shows.
    void FirmwareSendEnabled(bool enabled);
    void ShowFirmwareDialog();
    // Session thread: the page model's controls changed, and with them perhaps whether closing
    // the page would ask (the session's rule).
    void ControlsChanged();
    // Whether closing the page now would ask. Any thread: the page's `beforeunload` handler
    // must decide at once, and cannot wait for the session thread.
    bool ClosingAsks() const { return m_closingAsks.load(); }

private:
    void Run(SessionStart start);
    bool Pending();
    void RunPosted();
    void Wake();

    std::thread m_thread;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_posted;
    std::map<int32_t, bool> m_answers;
    int32_t m_nextQuestion = 1;
    bool m_closing = false;
    UiLoop* m_loop = nullptr;  // while the thread runs
    WindowSession* m_session = nullptr;
    FirmwareDialogModel* m_firmware = nullptr;
    WebPageView* m_view = nullptr;
    std::optional<bool> m_firmwareSend;  // as last shown
    std::atomic<bool> m_closingAsks{false};
};

// The one session of the page.
SessionThread& page_session();

}  // namespace orvelo::web
