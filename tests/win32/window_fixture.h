// The real windows of orvelo.exe, made in the test's own process over the simulated device on
// the virtual HID bus, with the test's thread as the UI thread: driven with the messages a
// user's clicks send (BM_CLICK, CB_SETCURSEL + CBN_SELCHANGE, menu WM_COMMAND) and read back
// with the controls' own messages (SB_GETTEXTW, PBM_GETPOS, WM_GETTEXT).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file/file.h"
#include "platform/hid/hid_backend.h"
#include "platform/process_flags.h"
#include "sim/simulated_device.h"
#include "support/temp_dir.h"
#include "win32/corvelo_dlg.h"
#include "win32/resource.h"
#include "win32/win32_app.h"
#include "win32/win32_ui_dispatcher.h"

namespace orvelo::win32::testing {

// Answers the window's open-file dialogs from a list; cancels when the list is empty.
struct ScriptedChooser : FileChooser {
    std::deque<std::string> answers;
    std::vector<FileKind> asked;
    std::string ChooseFileToOpen(HWND, FileKind kind) override {
        asked.push_back(kind);
        if (answers.empty()) return {};
        std::string path = answers.front();
        answers.pop_front();
        return path;
    }
};

// The text of a window or control, UTF-8, read with WM_GETTEXT (works across threads).
std::string text_of(HWND window);
// What a message box says: the text of its longest static control.
std::string box_text(HWND box);
// A status bar pane's text, read with SB_GETTEXTW.
std::string pane_text(HWND statusBar, int pane);
// The position of a progress bar (PBM_GETPOS).
int progress_of(HWND progress);
// Presses a button as a click does (BM_CLICK): nothing happens when the button is disabled.
void click(HWND dialog, int id);
// Chooses item `index` of a combo box and tells its dialog, as the user's choice does.
void choose(HWND dialog, int comboId, int index);

// Watches, from a thread of its own, for the next dialog box (a message box or a modal dialog)
// that the UI thread opens besides `except`, and runs `act` on it there. `act` typically reads
// the box and answers it with a posted command; the UI thread is inside the box's own message
// loop meanwhile and serves what `act` sends it.
class NextDialog {
public:
    NextDialog(HWND except, std::function<void(HWND)> act,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
    ~NextDialog();
    NextDialog(const NextDialog&) = delete;
    NextDialog& operator=(const NextDialog&) = delete;
    bool Seen() const { return m_seen; }
    // Joins the watcher (it ends once the dialog was seen and acted on, or at its time-out).
    void Wait();

private:
    std::thread m_thread;
    std::atomic<bool> m_seen{false};
};

// An answer for NextDialog: presses the box's button `id` (IDYES, IDNO, IDOK, IDCANCEL).
std::function<void(HWND)> answer(int id);

// Where the windows of the tests keep their settings: never the user's key, and emptied before
// and after each test; a window opened again within a test finds what the last one kept.
inline constexpr const wchar_t* kTestSettingsKey = L"Software\\orvelo-tests\\window";

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A started window; `plugDevice` plugs a simulated device first. Closes a window the test
    // opened before, so a table of cases can open one per case.
    CorveloDlg& OpenWindow(WindowOptions options = {}, bool plugDevice = true,
                           sim::SimOptions device = {});
    void CloseWindow();

    // Serves the thread's messages until pred() holds or the time is up. Returns pred().
    bool PumpUntil(const std::function<bool()>& pred,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void PumpFor(std::chrono::milliseconds time);
    bool WaitForPane(int pane, const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool WaitConnected();

    std::string Pane(int pane) const { return pane_text(m_dlg->statusBar(), pane); }
    int Progress() const { return progress_of(m_dlg->progressBar()); }
    HWND Page() const { return m_dlg->picturePage().hwnd(); }
    // A file in the test's working folder, where "jpg.bin" is written and sent from.
    std::vector<uint8_t> WriteFile(const std::string& name, size_t size);
    std::string InFolder(const std::string& name) const { return m_folder->path(name); }

    std::unique_ptr<Win32UiDispatcher> m_dispatcher;
    std::unique_ptr<sim::SimulatedDevice> m_device;
    std::unique_ptr<CorveloDlg> m_dlg;
    ScriptedChooser m_chooser;
    bool m_quitPosted = false;

private:
    std::unique_ptr<test::TempDir> m_folder;
    std::filesystem::path m_oldCwd;
};

}  // namespace orvelo::win32::testing
