// Every way of closing the window runs the one shutdown: the exit flag, the worker and the HID
// link stopped and joined, the end of the program's loop posted. Also in the middle of a
// download, and with a firmware update running (asked first).
#include "app/texts/page_texts.h"
#include "app/texts/status_texts.h"
#include "win32/console_close.h"
#include "window_fixture.h"

namespace orvelo::win32::testing {
namespace {

using std::chrono::seconds;

// Three of the four ways only post their message, so the shutdown happens once the test pumps; the
// log-off messages are sent and handled before close returns.
TEST_F(WindowTest, EveryWayOfClosingRunsTheShutdown) {
    struct Case {
        const char* name;
        std::function<void(HWND)> close;
    };
    const Case cases[] = {
        {"close box", [](HWND w) { PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Esc",
         [](HWND w) {
             HWND focus = GetFocus();
             // Posted to the focused control, as a real key press arrives, so that it passes
             // through the message loop, where dialog key handling can turn Esc into a cancel; a
             // sent message would go straight to the control's window procedure.
             PostMessageW(focus != nullptr ? focus : w, WM_KEYDOWN, VK_ESCAPE, 0);
         }},
        {"Alt+F4", [](HWND w) { PostMessageW(w, WM_SYSKEYDOWN, VK_F4, 1 << 29); }},
        {"log-off",
         [](HWND w) {
             // Windows asks first and goes on only if the answer is non-zero; the TRUE in the
             // second message says that the session really is ending.
             EXPECT_NE(SendMessageW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0);
             SendMessageW(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow();
        ASSERT_TRUE(WaitConnected());
        SetForegroundWindow(m_dlg->hwnd());
        SetFocus(GetDlgItem(Page(), IDC_SEND_PICTURE));
        c.close(m_dlg->hwnd());
        EXPECT_TRUE(PumpUntil([&] { return m_dlg->IsShutDown(); }));
        EXPECT_TRUE(m_quitPosted);
        EXPECT_EQ(g_exitRequested.load(), 1u);
        EXPECT_FALSE(IsWindowVisible(m_dlg->hwnd()));
    }
}

TEST_F(WindowTest, CtrlCInTheConsoleClosesWithoutAskingAndWaitsForTheShutdown) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    ConsoleCloseRequest console(m_dlg->hwnd());
    std::atomic<bool> returned{false};
    BOOL handled = FALSE;
    // Windows calls a console handler on a thread of its own; here the test thread has to stay
    // free to pump the window's messages while the handler waits.
    std::thread system([&] {
        handled = ConsoleCloseRequest::Handler(CTRL_C_EVENT);
        returned = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return m_dlg->IsShutDown(); }));
    // The handler holds the process until the program has finished its shutdown.
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    // Must come before the join, which would otherwise wait for a handler that is itself still
    // waiting. handled is read after the join, when the other thread no longer writes it.
    console.Finished();
    system.join();
    EXPECT_TRUE(handled);
}

TEST_F(WindowTest, ClosingInTheMiddleOfAPictureDownloadStopsItAndJoinsEverything) {
    OpenWindow({}, true, sim::SimOptions{.usbTiming = true});
    ASSERT_TRUE(WaitConnected());
    WriteFile("jpg.bin", 60000);
    click(Page(), IDC_SEND_PICTURE);
    // Strictly between the ends, so the close lands while the download runs, neither before its
    // start nor after its end.
    ASSERT_TRUE(PumpUntil([&] { return Progress() > 0 && Progress() < 100; }));
    PostMessageW(m_dlg->hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return m_dlg->IsShutDown(); }));
    // Entry 2 would hold the picture had the download finished.
    EXPECT_EQ(m_device->State().pictures.count(2), 0u);
    CloseWindow();  // the window and the hub go; nothing is left waiting
}

TEST_F(WindowTest, ClosingDuringAFirmwareUpdateAsksFirst) {
    OpenWindow({}, true, sim::SimOptions{.usbTiming = true});
    ASSERT_TRUE(WaitConnected());
    WriteFile("big.img", 80000);
    m_chooser.answers = {InFolder("big.img")};
    {
        NextDialog dialog(m_dlg->hwnd(), [&](HWND dlg) {
            click(dlg, IDC_OPEN_FIRMWARE);
            click(dlg, IDC_SEND_FIRMWARE);
            PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
        });
        // Returns only once the dialog is closed, so the helper that answers it has to exist
        // beforehand. The posted IDCANCEL closes the dialog while the update goes on.
        SendMessageW(m_dlg->hwnd(), WM_COMMAND, ID_MENU_UPDATE, 0);
    }
    ASSERT_TRUE(PumpUntil([&] { return Progress() > 0 && Progress() < 100; }));
    std::string question;
    {
        NextDialog box(m_dlg->hwnd(), [&](HWND b) {
            question = box_text(b);
            answer(IDNO)(b);
        });
        SendMessageW(m_dlg->hwnd(), WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(question, page_text(PageText::FirmwareStopQuestion));
    EXPECT_FALSE(m_dlg->IsShutDown());
    EXPECT_TRUE(IsWindowVisible(m_dlg->hwnd()));
    {
        NextDialog box(m_dlg->hwnd(), answer(IDYES));
        SendMessageW(m_dlg->hwnd(), WM_CLOSE, 0, 0);
    }
    // No pumping is needed here: the sent WM_CLOSE returns after the question is answered and the
    // shutdown has run.
    EXPECT_TRUE(m_dlg->IsShutDown());
    EXPECT_FALSE(m_device->State().firmware.has_value());
}

TEST_F(WindowTest, CtrlCWhileTheFirmwareDialogIsOpenEndsItAndTheWindow) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    ConsoleCloseRequest console(m_dlg->hwnd());
    std::thread system;
    {
        // The dialog is open when the console's Ctrl+C comes; nobody answers it.
        NextDialog dialog(m_dlg->hwnd(), [&](HWND) {
            system = std::thread([] { ConsoleCloseRequest::Handler(CTRL_C_EVENT); });
        });
        SendMessageW(m_dlg->hwnd(), WM_COMMAND, ID_MENU_UPDATE, 0);
    }
    EXPECT_TRUE(m_dlg->IsShutDown());
    console.Finished();
    // Had the dialog never appeared, no thread would have been started, and join on an empty
    // std::thread throws.
    if (system.joinable()) system.join();
}

}  // namespace
}  // namespace orvelo::win32::testing
