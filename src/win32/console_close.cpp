#include "win32/console_close.h"

#include <atomic>

#include "win32/corvelo_dlg.h"

namespace orvelo::win32 {

namespace {

// Longer than the stop of the worker and the HID link takes, shorter than the system's own
// patience with a console's close event.
constexpr DWORD kWaitForShutdownMs = 4500;

std::atomic<HWND> g_window{nullptr};
std::atomic<HANDLE> g_finished{nullptr};

}  // namespace

ConsoleCloseRequest::ConsoleCloseRequest(HWND window) {
    g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_window = window;
    SetConsoleCtrlHandler(&ConsoleCloseRequest::Handler, TRUE);
}

ConsoleCloseRequest::~ConsoleCloseRequest() {
    SetConsoleCtrlHandler(&ConsoleCloseRequest::Handler, FALSE);
    g_window = nullptr;
    Finished();
    // A handler that took the event before it was released still holds it: leave the event
    // to the process's end rather than close it under that handler.
}

void ConsoleCloseRequest::Finished() {
    if (HANDLE finished = g_finished.load()) SetEvent(finished);
}

BOOL WINAPI ConsoleCloseRequest::Handler(DWORD) {
    HWND window = g_window.load();
    if (window == nullptr) return FALSE;
    PostMessageW(window, WM_APP_TERMINATE, 0, 0);
    if (HANDLE finished = g_finished.load()) WaitForSingleObject(finished, kWaitForShutdownMs);
    return TRUE;
}

}  // namespace orvelo::win32
