// Drives orvelo.exe from outside, as a user or an automation tool would: starts it (from a
// Start-menu shortcut or a path), finds the window by its title and every control by its
// identifier, opens a picture through the open button and the file dialog, takes a screenshot
// and checks the preview in it pixel for pixel against the picture's canvas, presses "send" and
// reads the status bar until the download has ended, then closes the window.
//
//   window_driver (--shortcut LNK | --program EXE [--folder DIR]) [--args ARGS]
//                 [--open PICTURE] [--canvas PNG] [--screenshot PNG] [--send PANE2TEXT]
//
// --canvas is the 160 x 128 canvas as a PNG (orvelo-cli convert --preview writes it); paths may
// be Unix paths, which Wine's drive Z: reaches. Prints what it found and read; exit status 0
// when every step succeeded, 1 with the reason on standard error otherwise.
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "windows/driver/remote_program.h"
#include "windows/driver/screen_pixels.h"

using namespace driver;

namespace {

// The window and its controls as the dialog templates name them.
constexpr wchar_t kTitle[] = L"QUORVANE";
constexpr int kTab = 1000;
constexpr int kPictureCombo = 1001;
constexpr int kOpenButton = 1003;
constexpr int kSendButton = 1004;
constexpr int kProgress = 1004;  // inside the status bar
constexpr int kPageButtons[] = {1003, 1004, 1005, 1006, 1007, 1008};
constexpr int kPanes = 4;
// Where the page draws the preview, in pixels at 96 dots per inch.
constexpr int kPreviewLeft = 128;
constexpr int kPreviewTop = 64;
constexpr int kCanvasWidth = 160;
constexpr int kCanvasHeight = 128;
// Controls of the open-file dialog: the file name box (of the Explorer-style dialog, of the
// older one) and the button that confirms.
constexpr int kFileNameCombo = 0x47c;
constexpr int kFileNameEdit = 0x480;

struct Options {
    std::wstring shortcut;
    Launch launch;
    std::wstring extraArguments;
    std::wstring picture;
    std::string canvas;
    std::string screenshot;
    std::wstring sendDone;
    bool send = false;
};

// The program under test, ended with the driver when a step fails.
RemoteProgram* g_program = nullptr;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "window_driver: %s\n", why.c_str());
    std::fflush(stderr);
    if (g_program) g_program->Terminate();
    std::exit(1);
}

// The controls of a window, for a message that says what was there instead.
std::string describe_controls(HWND window) {
    std::string out;
    EnumChildWindows(
        window,
        [](HWND w, LPARAM p) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(w, name, 64);
            *reinterpret_cast<std::string*>(p) += " " + std::to_string(GetDlgCtrlID(w)) + ":" +
                                                  narrow(name) + "\"" + narrow(window_text(w)) +
                                                  "\"";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

Options parse(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (i + 1 >= args.size()) fail("option " + name + " needs a value");
        const std::string& value = args[++i];
        if (name == "--shortcut")
            o.shortcut = windows_path(value);
        else if (name == "--program")
            o.launch.program = windows_path(value);
        else if (name == "--folder")
            o.launch.folder = windows_path(value);
        else if (name == "--args")
            o.extraArguments = widen(value);
        else if (name == "--open")
            o.picture = windows_path(value);
        else if (name == "--canvas")
            o.canvas = value;
        else if (name == "--screenshot")
            o.screenshot = value;
        else if (name == "--send")
            o.send = true, o.sendDone = widen(value);
        else
            fail("unknown option " + name);
    }
    if (o.shortcut.empty() == o.launch.program.empty()) fail("give either --shortcut or --program");
    return o;
}

struct Window {
    HWND main = nullptr;
    HWND page = nullptr;
    HWND status = nullptr;
    HWND progress = nullptr;
    HWND open = nullptr;
    HWND send = nullptr;
};

HWND need(HWND control, const std::string& what) {
    if (!control) fail("the window has no " + what);
    return control;
}

Window find_controls(HWND main) {
    Window w;
    w.main = main;
    need(find_control(main, kTab, WC_TABCONTROLW), "tab control 1000");
    need(find_control(main, kPictureCombo, WC_COMBOBOXW), "combo box 1001");
    for (int id : kPageButtons)
        need(find_control(main, id, WC_BUTTONW), "button " + std::to_string(id));
    w.open = find_control(main, kOpenButton, WC_BUTTONW);
    w.send = find_control(main, kSendButton, WC_BUTTONW);
    w.page = GetParent(w.open);
    w.status = need(find_class(main, STATUSCLASSNAMEW), "status bar");
    w.progress = need(find_control(w.status, kProgress, PROGRESS_CLASSW),
                      "progress bar 1004 in the status bar");
    const auto panes = SendMessageW(w.status, SB_GETPARTS, 0, 0);
    if (panes != kPanes) fail("the status bar has " + std::to_string(panes) + " panes, not 4");
    std::printf(
        "found: tab 1000, combo 1001, buttons 1003-1008, status bar of 4 panes with "
        "progress bar 1004\n");
    return w;
}

void print_panes(const RemoteProgram& program, const Window& w) {
    for (int pane = 0; pane < kPanes; ++pane)
        std::printf("pane %d: %s\n", pane, narrow(program.StatusText(w.status, pane)).c_str());
}

// Waits until the window's thread has handled everything sent before: then it is idle.
void settle(HWND window) {
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored))
        fail("the window does not answer");
}

