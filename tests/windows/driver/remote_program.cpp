/*
 * Starts a program as a separate process, finds its windows by polling the desktop and reads their
 * texts and the exit code from outside. Start fills the process information that the other
 * RemoteProgram methods use, so it has to succeed before they are called. Ordinary texts come
 * through WM_GETTEXT, which Windows carries across processes, while status bar texts need a buffer
 * inside the target. The free functions search child windows, read shortcuts and convert texts and
 * paths.
 */
#include "remote_program.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <thread>

namespace driver {

namespace {

std::wstring quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

// Runs test on the top-level windows in turn until one passes, and starts over every 20 ms until
// the time is up. The callback can't capture anything, so test travels by pointer through the
// LPARAM.
template <typename Test>
HWND poll_windows(DWORD timeoutMs, Test test) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    // The loop looks before it checks the clock, so even a time-out of 0 gets one full search.
    // Time spent inside test isn't cut short, so a slow window can stretch the wait.
    do {
        struct Search {
            Test* test;
            HWND found;
        } search{&test, nullptr};
        EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                auto* s = reinterpret_cast<Search*>(p);
                if (!(*s->test)(w)) return TRUE;
                s->found = w;
                // FALSE ends the enumeration at the first match.
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (GetTickCount64() < end);
    return nullptr;
}

std::wstring class_of(HWND w) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    return name;
}

}  // namespace

std::string narrow(const std::wstring& text) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    // The first call only measures, the second fills. With the length passed explicitly no closing
    // zero is counted: a single "é" measures 2 bytes and gives a string of size 2.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    // Measured in UTF-16 units, not characters: a character outside the basic plane takes two.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

UINT window_dpi(HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    // Any figure but 96 is taken as it is; 96 may be real or merely the default answer, so it is
    // checked further.
    if (dpi != USER_DEFAULT_SCREEN_DPI) return dpi;
    // Wine (8) answers 96 for every window of another process, whatever it is drawn at; with
    // its one monitor, a window aware of the monitor's resolution is drawn at the system's,
    // which a program reads from the setting below when it starts. The setting itself, read
    // now: this process's own figure has been seen to lag a change made just before it started.
    DWORD setting = 0;
    DWORD size = sizeof setting;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", RRF_RT_REG_DWORD,
                     nullptr, &setting, &size) == ERROR_SUCCESS &&
        setting != 0)
        return setting;
    // Reached when the setting is absent or 0.
    return GetDpiForSystem();
}

std::vector<std::string> utf8_arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(narrow(wide[i]));
    // CommandLineToArgvW returns the array and its strings as one block, so a single LocalFree
    // releases them all, after the texts were copied.
    LocalFree(wide);
    return out;
}

std::wstring windows_path(const std::string& path) {
    std::wstring wide = widen(path);
    // Only a path that starts with a slash is changed: /home/a.png becomes Z:\home\a.png, while
    // C:/a.png and relative paths stay as they are.
    if (wide.empty() || wide[0] != L'/') return wide;
    for (auto& c : wide)
        if (c == L'/') c = L'\\';
    return L"Z:" + wide;
}

std::wstring window_text(HWND window) {
    // Asked of the window itself: GetWindowTextW gives only the caption Windows keeps, which for
    // a control of another process is not its text.
    wchar_t text[512] = {};
    DWORD_PTR ignored = 0;
    // With a time-out, a hung window can't block the driver for good: after 5 seconds the zeroed
    // buffer comes back as an empty text. Texts longer than 511 characters are cut.
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                        &ignored);
    return text;
}

std::optional<Launch> read_shortcut(const std::wstring& path, std::string* error) {
    // A thread where COM already runs in this mode gives S_FALSE, which isn't a failure and still
    // needs the matching CoUninitialize below. A real failure needs none, hence the early return.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        *error = "COM did not start";
        return std::nullopt;
    }
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    std::optional<Launch> launch;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        *error = "no shell link object";
    } else if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) ||
               FAILED(file->Load(path.c_str(), STGM_READ))) {
        *error = "cannot read the shortcut " + narrow(path);
    } else {
        wchar_t program[MAX_PATH] = {}, arguments[1024] = {}, folder[MAX_PATH] = {};
        link->GetPath(program, MAX_PATH, nullptr, 0);
        link->GetArguments(arguments, 1024);
        link->GetWorkingDirectory(folder, MAX_PATH);
        // GetPath leaves the buffer empty for a shortcut that points to no file, such as one to a
        // shell object.
        if (program[0] == 0)
            *error = "the shortcut " + narrow(path) + " names no program";
        else
            launch = Launch{program, arguments, folder};
    }
    // Each failure above falls through to here, so whichever pointers were obtained get released,
    // and both before COM shuts down.
    if (file) file->Release();
    if (link) link->Release();
    CoUninitialize();
    return launch;
}

