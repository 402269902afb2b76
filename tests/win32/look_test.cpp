// What the window shows: its captions in both languages, a layout in which nothing is clipped
// at the screen's density, the preview pixel for pixel at a whole factor, and (when asked for
// with ORVELO_SCREENSHOT_DIR) pictures of the windows to look at.
#include <cstdlib>

#include "app/texts/page_texts.h"
#include "support/test_files.h"
#include "win32/dpi.h"
#include "window_capture.h"
#include "window_fixture.h"

namespace orvelo::win32::testing {
namespace {

using std::chrono::milliseconds;

std::string menu_text(HMENU menu, UINT position) {
    wchar_t buffer[128] = {};
    GetMenuStringW(menu, position, buffer, 128, MF_BYPOSITION);
    return narrow(buffer);
}

std::string tab_text(HWND tab, int index) {
    wchar_t buffer[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 64;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return narrow(buffer);
}

std::string combo_item(HWND dialog, int id, int index) {
    wchar_t buffer[128] = {};
    SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(buffer));
    return narrow(buffer);
}

// The area of `child` in screen coordinates.
RECT screen_rect(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    return r;
}

bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The client area of `window` in screen coordinates.
RECT client_on_screen(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(WindowTest, CaptionsFollowTheLanguage) {
    struct Case {
        bool chinese;
        std::vector<std::pair<int, std::string>> buttons;
        std::string item0, item1, pane0, menu, tab, firmwareCaption, group, open, send;
    };
    const Case cases[] = {
        {false,
         {{IDC_OPEN_PICTURE, "open file"},
          {IDC_SEND_PICTURE, "send file"},
          {IDC_SYNC_TIME, "sync time"},
          {IDC_PICTURE_OR_TIME, "picture or time"},
          {IDC_FORMAT, "reset"},
          {IDC_BUTTON6, "Button6"}},
         "power on picture",
         "play loop picture",
         "port is close",
         "updata",
         "PIC",
         "updata",
         "port",
         "open file",
         "send"},
        {true,
         {{IDC_OPEN_PICTURE, "打开图片"},
          {IDC_SEND_PICTURE, "发送图片"},
          {IDC_SYNC_TIME, "同步时间"},
          {IDC_PICTURE_OR_TIME, "时间/图片"},
          {IDC_FORMAT, "格式化"},
          {IDC_BUTTON6, "Button6"}},
         "设置为开机图片",
         "设置为轮播文件",
         "未打开串口",
         "升级固件",
         "图片",
         "升级固件",
         "串口",
         "打开固件",
         "升级固件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chinese ? "Chinese" : "English");
        WindowOptions options;
        options.chinese = c.chinese;
        OpenWindow(options, false);
        EXPECT_EQ(text_of(m_dlg->hwnd()), "QUORVANE");
        for (const auto& [id, caption] : c.buttons)
            EXPECT_EQ(text_of(GetDlgItem(Page(), id)), caption) << id;
        EXPECT_EQ(combo_item(Page(), IDC_PICTURE_KIND, 0), c.item0);
        EXPECT_EQ(combo_item(Page(), IDC_PICTURE_KIND, 1), c.item1);
        // The play-loop picture is chosen at start.
        EXPECT_EQ(SendDlgItemMessageW(Page(), IDC_PICTURE_KIND, CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(Pane(kStatusPaneLink), c.pane0);
        HMENU bar = GetMenu(m_dlg->hwnd());
        EXPECT_EQ(menu_text(bar, 0), c.menu);
        EXPECT_EQ(menu_text(GetSubMenu(bar, 0), 0), c.menu);
        EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, 0), 0), static_cast<UINT>(ID_MENU_UPDATE));
        EXPECT_EQ(tab_text(m_dlg->tab(), 0), c.tab);
        HMENU system = GetSystemMenu(m_dlg->hwnd(), FALSE);
        const int last = GetMenuItemCount(system) - 1;
        EXPECT_EQ(menu_text(system, static_cast<UINT>(last)), "关于 orvelo(&A)...");
        EXPECT_EQ(GetMenuItemID(system, last), static_cast<UINT>(IDM_ABOUTBOX));

        std::string caption, group, open, send;
        NextDialog dialog(m_dlg->hwnd(), [&](HWND dlg) {
            caption = text_of(dlg);
            group = text_of(GetDlgItem(dlg, IDC_PORT_GROUP));
            open = text_of(GetDlgItem(dlg, IDC_OPEN_FIRMWARE));
            send = text_of(GetDlgItem(dlg, IDC_SEND_FIRMWARE));
            PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
        });
        SendMessageW(m_dlg->hwnd(), WM_COMMAND, ID_MENU_UPDATE, 0);
        dialog.Wait();
        EXPECT_EQ(caption, c.firmwareCaption);
        EXPECT_EQ(group, c.group);
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(send, c.send);
    }
}

// Every control of `dialog` lies inside the dialog's client area.
void expect_children_inside(HWND dialog, const char* name) {
    const RECT client = client_on_screen(dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        const RECT r = screen_rect(child);
        EXPECT_TRUE(inside(r, client))
            << name << " control " << GetDlgCtrlID(child) << " at " << r.left << "," << r.top << "-"
            << r.right << "," << r.bottom << " outside " << client.left << "," << client.top << "-"
            << client.right << "," << client.bottom;
    }
}

// What must hold of the window's layout at any density.
void expect_nothing_clipped(CorveloDlg& dlg) {
    const int dpi = window_dpi(dlg.hwnd());
    RECT display{};
    GetClientRect(dlg.tab(), &display);
    SendMessageW(dlg.tab(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    MapWindowPoints(dlg.tab(), nullptr, reinterpret_cast<POINT*>(&display), 2);
    for (HWND page : {dlg.picturePage().hwnd(), dlg.iconPage().hwnd()}) {
        EXPECT_TRUE(inside(screen_rect(page), display)) << "a page outside the tab's area";
        const bool shown = IsWindowVisible(page);
        ShowWindow(page, SW_SHOW);
        expect_children_inside(page,
                               page == dlg.picturePage().hwnd() ? "picture page" : "test page");
        if (!shown) ShowWindow(page, SW_HIDE);
    }
    // The tab and the status bar share the client area without overlapping.
    const RECT client = client_on_screen(dlg.hwnd());
    EXPECT_TRUE(inside(screen_rect(dlg.tab()), client));
    EXPECT_TRUE(inside(screen_rect(dlg.statusBar()), client));
    EXPECT_LE(screen_rect(dlg.tab()).bottom, screen_rect(dlg.statusBar()).top);
    RECT pane3{};
    SendMessageW(dlg.statusBar(), SB_GETRECT, 3, reinterpret_cast<LPARAM>(&pane3));
    MapWindowPoints(dlg.statusBar(), nullptr, reinterpret_cast<POINT*>(&pane3), 2);
    EXPECT_TRUE(inside(screen_rect(dlg.progressBar()), pane3));
    // The preview: at (128, 64) scaled, a whole factor, left of the buttons.
    const RECT preview = dlg.picturePage().PreviewRect();
    EXPECT_EQ(preview.left, scale(128, dpi));
    EXPECT_EQ(preview.top, scale(64, dpi));
    EXPECT_EQ((preview.right - preview.left) % kCanvasWidth, 0);
    EXPECT_EQ((preview.right - preview.left) / kCanvasWidth,
              (preview.bottom - preview.top) / kCanvasHeight);
    EXPECT_GE((preview.right - preview.left) / kCanvasWidth, whole_factor(dpi) > 1 ? 2 : 1);
    RECT buttons = screen_rect(GetDlgItem(dlg.picturePage().hwnd(), IDC_OPEN_PICTURE));
    MapWindowPoints(nullptr, dlg.picturePage().hwnd(), reinterpret_cast<POINT*>(&buttons), 2);
    EXPECT_LT(preview.right, buttons.left);
    // Nothing lies over the preview or the device's screen, and the controls placed by the code
    // (the choices, the lines under them, the device's label) lie over no other control. (The
    // design's own template lets "Button6" touch "sync time".)
    HWND page = dlg.picturePage().hwnd();
    RECT previewControl = screen_rect(dlg.picturePage().PreviewWindow());
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&previewControl), 2);
    EXPECT_TRUE(EqualRect(&previewControl, &preview)) << "the preview's control is elsewhere";
    std::vector<std::pair<int, RECT>> taken{{0, preview}};
    if (!IsRectEmpty(&dlg.picturePage().DeviceScreenRect()))
        taken.emplace_back(-1, dlg.picturePage().DeviceScreenRect());
    auto placed = [](int id) { return id >= IDC_PICTURE_NOTE && id <= IDC_BACKGROUND; };
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // The preview's own control is the preview.
        if (!IsWindowVisible(child) || child == dlg.picturePage().PreviewWindow()) continue;
        RECT r = screen_rect(child);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        const int id = GetDlgCtrlID(child);
        for (const auto& [other, area] : taken) {
            if (other > 0 && !placed(id) && !placed(other)) continue;
            RECT both{};
            EXPECT_FALSE(IntersectRect(&both, &r, &area)) << "control " << id << " over " << other;
        }
        taken.emplace_back(id, r);
    }
    // The window fits the screen.
    const RECT outer = screen_rect(dlg.hwnd());
    EXPECT_LE(outer.right - outer.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(outer.bottom - outer.top, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(WindowTest, NothingIsClippedAtThisDensity) {
    for (int i = 0; i < 4; ++i) {
        const bool chinese = i % 2 == 1;
        const bool simulated = i >= 2;
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        SCOPED_TRACE(simulated ? "with the device's screen" : "");
        WindowOptions options;
        options.chinese = chinese;
        options.testPage = true;
        options.simulateDevice = simulated;
        OpenWindow(options, false);
        // The GIF line shown too, at its longest.
        EXPECT_TRUE(m_dlg->model().OpenPicture(
            test::testdata_path("gif/valid/wuffs_harvesters_1165x859.gif")));
        m_dlg->model().StopAnimation();
        expect_nothing_clipped(*m_dlg);
        // Moved to a monitor of a density (here the same one): laid out again, still whole.
        const int dpi = window_dpi(m_dlg->hwnd());
        RECT suggested = screen_rect(m_dlg->hwnd());
        OffsetRect(&suggested, 10, 10);
        SendMessageW(m_dlg->hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        PumpFor(milliseconds(100));
        SCOPED_TRACE("after a change of density");
        expect_nothing_clipped(*m_dlg);
    }
}

TEST_F(WindowTest, PreviewShowsTheCanvasPixelForPixel) {
    OpenWindow({}, false);
    SetWindowPos(m_dlg->hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_chooser.answers.push_back(test::testdata_path("jpeg/baseline/peacock_420_100x75.jpg"));
    click(Page(), IDC_OPEN_PICTURE);
    PumpFor(milliseconds(200));
    const PictureCanvas canvas = m_dlg->model().CanvasSnapshot();
    RECT preview = m_dlg->picturePage().PreviewRect();
    MapWindowPoints(Page(), nullptr, reinterpret_cast<POINT*>(&preview), 2);
    const Capture shown = capture_screen(preview);
    const int factor = shown.width / kCanvasWidth;
    ASSERT_GE(factor, 1);
    int wrong = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            wrong += shown.at(x, y) != (canvas.at(x / factor, y / factor) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0) << "of " << shown.width * shown.height << " pixels";
}

// Pictures of the windows for a person to look at: the main window with a picture, the
// firmware dialog, the test page and the About box, named by language and density.
TEST_F(WindowTest, Screenshots) {
    const char* folder = std::getenv("ORVELO_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "ORVELO_SCREENSHOT_DIR is not set";
    for (bool chinese : {false, true}) {
        WindowOptions options;
        options.chinese = chinese;
        options.testPage = true;
        OpenWindow(options, true);
        ASSERT_TRUE(WaitConnected());
        const int dpi = window_dpi(m_dlg->hwnd());
        const std::string suffix =
            std::string(chinese ? "zh" : "en") + "-" + std::to_string(dpi) + "dpi.png";
        auto save = [&](HWND window, const std::string& name) {
            EXPECT_TRUE(
                write_png(capture_window(window), std::string(folder) + "/" + name + "-" + suffix));
        };
        SetWindowPos(m_dlg->hwnd(), HWND_TOPMOST, 20, 20, 0, 0, SWP_NOSIZE);
        m_chooser.answers.push_back(test::testdata_path("jpeg/baseline/peacock_420_100x75.jpg"));
        click(Page(), IDC_OPEN_PICTURE);
        m_dlg->model().SendPicture();
        PumpUntil([&] { return Progress() == 100; }, std::chrono::seconds(20));
        PumpFor(milliseconds(300));
        save(m_dlg->hwnd(), "orvelo-main");

        for (int id : {ID_MENU_UPDATE, static_cast<int>(IDM_ABOUTBOX)}) {
            NextDialog dialog(m_dlg->hwnd(), [&](HWND dlg) {
                std::this_thread::sleep_for(milliseconds(400));
                save(dlg, id == ID_MENU_UPDATE ? "orvelo-firmware" : "orvelo-about");
                if (id == ID_MENU_UPDATE) {
                    // "send" before a choice: the note line says so.
                    click(dlg, IDC_SEND_FIRMWARE);
                    std::this_thread::sleep_for(milliseconds(300));
                    save(dlg, "orvelo-firmware-note");
                }
                PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
            });
            if (id == ID_MENU_UPDATE) {
                SendMessageW(m_dlg->hwnd(), WM_COMMAND, ID_MENU_UPDATE, 0);
            } else {
                SendMessageW(m_dlg->hwnd(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            }
        }

        SendMessageW(m_dlg->tab(), TCM_SETCURSEL, 1, 0);
        NMHDR change{m_dlg->tab(), IDC_TAB, TCN_SELCHANGE};
        SendMessageW(m_dlg->hwnd(), WM_NOTIFY, IDC_TAB, reinterpret_cast<LPARAM>(&change));
        PumpFor(milliseconds(300));
        save(m_dlg->hwnd(), "orvelo-test-page");

        // The picture choices: a photo cropped and smoothed beside the simulated device's
        // screen showing it, then a GIF larger than the screen with its line.
        WindowOptions simulated = options;
        simulated.simulateDevice = true;
        OpenWindow(simulated, false);
        SetWindowPos(m_dlg->hwnd(), HWND_TOPMOST, 20, 20, 0, 0, SWP_NOSIZE);
        choose(Page(), IDC_FIT_MODE, static_cast<int>(FitMode::Crop));
        m_dlg->model().ChooseSmooth(true);
        ASSERT_TRUE(m_dlg->model().OpenPicture(
            test::testdata_path("jpeg/baseline/large/flower_2268x1512_444.jpg")));
        m_dlg->model().OnDeviceScreen(m_dlg->model().CanvasSnapshot());
        PumpFor(milliseconds(300));
        save(m_dlg->hwnd(), "orvelo-choices-device");
        // The preview holding the keyboard focus, which the arrow keys move the crop from; then
        // the photo fitted on a background of its own colour, which its button shows.
        SetFocus(m_dlg->picturePage().PreviewWindow());
        PumpFor(milliseconds(300));
        save(m_dlg->hwnd(), "orvelo-crop-focus");
        choose(Page(), IDC_FIT_MODE, static_cast<int>(FitMode::Fit));
        m_dlg->model().ChooseBackground(0x2E7D32);
        PumpFor(milliseconds(300));
        save(m_dlg->hwnd(), "orvelo-fit-background");
        ASSERT_TRUE(m_dlg->model().OpenPicture(
            test::testdata_path("gif/valid/wuffs_harvesters_1165x859.gif")));
        PumpFor(milliseconds(300));
        save(m_dlg->hwnd(), "orvelo-gif-line");
        // Fitted to the screen (and back, as the next language's window reads the choice).
        m_dlg->model().ChooseGifFit(true);
        PumpFor(milliseconds(300));
        save(m_dlg->hwnd(), "orvelo-gif-fitted");
        m_dlg->model().ChooseGifFit(false);
        m_dlg->model().StopAnimation();
    }
}

}  // namespace
}  // namespace orvelo::win32::testing