void open_picture(const RemoteProgram& program, const Window& w, const std::wstring& picture) {
    // Posted: the file dialog is modal, the press returns only when it has closed.
    PostMessageW(w.open, BM_CLICK, 0, 0);
    HWND dialog = program.WaitForDialog(w.main, 30000);
    if (!dialog) fail("pressing 1003 showed no open-file dialog");
    settle(dialog);
    HWND name = nullptr;
    if (HWND combo = GetDlgItem(dialog, kFileNameCombo))
        name = FindWindowExW(combo, nullptr, WC_EDITW, nullptr);
    if (!name) name = GetDlgItem(dialog, kFileNameEdit);
    if (!name) name = find_class(dialog, WC_EDITW);
    if (!name) fail("the open-file dialog has no file name box:" + describe_controls(dialog));
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(picture.c_str()));
    if (window_text(name) != picture)
        fail("the open-file dialog's name box kept \"" + narrow(window_text(name)) + "\"");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    const ULONGLONG end = GetTickCount64() + 30000;
    while (IsWindow(dialog) && IsWindowVisible(dialog)) {
        if (GetTickCount64() > end)
            fail("the open-file dialog did not take the file name; it shows:" +
                 describe_controls(dialog));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    settle(w.page);
    std::printf("opened: %s\n", narrow(picture).c_str());
}

void check_screen(const Window& w, const Options& o) {
    // Above every other window, and painted now, before the screen is read.
    SetWindowPos(w.main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    RedrawWindow(w.main, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    settle(w.main);
    RECT area{};
    GetWindowRect(w.main, &area);
    const Rgb shot = capture_screen(area);
    const UINT dpi = window_dpi(w.page);
    std::printf("window: %ld x %ld pixels at %u dpi\n", area.right - area.left,
                area.bottom - area.top, dpi);
    std::string error;
    if (!o.screenshot.empty() && !write_png(o.screenshot, shot, &error)) fail(error);
    if (o.canvas.empty()) return;
    Rgb canvas;
    if (!read_png(o.canvas, &canvas, &error)) fail(error);
    if (canvas.width != kCanvasWidth || canvas.height != kCanvasHeight)
        fail("the canvas " + o.canvas + " is not 160 x 128");
    // The preview's place grows with the resolution, the preview itself by the whole factor
    // below it: crisp pixels, never a blurred in-between.
    const int factor = dpi >= 96 ? static_cast<int>(dpi / 96) : 1;
    POINT origin{0, 0};
    ClientToScreen(w.page, &origin);
    const int left = origin.x - area.left + MulDiv(kPreviewLeft, static_cast<int>(dpi), 96);
    const int top = origin.y - area.top + MulDiv(kPreviewTop, static_cast<int>(dpi), 96);
    const std::string difference = compare_enlarged(shot, left, top, canvas, factor);
    if (!difference.empty()) fail(difference);
    std::printf("preview: the canvas pixel for pixel, %d times enlarged\n", factor);
}

void send_picture(const RemoteProgram& program, const Window& w, const std::wstring& done) {
    PostMessageW(w.send, BM_CLICK, 0, 0);
    const ULONGLONG end = GetTickCount64() + 120000;
    std::wstring text;
    while ((text = program.StatusText(w.status, 2)) != done) {
        if (GetTickCount64() > end)
            fail("after 1004 pane 2 reads \"" + narrow(text) + "\", not \"" + narrow(done) + "\"");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("sent; progress bar at %d\n",
                static_cast<int>(SendMessageW(w.progress, PBM_GETPOS, 0, 0)));
}

}  // namespace

int main() {
    // Coordinates in real pixels, whatever the target's awareness: the screenshot is of pixels.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    Options o = parse(utf8_arguments());
    std::string error;
    if (!o.shortcut.empty()) {
        auto target = read_shortcut(o.shortcut, &error);
        if (!target) fail(error);
        o.launch = *target;
        std::printf("shortcut: %s in %s\n", narrow(o.launch.program).c_str(),
                    narrow(o.launch.folder).c_str());
    }
    if (!o.extraArguments.empty())
        o.launch.arguments += (o.launch.arguments.empty() ? L"" : L" ") + o.extraArguments;

    RemoteProgram program;
    if (!program.Start(o.launch, &error)) fail(error);
    g_program = &program;
    HWND main = program.WaitForWindow(kTitle, 60000);
    if (!main) fail("no window titled QUORVANE appeared");
    Window w = find_controls(main);
    settle(main);
    print_panes(program, w);
    if (!o.picture.empty()) open_picture(program, w, o.picture);
    if (!o.screenshot.empty() || !o.canvas.empty()) check_screen(w, o);
    if (o.send) send_picture(program, w, o.sendDone);
    print_panes(program, w);

    PostMessageW(main, WM_CLOSE, 0, 0);
    auto code = program.WaitForExit(30000);
    if (!code) fail("the window did not close within 30 s");
    if (*code != 0) fail("the program ended with exit code " + std::to_string(*code));
    std::printf("closed\n");
    return 0;
}