// A null process handle means that nothing was started, or that Start failed and cleared info_.
RemoteProgram::~RemoteProgram() {
    if (info_.hProcess) {
        // A program the driver gave up on does not outlive it.
        Terminate();
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
}

void RemoteProgram::Terminate() const {
    // Waiting 0 ms only asks: WAIT_TIMEOUT means the process is still running. One ended here
    // reports 99 as its exit code in WaitForExit.
    if (info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(info_.hProcess, 99);
}

bool RemoteProgram::Start(const Launch& launch, std::string* error) {
    // CreateProcessW may write into the command line, so it gets a string of its own. The quoted
    // program comes first because the target takes its argv[0] from there: "C:\A B\x.exe" -v.
    std::wstring commandLine = quoted(launch.program);
    if (!launch.arguments.empty()) commandLine += L" " + launch.arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(launch.program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, launch.folder.empty() ? nullptr : launch.folder.c_str(), &startup,
                        &info_)) {
        *error = "cannot start " + narrow(launch.program) + " (error " +
                 std::to_string(GetLastError()) + ")";
        // Cleared so that the destructor and Terminate see no process.
        info_ = {};
        return false;
    }
    return true;
}

HWND RemoteProgram::WaitForWindow(const std::wstring& title, DWORD timeoutMs) const {
    const DWORD pid = info_.dwProcessId;
    return poll_windows(timeoutMs, [&](HWND w) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        // The cheap checks come first, so the text is asked only of this process's visible windows
        // and another program's hung window can't delay the search. The title has to match
        // exactly.
        return owner == pid && IsWindowVisible(w) && window_text(w) == title;
    });
}

HWND RemoteProgram::WaitForDialog(HWND notThis, DWORD timeoutMs) const {
    const DWORD pid = info_.dwProcessId;
    return poll_windows(timeoutMs, [&](HWND w) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        // #32770 is the class Windows gives its dialog boxes, message boxes included.
        return owner == pid && w != notThis && IsWindowVisible(w) && class_of(w) == L"#32770";
    });
}

std::wstring RemoteProgram::StatusText(HWND statusBar, int pane) const {
    const LRESULT lengthWord = SendMessageW(statusBar, SB_GETTEXTLENGTHW, pane, 0);
    // The high word holds the drawing style. For a length of 5 the buffer below takes 6
    // characters, 12 bytes, with room for the closing zero.
    const size_t length = LOWORD(lengthWord);
    // The status bar writes into memory of its own process: a pointer into ours means nothing
    // there. The buffer lives in the target for the length of one message.
    const size_t bytes = (length + 1) * sizeof(wchar_t);
    void* remote =
        VirtualAllocEx(info_.hProcess, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) return L"?";
    // The address is valid only in the target, which is where the status bar writes to it;
    // ReadProcessMemory then brings the text over.
    SendMessageW(statusBar, SB_GETTEXTW, pane, reinterpret_cast<LPARAM>(remote));
    std::wstring text(length + 1, L'\0');
    SIZE_T read = 0;
    ReadProcessMemory(info_.hProcess, remote, text.data(), bytes, &read);
    VirtualFreeEx(info_.hProcess, remote, 0, MEM_RELEASE);
    // Drops the closing zero, and cuts further if the pane's text became shorter between the two
    // messages.
    text.resize(wcsnlen(text.c_str(), length));
    return text;
}

std::optional<DWORD> RemoteProgram::WaitForExit(DWORD timeoutMs) const {
    // Nothing is returned while the process still runs, so a caller can't mistake a placeholder
    // exit code for a real one.
    if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

// Both must match because an identifier alone may be shared, as dialogs often do with their static
// labels. The class is compared without regard to case, as Windows itself does; null means no
// match.
HWND find_control(HWND root, int id, const wchar_t* windowClass) {
    struct Search {
        int id;
        const wchar_t* windowClass;
        HWND found;
    } search{id, windowClass, nullptr};
    EnumChildWindows(
        root,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (GetDlgCtrlID(w) != s->id || _wcsicmp(class_of(w).c_str(), s->windowClass) != 0)
                return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// For windows whose identifier isn't known; with several of the class, the first in enumeration
// order wins.
HWND find_class(HWND root, const wchar_t* windowClass) {
    struct Search {
        const wchar_t* windowClass;
        HWND found;
    } search{windowClass, nullptr};
    EnumChildWindows(
        root,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (_wcsicmp(class_of(w).c_str(), s->windowClass) != 0) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace driver
