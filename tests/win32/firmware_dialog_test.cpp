// The port and firmware dialog of orvelo.exe, opened from the menu and worked as a user works
// it: with clicks, and with the keyboard after a click.
#include "app/texts/status_texts.h"
#include "window_fixture.h"

namespace orvelo::win32::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The window that has the keyboard on `dialog`'s thread (read from any thread).
HWND focus_of(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool wait_for(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

// "send" turns itself off while the update runs, with the focus on it from the click: the
// keyboard must still reach the dialog afterwards, so Esc closes it.
TEST_F(WindowTest, KeyboardStillWorksInTheFirmwareDialogAfterSend) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    WriteFile("update.img", 6000);
    m_chooser.answers = {InFolder("update.img")};
    struct Seen {
        bool sendWasOff = false, finished = false, focusInDialog = false, focusOn = false;
        bool closedByEsc = false;
    } seen;
    NextDialog dialog(m_dlg->hwnd(), [&](HWND dlg) {
        HWND send = GetDlgItem(dlg, IDC_SEND_FIRMWARE);
        click(dlg, IDC_OPEN_FIRMWARE);
        click(dlg, IDC_SEND_FIRMWARE);
        seen.sendWasOff = !IsWindowEnabled(send);
        seen.finished = wait_for(
            [&] {
                return pane_text(m_dlg->statusBar(), kStatusPaneTransfer) == text(Text::FirmwareOk);
            },
            seconds(30));
        HWND focus = focus_of(dlg);
        seen.focusInDialog = focus != nullptr && (focus == dlg || IsChild(dlg, focus));
        seen.focusOn = focus != nullptr && IsWindowEnabled(focus);
        if (focus != nullptr) PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0);
        seen.closedByEsc = wait_for([&] { return !IsWindow(dlg); }, seconds(5));
        if (!seen.closedByEsc) PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageW(m_dlg->hwnd(), WM_COMMAND, ID_MENU_UPDATE, 0);
    dialog.Wait();
    ASSERT_TRUE(dialog.Seen());
    EXPECT_TRUE(seen.sendWasOff);
    EXPECT_TRUE(seen.finished);
    EXPECT_TRUE(seen.focusInDialog);
    EXPECT_TRUE(seen.focusOn);
    EXPECT_TRUE(seen.closedByEsc);
}

}  // namespace
}  // namespace orvelo::win32::testing
