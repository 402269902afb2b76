// The picture choices in orvelo.exe: kept in the registry, used through the page's controls as
// a user (or automation) does, the GIF line, the crop dragged in the preview, and the device's
// screen beside the page with a simulated device.
#include "app/picture_choices.h"
#include "app/texts/choice_texts.h"
#include "support/test_files.h"
#include "win32/registry_settings.h"
#include "window_fixture.h"

namespace orvelo::win32::testing {
namespace {

using std::chrono::milliseconds;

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
