// orvelo.exe under Wine (or Windows), measured from outside its process, beside its peer in the
// same run: a bare Win32 dialog of the main window's size (this program itself, with --peer).
//
//   window_start_bench --installer SETUP.EXE [--runs N]
//   window_start_bench --program ORVELO.EXE [--runs N]
//
// Reports:
// - start: from CreateProcess to the first painted window (the window visible, its thread idle
//   and nothing of it or its controls waiting to be painted), median of N runs (10) of each
//   program, alternating, and the ratio;
// - the preview's repaint: RedrawWindow of the preview's rectangle with an immediate update,
//   which sends the page its paint message and returns when it is painted, median of 500,
//   beside the same repaint of an area as large in the bare dialog, which draws nothing there:
//   the difference is the preview's own drawing;
// - with --installer: the installer's size and the installed size (the files and the size the
//   installer wrote for "Apps & features"); the silent install and uninstall are run here.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "windows/driver/remote_program.h"

using namespace driver;

namespace {

constexpr wchar_t kPeerTitle[] = L"bare dialog";
constexpr wchar_t kOrveloTitle[] = L"QUORVANE";
constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\orvelo";

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "window_start_bench: %s\n", why.c_str());
    std::exit(1);
}

double now_ms() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The peer: a dialog from a template in memory, 269 x 201 dialog units at 9 points like the
// main window, with one button; nothing else runs.
int run_peer() {
    struct alignas(4) Template {
        DLGTEMPLATE dialog;
        WORD menu, windowClass;
        wchar_t title[12];
        WORD points;
        wchar_t font[13];
        alignas(4) DLGITEMTEMPLATE button;
        WORD buttonClass[2];
        wchar_t buttonText[3];
        WORD extra;
    } t{};
    t.dialog.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.dialog.cdit = 1;
    t.dialog.cx = 269;
    t.dialog.cy = 201;
    wcscpy(t.title, kPeerTitle);
    t.points = 9;
    wcscpy(t.font, L"MS Shell Dlg");
    t.button.style = WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON;
    t.button.x = 200;
    t.button.y = 180;
    t.button.cx = 60;
    t.button.cy = 14;
    t.button.id = IDOK;
    t.buttonClass[0] = 0xFFFF;
    t.buttonClass[1] = 0x0080;
    wcscpy(t.buttonText, L"OK");
    DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), &t.dialog, nullptr,
        [](HWND w, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
            if (m == WM_CLOSE || (m == WM_COMMAND && LOWORD(wp) == IDOK)) {
                EndDialog(w, 0);
                return TRUE;
            }
            return m == WM_INITDIALOG;
        },
        0);
    return 0;
}

bool waits_for_paint(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE)) return true;
    bool waiting = false;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM p) -> BOOL {
            if (!IsWindowVisible(child) || !GetUpdateRect(child, nullptr, FALSE)) return TRUE;
            *reinterpret_cast<bool*>(p) = true;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&waiting));
    return waiting;
}

// Starts the program and returns milliseconds to its first painted window; leaves it running
// in `program` when `keep` is set.
double start_once(RemoteProgram& program, const Launch& launch, const wchar_t* title, HWND* main) {
    std::string error;
    const double started = now_ms();
    if (!program.Start(launch, &error)) fail(error);
    *main = program.WaitForWindow(title, 60000);
    if (!*main) fail("no window titled " + narrow(title));
    for (;;) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(*main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
        if (!waits_for_paint(*main)) break;
        Sleep(0);
    }
    return now_ms() - started;
}

void close_program(const RemoteProgram& program, HWND main) {
    PostMessageW(main, WM_CLOSE, 0, 0);
    if (!program.WaitForExit(30000)) fail("a program did not close");
}

void bench_start(const Launch& orvelo, const Launch& peer, int runs) {
    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        for (int which = 0; which < 2; ++which) {
            const bool isOurs = (which + i) % 2 == 0;
            RemoteProgram program;
            HWND main = nullptr;
            double ms = start_once(program, isOurs ? orvelo : peer,
                                   isOurs ? kOrveloTitle : kPeerTitle, &main);
            (isOurs ? ours : theirs).push_back(ms);
            close_program(program, main);
        }
    }
    const double a = median(ours), b = median(theirs);
    std::printf(
        "start to first painted window, median of %d: orvelo.exe %.1f ms, bare dialog "
        "%.1f ms, ratio %.2f\n",
        runs, a, b, a / b);
}

