// Whole downloads through the real window: the buttons pressed as clicks press them, the
// status panes and the progress bar read from their controls, the device's side checked in
// the simulator.
#include <shlobj.h>

#include <algorithm>

#include "app/test_page_requests.h"
#include "app/texts/page_texts.h"
#include "app/texts/status_texts.h"
#include "support/test_files.h"
#include "window_fixture.h"

namespace orvelo::win32::testing {
namespace {

using std::chrono::seconds;

// The file that opening the picture writes to "jpg.bin" is read back before the send, so those
// bytes are the reference the device's slot is compared with at the end.
TEST_F(WindowTest, PictureChosenAndSentShowsEveryStageAndReachesTheDevice) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    m_chooser.answers.push_back(test::testdata_path("jpeg/baseline/peacock_420_100x75.jpg"));
    click(Page(), IDC_OPEN_PICTURE);
    ASSERT_EQ(m_chooser.asked, std::vector<FileKind>{FileKind::Picture});
    const std::vector<uint8_t> picture = test::read_file_bytes(InFolder("jpg.bin"));
    ASSERT_FALSE(picture.empty());

    choose(Page(), IDC_PICTURE_KIND, 0);  // the power-on picture: slot 1
    click(Page(), IDC_SEND_PICTURE);
    // These are filled by the predicate below, which both samples the window on each pass and
    // decides when to stop.
    std::vector<int> positions;
    bool sawRunningText = false;
    bool busySeen = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const int at = Progress();
            // Only changes are kept: readings of 0, 0, 40, 40, 100 become 0, 40, 100. A bar that
            // jumped back would leave a smaller value after a larger one and fail the is_sorted
            // check.
            if (positions.empty() || positions.back() != at) positions.push_back(at);
            const std::string pane = Pane(kStatusPaneTransfer);
            // rfind with position 0 tests for a prefix, matched letter for letter. It also guards
            // back(), which must not be called on an empty string: an empty pane fails the prefix
            // test first.
            sawRunningText = sawRunningText ||
                             (pane.rfind("dwonload picture....", 0) == 0 && pane.back() == '%');
            busySeen = busySeen || !IsWindowEnabled(GetDlgItem(Page(), IDC_SEND_PICTURE));
            return pane == text(Text::PictureOk);
        },
        seconds(30)))
        << Pane(kStatusPaneTransfer);
    EXPECT_EQ(Progress(), 100);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_TRUE(sawRunningText);
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(m_device->State().pictures.at(1), picture);
    EXPECT_EQ(Pane(kStatusPaneWhy), "");
    EXPECT_EQ(Pane(kStatusPaneLink), text(Text::DeviceConnected));
    // Everything is back on once it ended.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Page(), IDC_SEND_PICTURE)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Page(), IDC_OPEN_PICTURE)));
}

