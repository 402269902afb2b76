// Another program's windows, seen from outside its process the way an automation tool sees
// them: started by command line or by a Start-menu shortcut, found by window title, its
// controls by their identifiers, its status bar read through the target's own memory.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace driver {

// What a shortcut starts: the program, its arguments and the folder it starts in.
struct Launch {
    std::wstring program;
    std::wstring arguments;
    std::wstring folder;
};

// The target of a .lnk file, or an error text.
std::optional<Launch> read_shortcut(const std::wstring& path, std::string* error);

class RemoteProgram {
public:
    RemoteProgram() = default;
    RemoteProgram(const RemoteProgram&) = delete;
    RemoteProgram& operator=(const RemoteProgram&) = delete;
    ~RemoteProgram();

    bool Start(const Launch& launch, std::string* error);
    // The visible top-level window of this process with this title, waited for.
    HWND WaitForWindow(const std::wstring& title, DWORD timeoutMs) const;
    // Another visible top-level window of this process of the dialog class, other than `not`.
    HWND WaitForDialog(HWND notThis, DWORD timeoutMs) const;
    // Text of one status bar pane, read through a buffer in the target's memory.
    std::wstring StatusText(HWND statusBar, int pane) const;
    // Waits for the process to end; its exit code, or nothing when it did not end in time.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs) const;
    // Ends the process at once, when it is still running.
    void Terminate() const;
    DWORD Id() const { return info_.dwProcessId; }

private:
    PROCESS_INFORMATION info_{};
};

// The first window below `root` (at any depth) with this control identifier and window class.
HWND find_control(HWND root, int id, const wchar_t* windowClass);
// The first window below `root` of this window class.
HWND find_class(HWND root, const wchar_t* windowClass);
std::wstring window_text(HWND window);
// The resolution the window is drawn at, in dots per inch.
UINT window_dpi(HWND window);
std::string narrow(const std::wstring& text);
std::wstring widen(const std::string& text);
// The program's own arguments in UTF-8, whatever the ANSI code page makes of them in argv.
std::vector<std::string> utf8_arguments();
// A path as Windows names it: a Unix path names the same file on Wine's drive Z:.
std::wstring windows_path(const std::string& path);

}  // namespace driver