// The preview's place in `window` at its resolution.
RECT preview_area(HWND window) {
    const int dpi = static_cast<int>(window_dpi(window));
    const int factor = std::max(1, dpi / 96);
    const int left = MulDiv(128, dpi, 96), top = MulDiv(64, dpi, 96);
    return RECT{left, top, left + 160 * factor, top + 128 * factor};
}

// Median milliseconds of repainting `area` of `window` at once, 500 times.
double repaint_ms(HWND window, const RECT& area) {
    std::vector<double> times;
    for (int i = 0; i < 500; ++i) {
        const double t = now_ms();
        RedrawWindow(window, &area, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        times.push_back(now_ms() - t);
    }
    return median(times);
}

// The page's repaint of its preview beside the bare dialog's repaint of an area as large, which
// paints nothing there: the difference is the preview's own drawing.
void bench_repaint(const Launch& orvelo, const Launch& peer) {
    RemoteProgram ours, theirs;
    HWND main = nullptr, bare = nullptr;
    start_once(ours, orvelo, kOrveloTitle, &main);
    start_once(theirs, peer, kPeerTitle, &bare);
    HWND open = find_control(main, 1003, L"Button");
    if (!open) fail("the window has no button 1003");
    HWND page = GetParent(open);
    const RECT preview = preview_area(page);
    const double a = repaint_ms(page, preview);
    const double b = repaint_ms(bare, preview_area(bare));
    std::printf(
        "preview repaint (%ld x %ld pixels), median of 500: %.3f ms; the bare dialog's "
        "repaint of as large an area %.3f ms; the preview's own drawing %.3f ms\n",
        preview.right - preview.left, preview.bottom - preview.top, a, b, a - b);
    close_program(ours, main);
    close_program(theirs, bare);
}

DWORD run_and_wait(const std::wstring& program, const std::wstring& arguments) {
    RemoteProgram p;
    std::string error;
    if (!p.Start(Launch{program, arguments, L""}, &error)) fail(error);
    auto code = p.WaitForExit(120000);
    if (!code) fail(narrow(program) + " did not finish");
    return *code;
}

unsigned long long folder_bytes(const std::wstring& folder) {
    unsigned long long total = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            total +=
                (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return total;
}

std::wstring installed_folder(DWORD* estimatedKiB) {
    wchar_t folder[MAX_PATH] = {};
    DWORD bytes = sizeof folder, size = sizeof *estimatedKiB;
    if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation", RRF_RT_REG_SZ, nullptr,
                     folder, &bytes) != ERROR_SUCCESS ||
        RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"EstimatedSize", RRF_RT_REG_DWORD, nullptr,
                     estimatedKiB, &size) != ERROR_SUCCESS)
        fail("the installer wrote no \"Apps & features\" entry");
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (argc > 1 && std::string(argv[1]) == "--peer") return run_peer();
    std::wstring installer, orvelo;
    int runs = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--installer")
            installer = windows_path(argv[i + 1]);
        else if (name == "--program")
            orvelo = windows_path(argv[i + 1]);
        else if (name == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else
            fail("unknown option " + name);
    }
    if (installer.empty() == orvelo.empty()) fail("give either --installer or --program");

    std::wstring folder;
    if (!installer.empty()) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(installer.c_str(), GetFileExInfoStandard, &data))
            fail("no installer " + narrow(installer));
        std::printf("installer: %lu KiB\n", data.nFileSizeLow / 1024);
        if (run_and_wait(installer, L"/S") != 0) fail("the silent install failed");
        DWORD estimated = 0;
        folder = installed_folder(&estimated);
        std::printf("installed: %llu KiB of files; \"Apps & features\" shows %lu KiB\n",
                    folder_bytes(folder) / 1024, estimated);
        orvelo = folder + L"\\orvelo.exe";
    }

    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const Launch ours{orvelo, L"--simulate-device", L""};
    const Launch peer{self, L"--peer", L""};
    bench_start(ours, peer, runs);
    bench_repaint(ours, peer);

    if (!folder.empty()) {
        run_and_wait(folder + L"\\uninstall.exe", L"/S");
        // The uninstaller hands over to a copy of itself and returns at once: wait for the copy.
        for (int i = 0; i < 600 && GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
             ++i)
            Sleep(100);
    }
    return 0;
}
