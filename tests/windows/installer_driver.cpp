// Works the installer's pages from outside, as a user who takes every default would: starts it,
// prints each page's texts, presses "Install" on the folder page and "Finish" on the last page,
// then finds the window the finish page started and prints the folder it runs in, read from its
// process parameters, and closes it.
//
//   installer_driver SETUP
//
// Prints "title: ...", then "page: ..." per page with the texts of its controls on one line,
// "check box: TEXT (ticked|not ticked)" per check box of the last page and "started in: FOLDER".
// Exit status 0 when every step succeeded, 1 with the reason on standard error otherwise.
#include <windows.h>
// After windows.h, which they build on.
#include <commctrl.h>
#include <winternl.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "windows/driver/remote_program.h"

using namespace driver;

namespace {

// The window the installer's finish page starts.
constexpr wchar_t kProgramTitle[] = L"QUORVANE";
// The installer's own buttons, as NSIS numbers them: "Next" / "Install" / "Finish".
constexpr int kNextButton = 1;

RemoteProgram* g_installer = nullptr;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "installer_driver: %s\n", why.c_str());
    std::fflush(stderr);
    if (g_installer) g_installer->Terminate();
    std::exit(1);
}

std::vector<HWND> children(HWND parent) {
    std::vector<HWND> out;
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

std::wstring class_name(HWND w) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    return name;
}

bool is_check_box(HWND w) {
    const LONG type = GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK;
    return _wcsicmp(class_name(w).c_str(), WC_BUTTONW) == 0 &&
           (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
}

// The page on show: NSIS puts each page in a dialog of its own inside the installer's window.
HWND current_page(HWND installer) {
    for (HWND w : children(installer))
        if (GetParent(w) == installer && class_name(w) == L"#32770" && IsWindowVisible(w)) return w;
    return nullptr;
}

bool has(HWND page, bool (*test)(HWND)) {
    for (HWND w : children(page))
        if (IsWindowVisible(w) && test(w)) return true;
    return false;
}

void print_page(HWND page) {
    std::string line;
    for (HWND w : children(page)) {
        if (!IsWindowVisible(w)) continue;
        std::wstring text = window_text(w);
        for (auto& c : text)
            if (c == L'\r' || c == L'\n') c = L' ';
        if (!text.empty()) line += " \"" + narrow(text) + "\"";
    }
    std::printf("page:%s\n", line.c_str());
}

template <typename T>
bool read_remote(HANDLE process, const void* address, T* out) {
    SIZE_T read = 0;
    return ReadProcessMemory(process, address, out, sizeof *out, &read) && read == sizeof *out;
}

// The beginning of a process's parameters up to its current folder, as Windows and Wine lay
// them out; the rest of the structure is of no interest here.
struct ProcessParametersHead {
    ULONG maximumLength;
    ULONG length;
    ULONG flags;
    ULONG debugFlags;
    HANDLE console;
    ULONG consoleFlags;
    HANDLE input;
    HANDLE output;
    HANDLE error;
    UNICODE_STRING currentFolder;
};

// The folder another process works in, without its closing backslash.
std::wstring current_folder(HANDLE process) {
    PROCESS_BASIC_INFORMATION basic{};
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic,
                                  nullptr) != 0)
        fail("cannot ask for the started program's process information");
    PEB peb{};
    ProcessParametersHead head{};
    if (!read_remote(process, basic.PebBaseAddress, &peb) ||
        !read_remote(process, peb.ProcessParameters, &head))
        fail("cannot read the started program's process parameters");
    std::wstring folder(head.currentFolder.Length / sizeof(wchar_t), L'\0');
    SIZE_T read = 0;
    if (!ReadProcessMemory(process, head.currentFolder.Buffer, folder.data(),
                           head.currentFolder.Length, &read))
        fail("cannot read the started program's current folder");
    if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    return folder;
}

// The visible top-level window with this title, whoever's it is, waited for.
HWND wait_for_window(const wchar_t* title, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    do {
        HWND w = FindWindowW(nullptr, title);
        if (w && IsWindowVisible(w)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (GetTickCount64() < end);
    return nullptr;
}

}  // namespace

int main() {
    const std::vector<std::string> args = utf8_arguments();
    if (args.size() != 2) fail("usage: installer_driver SETUP");
    RemoteProgram installer;
    std::string error;
    if (!installer.Start(Launch{windows_path(args[1]), L"", L""}, &error)) fail(error);
    g_installer = &installer;
    HWND window = installer.WaitForDialog(nullptr, 60000);
    if (!window) fail("the installer showed no window");
    std::printf("title: %s\n", narrow(window_text(window)).c_str());

    // The folder page, then the page that installs and moves on by itself, then the last page
    // with its check boxes.
    HWND page = nullptr;
    HWND last = nullptr;
    const ULONGLONG end = GetTickCount64() + 120000;
    while (!last) {
        if (GetTickCount64() > end) fail("the installer did not reach its last page");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        HWND shown = current_page(window);
        if (!shown || shown == page) continue;
        page = shown;
        print_page(page);
        if (has(page, is_check_box)) {
            last = page;
        } else if (has(page, [](HWND w) { return class_name(w) == WC_EDITW; })) {
            PostMessageW(GetDlgItem(window, kNextButton), BM_CLICK, 0, 0);
        }
    }
    for (HWND w : children(last))
        if (is_check_box(w))
            std::printf(
                "check box: %s (%s)\n", narrow(window_text(w)).c_str(),
                SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED ? "ticked" : "not ticked");
    PostMessageW(GetDlgItem(window, kNextButton), BM_CLICK, 0, 0);
    auto code = installer.WaitForExit(30000);
    if (!code) fail("the installer did not end after \"Finish\"");
    if (*code != 0) fail("the installer ended with exit code " + std::to_string(*code));

    HWND program = wait_for_window(kProgramTitle, 60000);
    if (!program) fail("the finish page started no window titled QUORVANE");
    DWORD id = 0;
    GetWindowThreadProcessId(program, &id);
    HANDLE process = OpenProcess(
        PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process) fail("cannot open the started program's process");
    std::printf("started in: %s\n", narrow(current_folder(process)).c_str());
    PostMessageW(program, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process, 99);
        fail("the started program did not close within 30 s");
    }
    CloseHandle(process);
    return 0;
}