// While a download runs nothing may change "jpg.bin", ask for another download or wipe the
// device under it: "reset" and the test page's format are off too, and a press that reaches
// them all the same (automation can send one) asks nothing and formats nothing.
TEST_F(WindowTest, WhileADownloadRunsItsButtonsAreOffAndAPressDoesNothing) {
    // At the real device's pace, so that the download lasts while the test looks.
    OpenWindow({}, true, sim::SimOptions{.usbTiming = true});
    ASSERT_TRUE(WaitConnected());
    // The file is written directly, without the chooser, and is large enough at USB pace to leave
    // time for the checks made in mid-transfer.
    const std::vector<uint8_t> picture = WriteFile("jpg.bin", 60000);
    click(Page(), IDC_SEND_PICTURE);  // the default choice: the picture loop, slot 2
    // Both ends are excluded: 0 could mean that nothing has started, and 100 that it is already
    // over.
    ASSERT_TRUE(PumpUntil([&] { return Progress() > 0 && Progress() < 100; }));
    HWND icons = m_dlg->iconPage().hwnd();
    int testPageFormat = 0;
    // A test button's control id is IDC_TEST_FIRST plus its index in the request table, so the
    // format button is found by asking the model about each index.
    for (size_t i = 0; i < kTestPageRequests.size(); ++i)
        if (PicturePageModel::IsTestPageFormat(i))
            testPageFormat = IDC_TEST_FIRST + static_cast<int>(i);
    // The order matters: the loop further down picks the two format buttons as off[2] and off[4].
    const std::pair<HWND, int> off[] = {{Page(), IDC_SEND_PICTURE},
                                        {Page(), IDC_OPEN_PICTURE},
                                        {Page(), IDC_FORMAT},
                                        {Page(), IDC_BACKGROUND},
                                        {icons, testPageFormat}};
    for (const auto& [page, id] : off) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    // With this style bit clear the shell offers no drop, so a dropped picture cannot replace
    // "jpg.bin" either.
    EXPECT_EQ(GetWindowLongPtrW(m_dlg->hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    click(Page(), IDC_SEND_PICTURE);
    click(Page(), IDC_OPEN_PICTURE);
    EXPECT_TRUE(m_chooser.asked.empty());
    for (const auto& [page, id] : {off[2], off[4]}) {
        // The prepared answer is yes, so a confirmation that did appear would be agreed to, and
        // the format would then show in formatCount too.
        NextDialog box(m_dlg->hwnd(), answer(IDYES), std::chrono::milliseconds(500));
        // The command goes straight to the page, past the disabled button, so the page's own
        // handling has to turn it down.
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
        box.Wait();
        EXPECT_FALSE(box.Seen()) << id;
    }
    ASSERT_TRUE(WaitForPane(kStatusPaneTransfer, text(Text::PictureOk), seconds(60)));
    EXPECT_EQ(m_device->State().pictures.at(2), picture);
    // count is used because at would throw for a slot that was never written.
    EXPECT_EQ(m_device->State().pictures.count(1), 0u);
    EXPECT_EQ(m_device->State().formatCount, 0u);
    for (const auto& [page, id] : off) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    EXPECT_NE(GetWindowLongPtrW(m_dlg->hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

TEST_F(WindowTest, DownloadThatFailsSaysWhyInThePaneBesideIt) {
    struct Case {
        const char* name;
        bool plugDevice;
        bool writeFile;
        bool refuse;
        PageText why;
    };
    // Each row breaks one thing: the first has a file but no device, the second a device but no
    // file, and the third has both but the device refuses the start.
    const Case cases[] = {
        {"no device", false, true, false, PageText::NotSentNoDevice},
        {"no file", true, false, false, PageText::WhyFileUnusable},
        {"refused", true, true, true, PageText::WhyRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is shared by the rows, and the "no file" row would otherwise find the file
        // left by the row before it.
        std::filesystem::remove(InFolder("jpg.bin"));
        OpenWindow({}, c.plugDevice);
        if (c.plugDevice) {
            ASSERT_TRUE(WaitConnected());
        }
        if (c.writeFile) WriteFile("jpg.bin", 3000);
        if (c.refuse) m_device->SetRefuseStart(true);
        click(Page(), IDC_SEND_PICTURE);
        EXPECT_TRUE(WaitForPane(kStatusPaneTransfer, text(Text::PictureFail), seconds(60)))
            << Pane(kStatusPaneTransfer);
        // The bar ends at 100 after a failure as well, so only the panes tell the two outcomes
        // apart.
        EXPECT_EQ(Progress(), 100);
        EXPECT_EQ(Pane(kStatusPaneWhy), page_text(c.why));
    }
}

TEST_F(WindowTest, RefusedPictureIsNamedInThePaneAndUnderThePreviewAndTouchesNothing) {
    OpenWindow({}, false);
    // These 100 bytes stand for a picture taken before; the refusal must leave them as they are.
    const std::vector<uint8_t> earlier = WriteFile("jpg.bin", 100);
    m_chooser.answers.push_back(test::testdata_path("jpeg/refuse/prog_sof2_ijg_420.jpg"));
    click(Page(), IDC_OPEN_PICTURE);
    const std::string pane = Pane(kStatusPaneTransfer);
    EXPECT_EQ(pane.rfind("picture not used: ", 0), 0u) << pane;
    // Longer than the bare prefix means that a reason follows it.
    EXPECT_GT(pane.size(), std::string("picture not used: ").size());
    EXPECT_EQ(text_of(GetDlgItem(Page(), IDC_PICTURE_NOTE)), pane);
    EXPECT_EQ(test::read_file_bytes(InFolder("jpg.bin")), earlier);
}

// A file dropped on the window, as the shell drops it: a DROPFILES block with one wide path.
void drop_file(HWND window, const std::string& path) {
    const std::wstring wide = widen(path);
    // The two extra units are the null that ends the path and the one that ends the list. A path
    // of 5 units needs 7, which is 14 bytes after the header.
    const size_t bytes = sizeof(DROPFILES) + (wide.size() + 2) * sizeof(wchar_t);
    // GHND gives a movable block filled with zeros, so both nulls are already in place and only
    // the path is copied in.
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    // The cast to char* makes the offset count in bytes, matching pFiles, which is measured from
    // the start of the structure.
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
    std::copy(wide.begin(), wide.end(), names);
    GlobalUnlock(block);
    // SendMessageW returns once the window has handled the drop, so callers can check the result
    // at once. By the shell's convention the receiver releases the block with DragFinish, so it is
    // not freed here.
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

TEST_F(WindowTest, DroppedPictureOpensAsIfChosenAndARefusedOneSaysWhy) {
    OpenWindow({}, false);
    EXPECT_NE(GetWindowLongPtrW(m_dlg->hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    drop_file(m_dlg->hwnd(), test::testdata_path("jpeg/baseline/peacock_420_100x75.jpg"));
    const std::vector<uint8_t> taken = test::read_file_bytes(InFolder("jpg.bin"));
    EXPECT_FALSE(taken.empty());
    // The pane is still empty after the accepted drop, so the refusal text read later can only
    // come from the second one.
    EXPECT_EQ(Pane(kStatusPaneTransfer), "");
    // A default canvas is the blank one, so any difference shows that the picture was drawn.
    EXPECT_TRUE(m_dlg->model().CanvasSnapshot().pixels != PictureCanvas().pixels);

    drop_file(m_dlg->hwnd(), test::testdata_path("jpeg/refuse/prog_sof2_ijg_420.jpg"));
    EXPECT_EQ(Pane(kStatusPaneTransfer).rfind("picture not used: ", 0), 0u);
    // The refused drop leaves the first picture's bytes in place.
    EXPECT_EQ(test::read_file_bytes(InFolder("jpg.bin")), taken);
}

}  // namespace
}  // namespace orvelo::win32::testing
