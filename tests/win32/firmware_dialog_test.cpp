// The port and firmware dialog of orvelo.exe, opened from the menu and worked as a user works
// it: with clicks, and with the keyboard after a click; what it shows read from its controls,
// what it sent checked on the simulated device.
#include "app/texts/page_texts.h"
#include "app/texts/status_texts.h"
#include "window_fixture.h"

namespace orvelo::win32::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST_F(WindowTest, FirmwareSentFromTheMenusDialogReachesTheDevice) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    const std::vector<uint8_t> firmware = WriteFile("固件.img", 6000);
    // The second answer is relative, as a name typed into the file dialog can be: the dialog
    // takes it made absolute.
    m_chooser.answers = {InFolder("notes.bin"), "固件.img"};
    struct Seen {
        std::string caption, group, open, send, file;
        std::string noteUnsent, noteNotFirmware, noteChosen, noteSent;
        bool portBoxOn = true, openPortOn = true, closePortOn = true;
    } seen;
    {
        NextDialog dialog(m_dlg->hwnd(), [&](HWND dlg) {
            seen.caption = text_of(dlg);
            seen.group = text_of(GetDlgItem(dlg, IDC_PORT_GROUP));
            seen.open = text_of(GetDlgItem(dlg, IDC_OPEN_FIRMWARE));
            seen.send = text_of(GetDlgItem(dlg, IDC_SEND_FIRMWARE));
            seen.portBoxOn = IsWindowEnabled(GetDlgItem(dlg, IDC_PORT_LIST));
            seen.openPortOn = IsWindowEnabled(GetDlgItem(dlg, IDC_OPEN_PORT));
            seen.closePortOn = IsWindowEnabled(GetDlgItem(dlg, IDC_CLOSE_PORT));
            HWND note = GetDlgItem(dlg, IDC_FIRMWARE_NOTE);
            click(dlg, IDC_SEND_FIRMWARE);  // nothing chosen yet: nothing sent, and it says so
            seen.noteUnsent = text_of(note);
            click(dlg, IDC_OPEN_FIRMWARE);  // notes.bin: not firmware, refused in words
            seen.noteNotFirmware = text_of(note);
            click(dlg, IDC_OPEN_FIRMWARE);  // 固件.img
            seen.file = text_of(GetDlgItem(dlg, IDC_FIRMWARE_FILE));
            seen.noteChosen = text_of(note);
            click(dlg, IDC_SEND_FIRMWARE);
            seen.noteSent = text_of(note);
            PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
        });
        SendMessageW(m_dlg->hwnd(), WM_COMMAND, ID_MENU_UPDATE, 0);
        EXPECT_TRUE(dialog.Seen());
    }
    EXPECT_EQ(seen.caption, "updata");
    EXPECT_EQ(seen.group, "port");
    EXPECT_EQ(seen.open, "open file");
    EXPECT_EQ(seen.send, "send");
    EXPECT_FALSE(seen.portBoxOn);
    EXPECT_FALSE(seen.openPortOn);
    EXPECT_FALSE(seen.closePortOn);
    EXPECT_EQ(seen.file, InFolder("固件.img"));
    EXPECT_EQ(seen.noteUnsent, "not sent: choose a firmware file with \"open file\" first");
    EXPECT_EQ(seen.noteNotFirmware,
              "\"notes.bin\" is not a firmware file: choose a file named *.lin or *.img");
    EXPECT_EQ(seen.noteChosen, "");
    EXPECT_EQ(seen.noteSent, "");
    ASSERT_TRUE(WaitForPane(kStatusPaneTransfer, text(Text::FirmwareOk), seconds(30)))
        << Pane(kStatusPaneTransfer);
    EXPECT_EQ(Progress(), 100);
    ASSERT_TRUE(m_device->State().firmware.has_value());
    EXPECT_EQ(m_device->State().firmware->bytes, firmware);

    // The chosen file is still chosen at the next opening.
    std::string again;
    {
        NextDialog dialog(m_dlg->hwnd(), [&](HWND dlg) {
            again = text_of(GetDlgItem(dlg, IDC_FIRMWARE_FILE));
            PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
        });
        SendMessageW(m_dlg->hwnd(), WM_COMMAND, ID_MENU_UPDATE, 0);
    }
    EXPECT_EQ(again, InFolder("固件.img"));
}

TEST_F(WindowTest, FirmwareSendWithoutADeviceSaysSoAndSendsNothing) {
    OpenWindow({}, false);
    WriteFile("update.lin", 1000);
    m_chooser.answers = {InFolder("update.lin")};
    NextDialog dialog(m_dlg->hwnd(), [&](HWND dlg) {
        click(dlg, IDC_OPEN_FIRMWARE);
        click(dlg, IDC_SEND_FIRMWARE);
        PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageW(m_dlg->hwnd(), WM_COMMAND, ID_MENU_UPDATE, 0);
    dialog.Wait();
    EXPECT_EQ(Pane(kStatusPaneTransfer), page_text(PageText::NotSentNoDevice));
    EXPECT_EQ(Progress(), 0);
}

// The path is measured as the request carries it, made absolute first: a short name in a deep
// folder can be too long. The earlier choice stays, and the note says why.
TEST_F(WindowTest, FirmwarePathTooLongOnceAbsoluteIsRefusedInWords) {
    OpenWindow({}, false);
    const size_t folderUnits = widen(InFolder("")).size();
    ASSERT_LT(folderUnits, 400u);
    // 490 units alone; with the folder in front, beyond 500.
    const std::string name = std::string(486, 'f') + ".img";
    m_chooser.answers = {InFolder("kept.lin"), name};
    std::string file, note;
    NextDialog dialog(m_dlg->hwnd(), [&](HWND dlg) {
        click(dlg, IDC_OPEN_FIRMWARE);
        click(dlg, IDC_OPEN_FIRMWARE);
        file = text_of(GetDlgItem(dlg, IDC_FIRMWARE_FILE));
        note = text_of(GetDlgItem(dlg, IDC_FIRMWARE_NOTE));
        PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageW(m_dlg->hwnd(), WM_COMMAND, ID_MENU_UPDATE, 0);
    dialog.Wait();
    EXPECT_EQ(file, InFolder("kept.lin"));
    EXPECT_EQ(note,
              "the path is longer than 500 characters and cannot be sent; move the file to a "
              "shorter path");
}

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
