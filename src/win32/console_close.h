// Ctrl+C (and the console's close, log-off and shutdown events) for a window started from a
// console: the handler, which the system runs on a thread of its own, posts the window a
// request to close without asking and waits until the window has stopped everything, since the
// process may end as soon as the handler returns.
#pragma once

#include "win32/win32_common.h"

namespace orvelo::win32 {

class ConsoleCloseRequest {
public:
    // Installs the handler for `window` (a CorveloDlg's window).
    explicit ConsoleCloseRequest(HWND window);
    // Releases a waiting handler and removes it.
    ~ConsoleCloseRequest();
    ConsoleCloseRequest(const ConsoleCloseRequest&) = delete;
    ConsoleCloseRequest& operator=(const ConsoleCloseRequest&) = delete;

    // The window has stopped everything: a waiting handler may return.
    void Finished();

    // What the system calls; public so that tests can send the events.
    static BOOL WINAPI Handler(DWORD event);
};

}  // namespace orvelo::win32
