// The picture choices in orvelo.exe: kept in the registry, used through the page's controls as
// a user (or automation) does, the GIF line, the crop dragged in the preview, and the device's
// screen beside the page with a simulated device.
#include <array>
#include <cmath>
#include <deque>
#include <optional>

#include "app/picture_choices.h"
#include "app/texts/choice_texts.h"
#include "support/test_files.h"
#include "win32/colour_dialog.h"
#include "win32/registry_settings.h"
#include "window_capture.h"
#include "window_fixture.h"

namespace orvelo::win32::testing {
namespace {

using std::chrono::milliseconds;

constexpr const char* kPhoto = "jpeg/baseline/peacock_420_100x75.jpg";
constexpr const char* kWidePhoto = "jpeg/baseline/iptc_422_exifthumb_640x480.jpg";
constexpr const char* kLargeGif = "gif/valid/wuffs_harvesters_1165x859.gif";
constexpr const char* kSmallGif = "gif/valid/giflib_treescap_87a_40x40.gif";

std::string combo_item(HWND dialog, int id, int index) {
    wchar_t buffer[128] = {};
    SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(buffer));
    return narrow(buffer);
}

bool visible(HWND dialog, int id) {
    return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

// The settings where a user's registry keeps them: a value of type REG_SZ under the group's
// subkey, read back by a second object as by the next run; nothing for a name never written.
TEST(RegistrySettings, ValuesAreKeptUnderTheGroupsSubkey) {
    const std::wstring key = L"Software\\orvelo-tests\\registry";
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    {
        RegistrySettings settings(key);
        EXPECT_FALSE(settings.Read("picture/fit"));
        ASSERT_TRUE(settings.Write("picture/fit", "crop"));
        ASSERT_TRUE(settings.Write("picture/fit", "fit"));
        ASSERT_TRUE(settings.Write("name", "名字 ünïcode"));
    }
    RegistrySettings again(key);
    EXPECT_EQ(again.Read("picture/fit"), "fit");
    EXPECT_EQ(again.Read("name"), "名字 ünïcode");
    EXPECT_FALSE(again.Read("picture/smooth"));
    wchar_t value[16] = {};
    DWORD bytes = sizeof value;
    DWORD type = 0;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, (key + L"\\picture").c_str(), L"fit", RRF_RT_ANY,
                           &type, value, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(value), L"fit");
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

// The program's own key, as the window uses it by default.
TEST(RegistrySettings, TheProgramsKeyIsUnderSoftwareOrvelo) {
    EXPECT_EQ(std::wstring(kSettingsKey), L"Software\\orvelo");
}

TEST_F(WindowTest, ChoiceControlsHaveTheirCaptionsInBothLanguages) {
    const struct {
        bool chinese;
        const char* label;
        const char* stretch;
        const char* crop;
        const char* smooth;
        const char* gifFit;
    } cases[] = {{false, "fit:", "stretch", "crop", "smooth", "fit to screen"},
                 {true, "缩放：", "拉伸", "裁剪", "平滑缩放", "缩放到屏幕"}};
    for (const auto& c : cases) {
        WindowOptions options;
        options.chinese = c.chinese;
        OpenWindow(options, false);
        EXPECT_EQ(text_of(GetDlgItem(Page(), IDC_FIT_LABEL)), c.label);
        EXPECT_EQ(combo_item(Page(), IDC_FIT_MODE, 0), c.stretch);
        EXPECT_EQ(combo_item(Page(), IDC_FIT_MODE, 1), c.crop);
        EXPECT_EQ(text_of(GetDlgItem(Page(), IDC_SMOOTH)), c.smooth);
        EXPECT_EQ(text_of(GetDlgItem(Page(), IDC_GIF_FIT)), c.gifFit);
        // The label names the fit choice for automation: it comes right before it.
        EXPECT_EQ(GetWindow(GetDlgItem(Page(), IDC_FIT_LABEL), GW_HWNDNEXT),
                  GetDlgItem(Page(), IDC_FIT_MODE));
        EXPECT_FALSE(visible(Page(), IDC_GIF_LINE));
        EXPECT_FALSE(visible(Page(), IDC_DEVICE_LABEL));
    }
}

// A choice made in the controls converts the open picture again ("jpg.bin" is what the
// conversion makes with it), goes to the registry and is there again when the window opens
// the next time.
TEST_F(WindowTest, ChoicesApplyAtOnceAndAreRememberedInTheRegistry) {
    OpenWindow({}, false);
    ASSERT_TRUE(m_dlg->model().OpenPicture(test::testdata_path(kWidePhoto)));
    const std::vector<uint8_t> stretched = test::read_file_bytes(InFolder("jpg.bin"));
    choose(Page(), IDC_FIT_MODE, static_cast<int>(FitMode::Fit));
    click(Page(), IDC_SMOOTH);
    EXPECT_EQ(m_dlg->model().Options().fit, FitMode::Fit);
    EXPECT_TRUE(m_dlg->model().Options().smooth);
    PictureState state;
    ASSERT_TRUE(convert_picture(state, test::testdata_path(kWidePhoto), InFolder("expected.bin"),
                                m_dlg->model().Options())
                    .ok);
    EXPECT_TRUE(test::read_file_bytes(InFolder("jpg.bin")) ==
                test::read_file_bytes(InFolder("expected.bin")));
    EXPECT_TRUE(test::read_file_bytes(InFolder("jpg.bin")) != stretched);
    EXPECT_EQ(m_dlg->picturePage().PreviewRect().right > 0, true);
    EXPECT_EQ(RegistrySettings(kTestSettingsKey).Read(kSettingFit), "fit");

    OpenWindow({}, false);
    EXPECT_EQ(SendDlgItemMessageW(Page(), IDC_FIT_MODE, CB_GETCURSEL, 0, 0),
              static_cast<LRESULT>(FitMode::Fit));
    EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_SMOOTH), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(Page(), IDC_GIF_FIT), static_cast<UINT>(BST_UNCHECKED));
}

