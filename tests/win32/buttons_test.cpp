// Every button of the picture page and of the test page, pressed as a click presses it, and
// what reached the simulated device; the pane that says whether a command left.
#include "app/record_codes.h"
#include "app/test_page_requests.h"
#include "app/texts/page_texts.h"
#include "window_fixture.h"

namespace orvelo::win32::testing {
namespace {

using std::chrono::seconds;

// One window serves all the steps, so each builds on the device state the previous ones left. The
// simulator's state is polled while messages are pumped, because a frame may arrive after the
// click has returned.
TEST_F(WindowTest, PicturePageCommandsReachTheDevice) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());

    click(Page(), IDC_SYNC_TIME);
    ASSERT_TRUE(PumpUntil([&] { return m_device->State().clock.has_value(); }));
    EXPECT_GE(m_device->State().clock->year, 2024);
    EXPECT_EQ(Pane(kStatusPaneTransfer), page_text(PageText::SentSyncTime));

    // "picture or time" flips: 1, then 0.
    for (const uint8_t expected : {uint8_t{1}, uint8_t{0}}) {
        click(Page(), IDC_PICTURE_OR_TIME);
        ASSERT_TRUE(PumpUntil([&] { return m_device->State().displayMode == expected; }))
            << int(expected);
    }
    EXPECT_EQ(Pane(kStatusPaneTransfer), page_text(PageText::SentPictureOrTime));

    // "reset" asks first; No sends nothing, Yes formats.
    for (int reply : {IDNO, IDYES}) {
        std::string question;
        // The watcher has to exist before the click that brings up the box. Its callback reads the
        // question first, since answering closes the box.
        NextDialog box(m_dlg->hwnd(), [&](HWND dlg) {
            question = box_text(dlg);
            answer(reply)(dlg);
        });
        click(Page(), IDC_FORMAT);
        box.Wait();
        EXPECT_TRUE(box.Seen());
        EXPECT_EQ(question, page_text(PageText::FormatQuestion));
    }
    // The count must reach 1 from the Yes and still be 1 after a further 100 ms, which would
    // expose a late second format, such as one sent for the No.
    ASSERT_TRUE(PumpUntil([&] { return m_device->State().formatCount == 1; }));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(m_device->State().formatCount, 1u);
    EXPECT_EQ(Pane(kStatusPaneTransfer), page_text(PageText::SentFormat));

    // "Button6" does nothing.
    const auto frames = m_device->State().framesReceived;
    click(Page(), IDC_BUTTON6);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(m_device->State().framesReceived, frames);
}

TEST_F(WindowTest, EveryTestPageButtonSendsItsRequest) {
    WindowOptions options;
    options.testPage = true;
    OpenWindow(options);
    ASSERT_TRUE(WaitConnected());
    // The test page is the second tab.
    SendMessageW(m_dlg->tab(), TCM_SETCURSEL, 1, 0);
    // TCM_SETCURSEL moves the selection without sending TCN_SELCHANGE, so the test sends that
    // notification itself; without it the window would not learn of the change and swap the pages.
    NMHDR change{m_dlg->tab(), IDC_TAB, TCN_SELCHANGE};
    SendMessageW(m_dlg->hwnd(), WM_NOTIFY, IDC_TAB, reinterpret_cast<LPARAM>(&change));
    HWND page = m_dlg->iconPage().hwnd();
    ASSERT_TRUE(IsWindowVisible(page));
    EXPECT_FALSE(IsWindowVisible(Page()));

    // Button ids follow the table's order: entry i belongs to control IDC_TEST_FIRST + i, so
    // reordering one without the other presses the wrong button.
    for (size_t i = 0; i < kTestPageRequests.size(); ++i) {
        const TestPageRequest& r = kTestPageRequests[i];
        const int id = IDC_TEST_FIRST + static_cast<int>(i);
        SCOPED_TRACE(id);
        // Taken before the click, because formats and display toggles are judged by how they
        // change the state and not by a fixed value.
        const auto before = m_device->State();
        if (r.code == CMY_MESSAGE_102) {
            // The format asks first, as "reset" does.
            std::string question;
            NextDialog box(m_dlg->hwnd(), [&](HWND dlg) {
                question = box_text(dlg);
                answer(IDYES)(dlg);
            });
            click(page, id);
            box.Wait();
            EXPECT_TRUE(box.Seen());
            EXPECT_EQ(question, page_text(PageText::FormatQuestion));
        } else {
            click(page, id);
        }
        switch (r.code) {
            case CMY_MESSAGE_100:
                EXPECT_TRUE(PumpUntil([&] { return m_device->State().iconMask == r.value; }));
                break;
            case CMY_MESSAGE_101:
                EXPECT_TRUE(PumpUntil([&] { return m_device->State().battery == r.value; }));
                break;
            case CMY_MESSAGE_102:
                EXPECT_TRUE(PumpUntil(
                    [&] { return m_device->State().formatCount == before.formatCount + 1; }));
                break;
            case CMY_MESSAGE_103:
                EXPECT_TRUE(PumpUntil([&] { return m_device->State().clock.has_value(); }));
                break;
            case CMY_MESSAGE_105:
                // A toggle carries no value in the table, so any change counts. Before the first
                // toggle the mode may be empty, and an empty optional differs from one holding 0
                // or 1.
                EXPECT_TRUE(PumpUntil([&] {
                    return m_device->State().displayMode.has_value() &&
                           m_device->State().displayMode != before.displayMode;
                }));
                break;
            // A request code added to the table without a case here fails the test instead of
            // passing unchecked.
            default:
                ADD_FAILURE() << "a request of no kind";
        }
    }
}

// The second argument opens the window without a device. The pane is cleared before each click so
// that the first button's message cannot pass for the second's, and it is read with no pumping in
// between: the refusal must be shown by the time the click returns.
TEST_F(WindowTest, CommandsWithoutADeviceSayTheyWereNotSent) {
    OpenWindow({}, false);
    for (int id : {IDC_SYNC_TIME, IDC_PICTURE_OR_TIME}) {
        m_dlg->SetPaneText(kStatusPaneTransfer, "");
        click(Page(), id);
        EXPECT_EQ(Pane(kStatusPaneTransfer), page_text(PageText::NotSentNoDevice)) << id;
    }
}

}  // namespace
}  // namespace orvelo::win32::testing
