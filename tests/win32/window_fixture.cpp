/*
 * Runs the program's main window inside a test, works its controls with messages and serves the
 * message queue until a condition holds. A modal box keeps the test's thread in the box's own
 * loop, so NextDialog finds and answers it from a second thread. SetUp makes the dispatcher and
 * the folder that OpenWindow and the file helpers rely on. The current directory, the two global
 * flags and the registry key outlive a single window, so they are reset around each test.
 */
#include "window_fixture.h"

#include <fstream>

#include "app/texts/status_texts.h"
#include "win32/registry_settings.h"

namespace orvelo::win32::testing {

std::string text_of(HWND window) {
    // Longer texts are cut to 1023 characters and the closing zero.
    wchar_t buffer[1024] = {};
    SendMessageW(window, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer));
    return narrow(buffer);
}

namespace {

// Always returns TRUE, so every child is looked at. A message box may have a static control for
// its icon as well; picking the longest text finds the message without relying on identifiers or
// order.
BOOL CALLBACK longest_static(HWND child, LPARAM param) {
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (lstrcmpiW(cls, L"Static") != 0) return TRUE;
    auto* longest = reinterpret_cast<std::string*>(param);
    const std::string t = text_of(child);
    if (t.size() > longest->size()) *longest = t;
    return TRUE;
}

}  // namespace

std::string box_text(HWND box) {
    std::string longest;
    EnumChildWindows(box, &longest_static, reinterpret_cast<LPARAM>(&longest));
    return longest;
}

std::string pane_text(HWND statusBar, int pane) {
    // The low word is the length; the high word holds the pane's drawing style and would spoil the
    // count.
    const auto length = LOWORD(SendMessageW(statusBar, SB_GETTEXTLENGTHW, pane, 0));
    std::wstring text(length, L'\0');
    SendMessageW(statusBar, SB_GETTEXTW, pane, reinterpret_cast<LPARAM>(text.data()));
    return narrow(text);
}

int progress_of(HWND progress) {
    return static_cast<int>(SendMessageW(progress, PBM_GETPOS, 0, 0));
}

void click(HWND dialog, int id) {
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void choose(HWND dialog, int comboId, int index) {
    HWND combo = GetDlgItem(dialog, comboId);
    // CB_SETCURSEL sends the dialog no notification, so CBN_SELCHANGE is sent by hand; without it
    // the list would show the item while the dialog knew nothing of the choice.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
}

namespace {

// Passed to find_dialog through its LPARAM; found stays null when no window fits.
struct DialogSearch {
    HWND except;
    HWND found = nullptr;
};

BOOL CALLBACK find_dialog(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<DialogSearch*>(param);
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    // The newest box is the one enabled: a modal box disables the window it opens over.
    if (window != search->except && IsWindowVisible(window) && IsWindowEnabled(window) &&
        std::wstring(cls) == L"#32770") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

NextDialog::NextDialog(HWND except, std::function<void(HWND)> act,
                       std::chrono::milliseconds timeout) {
    // The thread of the window the dialog opens over: the UI thread.
    const DWORD uiThread = GetWindowThreadProcessId(except, nullptr);
    // Started in the body, not in the initializer list, because m_seen is declared after m_thread
    // and has to be set up before the thread can write it. The thread uses `this`, which is why
    // the destructor joins it.
    m_thread = std::thread([this, uiThread, except, act = std::move(act), timeout] {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            DialogSearch search{except};
            EnumThreadWindows(uiThread, &find_dialog, reinterpret_cast<LPARAM>(&search));
            if (search.found != nullptr) {
                // Set before act runs, so Seen() can be true while act is still at work; only
                // Wait() tells that it has finished.
                m_seen = true;
                act(search.found);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

// When no dialog comes, this blocks until the time-out given to the constructor.
NextDialog::~NextDialog() {
    Wait();
}

void NextDialog::Wait() {
    if (m_thread.joinable()) m_thread.join();
}

std::function<void(HWND)> answer(int id) {
    // Posted, not sent: the watcher thread goes on at once instead of waiting for everything the
    // button sets off in the UI thread.
    return [id](HWND box) { PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
}

void WindowTest::SetUp() {
    // A static initializer runs once per process, however many tests call SetUp.
    static const bool prepared = [] {
        prepare_process_for_windows();
        return true;
    }();
    (void)prepared;
    g_exitRequested = 0;
    g_isChinese = 0;
    use_virtual_hid_backend();
    m_dispatcher = std::make_unique<Win32UiDispatcher>();
    m_folder = std::make_unique<test::TempDir>("win32");
    // Every test starts from the choices of a first start.
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestSettingsKey);
    m_oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(m_folder->folder());
}

// The window goes first, while the dispatcher still exists. The current directory is moved back
// before the folder is released, since Windows doesn't remove a directory that a process is
// standing in.
void WindowTest::TearDown() {
    CloseWindow();
    m_dispatcher->Shutdown();
    m_dispatcher.reset();
    m_device.reset();
    g_exitRequested = 0;
    g_isChinese = 0;
    std::filesystem::current_path(m_oldCwd);
    m_folder.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestSettingsKey);
}

CorveloDlg& WindowTest::OpenWindow(WindowOptions options, bool plugDevice, sim::SimOptions device) {
    CloseWindow();
    g_exitRequested = 0;
    if (plugDevice) m_device = sim::attach_simulated_device(device);
    m_dlg =
        std::make_unique<CorveloDlg>(options, std::make_unique<RegistrySettings>(kTestSettingsKey));
    EXPECT_TRUE(m_dlg->Create());
    // Both take their answers from the same list, so a test queues them in the order the dialogs
    // will ask.
    m_dlg->picturePage().SetFileChooser(&m_chooser);
    m_dlg->firmwareDlg().SetFileChooser(&m_chooser);
    // As the program does: the end of its loop, and of any box open above the window.
    m_quitPosted = false;
    m_dlg->OnShutDownFinished([this] {
        m_quitPosted = true;
        PostQuitMessage(0);
    });
    m_dlg->Show();
    m_dlg->Start(HubOptions{.enableHid = true, .watchDevices = false});
    return *m_dlg;
}

// Can be called with no window open: OpenWindow and TearDown both do so. The device is released
// last, after the window that works with it.
void WindowTest::CloseWindow() {
    if (m_dlg) m_dlg->ShutDown();
    m_dlg.reset();
    // The quit message of the shutdown ends no loop of the tests.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    m_device.reset();
}

// Empties the queue before each look at pred, so pred sees the effect of all messages waiting so
// far. At the deadline it is asked once more, so a condition that has just come true still counts.
bool WindowTest::PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A quit message must not end the test's loop; m_quitPosted keeps the fact that the
            // window finished.
            if (msg.message == WM_QUIT) continue;
            if (m_dlg && m_dlg->PreTranslateMessage(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        // Wakes on new input or after 5 ms, so a condition changed by another thread without a
        // message is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// A condition that never holds makes PumpUntil serve messages for the whole time.
void WindowTest::PumpFor(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
}

bool WindowTest::WaitForPane(int pane, const std::string& text, std::chrono::milliseconds timeout) {
    return PumpUntil([&] { return Pane(pane) == text; }, timeout);
}

bool WindowTest::WaitConnected() {
    return WaitForPane(0, orvelo::text(Text::DeviceConnected), std::chrono::seconds(10));
}

std::vector<uint8_t> WindowTest::WriteFile(const std::string& name, size_t size) {
    std::vector<uint8_t> bytes(size);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is 1792 + 1, whose low byte is 1.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(path_from_utf8(InFolder(name)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

}  // namespace orvelo::win32::testing