TEST_F(WindowTest, GifLineShowsForAGifLargerThanTheScreenOnly) {
    OpenWindow({}, false);
    ASSERT_TRUE(m_dlg->model().OpenPicture(test::testdata_path(kLargeGif)));
    EXPECT_TRUE(visible(Page(), IDC_GIF_LINE));
    EXPECT_TRUE(visible(Page(), IDC_GIF_FIT));
    EXPECT_EQ(text_of(GetDlgItem(Page(), IDC_GIF_LINE)),
              "this GIF is 1165 × 859: the device shows its top-left 160 × 128");
    click(Page(), IDC_GIF_FIT);
    EXPECT_TRUE(m_dlg->model().Options().gifFit);
    EXPECT_EQ(text_of(GetDlgItem(Page(), IDC_GIF_LINE)),
              "this GIF is 1165 × 859: the device shows it fitted to its 160 × 128 screen");
    ASSERT_TRUE(m_dlg->model().OpenPicture(test::testdata_path(kSmallGif)));
    EXPECT_FALSE(visible(Page(), IDC_GIF_LINE));
    EXPECT_FALSE(visible(Page(), IDC_GIF_FIT));
    m_dlg->model().StopAnimation();
}

// In crop mode the picture is dragged in the preview with the mouse: the crop's centre moves
// against the hand, and "jpg.bin" holds the new crop once the button is let go.
TEST_F(WindowTest, DraggingThePictureMovesTheCrop) {
    OpenWindow({}, false);
    ASSERT_TRUE(m_dlg->model().OpenPicture(test::testdata_path(kWidePhoto)));
    choose(Page(), IDC_FIT_MODE, static_cast<int>(FitMode::Crop));
    const RECT preview = m_dlg->picturePage().PreviewRect();
    const int factor = (preview.right - preview.left) / kCanvasWidth;
    const int x = (preview.left + preview.right) / 2;
    const int y = (preview.top + preview.bottom) / 2;
    SendMessageW(Page(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(Page(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 4 * factor, y));
    ASSERT_TRUE(m_dlg->model().CropDragging());
    ASSERT_TRUE(m_dlg->model().Options().cropAt);
    // 640 x 480 cropped to the screen's shape shows 600 x 480: 3.75 pixels a canvas pixel.
    EXPECT_NEAR((*m_dlg->model().Options().cropAt)[0], 320 - 4 * 3.75, 1e-6);
    SendMessageW(Page(), WM_LBUTTONUP, 0, MAKELPARAM(x + 4 * factor, y));
    EXPECT_FALSE(m_dlg->model().CropDragging());
    PictureState state;
    ASSERT_TRUE(convert_picture(state, test::testdata_path(kWidePhoto), InFolder("expected.bin"),
                                m_dlg->model().Options())
                    .ok);
    EXPECT_TRUE(test::read_file_bytes(InFolder("jpg.bin")) ==
                test::read_file_bytes(InFolder("expected.bin")));
}

// In crop mode the preview is a tab stop after the choices (the "fit to screen" of a GIF is
// hidden for a photo), a press on it gives it the keyboard focus, and the arrow keys move the
// crop, as in the Qt window: more of the picture on the arrow's side, "jpg.bin" at once.
TEST_F(WindowTest, ArrowKeysMoveTheCropFromThePreview) {
    OpenWindow({}, false);
    ASSERT_TRUE(m_dlg->model().OpenPicture(test::testdata_path(kWidePhoto)));
    HWND preview = m_dlg->picturePage().PreviewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(GetDlgCtrlID(preview), IDC_PREVIEW);
    EXPECT_EQ(GetWindowLongPtrW(preview, GWL_STYLE) & WS_TABSTOP, 0);  // nothing to move
    choose(Page(), IDC_FIT_MODE, static_cast<int>(FitMode::Crop));
    EXPECT_NE(GetWindowLongPtrW(preview, GWL_STYLE) & WS_TABSTOP, 0);
    EXPECT_EQ(GetNextDlgTabItem(Page(), GetDlgItem(Page(), IDC_SMOOTH), FALSE), preview);

    const RECT area = m_dlg->picturePage().PreviewRect();
    const LPARAM middle = MAKELPARAM((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    SendMessageW(Page(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
    SendMessageW(Page(), WM_LBUTTONUP, 0, middle);
    EXPECT_EQ(GetFocus(), preview);
    EXPECT_NE(SendMessageW(preview, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, 0);

    // 600 x 480 of the 640 x 480 shows: the centre may go from 300 to 340, and an arrow moves
    // it 8 canvas pixels of 3.75 picture pixels. The keys go through the window's own loop.
    const struct {
        WPARAM key;
        double x;
    } keys[] = {{VK_RIGHT, 340}, {VK_LEFT, 310}, {VK_DOWN, 310}};
    for (const auto& k : keys) {
        PostMessageW(preview, WM_KEYDOWN, k.key, 0);
        PostMessageW(preview, WM_KEYUP, k.key, 0);
        ASSERT_TRUE(PumpUntil([&] {
            const auto& at = m_dlg->model().Options().cropAt;
            return at && std::abs((*at)[0] - k.x) < 1e-6;
        })) << k.key;
        EXPECT_NEAR((*m_dlg->model().Options().cropAt)[1], 240, 1e-6);
        PictureState state;
        ASSERT_TRUE(convert_picture(state, test::testdata_path(kWidePhoto),
                                    InFolder("expected.bin"), m_dlg->model().Options())
                        .ok);
        EXPECT_TRUE(test::read_file_bytes(InFolder("jpg.bin")) ==
                    test::read_file_bytes(InFolder("expected.bin")))
            << k.key;
    }
    EXPECT_EQ(GetFocus(), preview);
}

// Answers the colour dialog from a list (cancels when it is empty) and keeps the colour each
// one started at.
struct ScriptedColours : ColourChooser {
    std::deque<uint32_t> answers;
    std::vector<uint32_t> startedAt;
    std::optional<uint32_t> ChooseColour(HWND, uint32_t current) override {
        startedAt.push_back(current);
        if (answers.empty()) return std::nullopt;
        const uint32_t next = answers.front();
        answers.pop_front();
        return next;
    }
};

// Fit's background: the button, named for automation, opens the colour dialog at the colour
// of the moment; a colour chosen converts the fitted picture again, shows on the button, and
// is in the registry for the next start; a dialog cancelled changes nothing.
TEST_F(WindowTest, BackgroundButtonChoosesFitsBackground) {
    for (bool chinese : {true, false}) {
        WindowOptions options;
        options.chinese = chinese;
        OpenWindow(options, false);
        EXPECT_EQ(text_of(GetDlgItem(Page(), IDC_BACKGROUND)),
                  chinese ? "背景颜色" : "background colour");
    }
    SetWindowPos(m_dlg->hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ScriptedColours colours;
    colours.answers = {0xFF0000};
    m_dlg->picturePage().SetColourChooser(&colours);
    ASSERT_TRUE(m_dlg->model().OpenPicture(test::testdata_path(kPhoto)));
    choose(Page(), IDC_FIT_MODE, static_cast<int>(FitMode::Fit));
    click(Page(), IDC_BACKGROUND);
    EXPECT_EQ(colours.startedAt, std::vector<uint32_t>{0});
    EXPECT_EQ(m_dlg->model().Options().background, 0xFF0000u);
    EXPECT_EQ(m_dlg->model().CanvasSnapshot().at(80, 0) & 0xFFFFFF, 0xFF0000u);
    PictureState state;
    ASSERT_TRUE(convert_picture(state, test::testdata_path(kPhoto), InFolder("expected.bin"),
                                m_dlg->model().Options())
                    .ok);
    EXPECT_TRUE(test::read_file_bytes(InFolder("jpg.bin")) ==
                test::read_file_bytes(InFolder("expected.bin")));
    EXPECT_EQ(RegistrySettings(kTestSettingsKey).Read(kSettingBackground), "FF0000");
    PumpFor(milliseconds(100));
    RECT r{};
    GetWindowRect(GetDlgItem(Page(), IDC_BACKGROUND), &r);
    const Capture shown = capture_screen(r);
    EXPECT_EQ(shown.at(shown.width / 2, shown.height / 2), 0xFF0000u) << "no red swatch";

    click(Page(), IDC_BACKGROUND);  // cancelled
    EXPECT_EQ(colours.startedAt, (std::vector<uint32_t>{0, 0xFF0000}));
    EXPECT_EQ(m_dlg->model().Options().background, 0xFF0000u);
    m_dlg->picturePage().SetColourChooser(nullptr);

    OpenWindow({}, false);
    EXPECT_EQ(m_dlg->model().Options().background, 0xFF0000u);
}

// The button opens the system's colour dialog at the colour of the moment; Cancel keeps it.
TEST_F(WindowTest, BackgroundButtonOpensTheSystemsColourDialog) {
    OpenWindow({}, false);
    m_dlg->model().ChooseBackground(0x336699);
    std::array<UINT, 3> shown{};
    NextDialog dialog(m_dlg->hwnd(), [&](HWND dlg) {
        // The dialog's red, green and blue fields.
        for (int i = 0; i < 3; ++i) shown[i] = GetDlgItemInt(dlg, 706 + i, nullptr, FALSE);
        PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    click(Page(), IDC_BACKGROUND);
    dialog.Wait();
    EXPECT_TRUE(dialog.Seen());
    EXPECT_EQ(shown, (std::array<UINT, 3>{0x33, 0x66, 0x99}));
    EXPECT_EQ(m_dlg->model().Options().background, 0x336699u);
}

// With a simulated device its screen stands beside the preview, labelled, left of the buttons,
// and shows what reaches it from the simulator's thread.
TEST_F(WindowTest, DeviceScreenBesideThePageWithASimulatedDevice) {
    WindowOptions options;
    options.simulateDevice = true;
    OpenWindow(options, false);
    EXPECT_TRUE(visible(Page(), IDC_DEVICE_LABEL));
    EXPECT_EQ(text_of(GetDlgItem(Page(), IDC_DEVICE_LABEL)), "device");
    const RECT preview = m_dlg->picturePage().PreviewRect();
    const RECT device = m_dlg->picturePage().DeviceScreenRect();
    EXPECT_EQ(device.right - device.left, preview.right - preview.left);
    EXPECT_EQ(device.top, preview.top);
    EXPECT_GT(device.left, preview.right);
    RECT buttons{};
    GetWindowRect(GetDlgItem(Page(), IDC_OPEN_PICTURE), &buttons);
    MapWindowPoints(nullptr, Page(), reinterpret_cast<POINT*>(&buttons), 2);
    EXPECT_LT(device.right, buttons.left);
    PictureCanvas screen;
    screen.pixels.fill(0x336699);
    std::thread simulator([&] { m_dlg->model().OnDeviceScreen(screen); });
    simulator.join();
    EXPECT_TRUE(
        PumpUntil([&] { return m_dlg->picturePage().DeviceScreen().pixels == screen.pixels; }));
}

}  // namespace
}  // namespace orvelo::win32::testing
