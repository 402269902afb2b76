// The picture choices in the Qt window, used through its widgets as a user (or assistive
// technology) does: what "jpg.bin" holds and what the preview shows, the settings across a
// restart, the GIF line, the crop dragged in the preview, and the device's screen beside the
// page with a simulated device.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <optional>

#include "app/picture_choices.h"
#include "app/texts/choice_texts.h"
#include "gui/colour_chooser.h"
#include "gui/picture_preview.h"
#include "gui/qt_settings.h"
#include "gui_fixture.h"
#include "gui_test_support.h"
#include "platform/process_flags.h"

namespace orvelo::testing {
namespace {

constexpr const char* kPhoto = "jpeg/baseline/peacock_420_100x75.jpg";
constexpr const char* kWidePhoto = "jpeg/baseline/iptc_422_exifthumb_640x480.jpg";
constexpr const char* kLargeGif = "gif/valid/wuffs_harvesters_1165x859.gif";
constexpr const char* kSmallGif = "gif/valid/giflib_treescap_87a_40x40.gif";

// The window built, not started, over settings in an INI file of the test's own; a restart
// builds it again over the same file.
class ChoicesWindowTest : public ::testing::Test {
protected:
    void SetUp() override { Build(); }
    void TearDown() override {
        m_dlg.reset();
        g_exitRequested = 0;
        g_isChinese = 0;
    }
    CorveloDlg& Build(bool chinese = false, bool simulateDevice = false) {
        m_dlg.reset();
        g_exitRequested = 0;
        GuiOptions options;
        options.chinese = chinese;
        options.simulateDevice = simulateDevice;
        m_dlg = std::make_unique<CorveloDlg>(
            options, std::make_unique<gui::QtSettings>(m_config.filePath("orvelo.ini")));
        m_dlg->show();
        return *m_dlg;
    }
    m_dlg1& Page() { return *m_dlg->picturePage(); }
    void Open(const char* relative) {
        ASSERT_TRUE(m_dlg->model().OpenPicture(test::testdata(relative).toStdString()));
    }
    std::vector<uint8_t> JpgBin() const { return test::read_bytes(m_folder.file("jpg.bin")); }
    // What the conversion itself makes of `relative` with the window's choices.
    std::pair<PictureCanvas, std::vector<uint8_t>> Expected(const char* relative) {
        const QString out = m_folder.file("expected.bin");
        PictureState state;
        EXPECT_TRUE(convert_picture(state, test::testdata(relative).toStdString(),
                                    out.toStdString(), m_dlg->model().Options())
                        .ok);
        stop_gif_picture(state);
        return {state.snapshot(), test::read_bytes(out)};
    }

    QTemporaryDir m_config;
    test::WorkingFolder m_folder;
    std::unique_ptr<CorveloDlg> m_dlg;
};

TEST_F(ChoicesWindowTest, ControlsHaveTheirTextsAndNamesInBothLanguages) {
    const struct {
        bool chinese;
        const char* stretch;
        const char* smooth;
        const char* fitName;
    } cases[] = {{false, "stretch", "smooth", "how the picture fits the screen"},
                 {true, "拉伸", "平滑缩放", "图片如何适配屏幕"}};
    for (const auto& c : cases) {
        Build(c.chinese);
        EXPECT_EQ(Page().FitCombo()->count(), 3);
        EXPECT_EQ(Page().FitCombo()->itemText(0).toStdString(), c.stretch);
        EXPECT_EQ(Page().FitCombo()->accessibleName().toStdString(), c.fitName);
        EXPECT_EQ(Page().SmoothCheck()->text().toStdString(), c.smooth);
        EXPECT_EQ(Page().GifFitCheck()->text().toStdString(), choice_text(ChoiceText::GifFit));
        // Nothing about a GIF and no device screen until there is reason for them.
        EXPECT_FALSE(Page().GifLabel()->isVisible());
        EXPECT_FALSE(Page().GifFitCheck()->isVisible());
        EXPECT_FALSE(Page().DeviceScreen()->isVisible());
    }
}

// Each choice made in the widgets converts the open picture again: the preview and "jpg.bin"
// are what the conversion makes with it; and it is there again after a restart.
TEST_F(ChoicesWindowTest, ChoicesApplyAtOnceAndAreRememberedAcrossARestart) {
    Open(kWidePhoto);
    const std::vector<uint8_t> stretched = JpgBin();
    Page().FitCombo()->setCurrentIndex(static_cast<int>(FitMode::Fit));
    Page().SmoothCheck()->click();
    EXPECT_EQ(m_dlg->model().Options().fit, FitMode::Fit);
    EXPECT_TRUE(m_dlg->model().Options().smooth);
    const auto [preview, bin] = Expected(kWidePhoto);
    EXPECT_EQ(Page().Preview()->Frame().pixels, preview.pixels);
    EXPECT_TRUE(JpgBin() == bin);
    EXPECT_TRUE(JpgBin() != stretched);

    Build();
    EXPECT_EQ(Page().FitCombo()->currentIndex(), static_cast<int>(FitMode::Fit));
    EXPECT_TRUE(Page().SmoothCheck()->isChecked());
    EXPECT_FALSE(Page().GifFitCheck()->isChecked());
    EXPECT_EQ(gui::QtSettings(m_config.filePath("orvelo.ini")).Read(kSettingFit), "fit");
}

// The GIF line and its "fit to screen" show for a GIF larger than the screen only.
TEST_F(ChoicesWindowTest, GifLineShowsForAGifLargerThanTheScreenOnly) {
    Open(kLargeGif);
    EXPECT_TRUE(Page().GifLabel()->isVisible());
    EXPECT_TRUE(Page().GifFitCheck()->isVisible());
    EXPECT_EQ(Page().GifLabel()->text().toStdString(),
              "this GIF is 1165 × 859: the device shows its top-left 160 × 128");
    Page().GifFitCheck()->click();
    EXPECT_TRUE(m_dlg->model().Options().gifFit);
    EXPECT_TRUE(JpgBin() == Expected(kLargeGif).second);
    EXPECT_EQ(Page().GifLabel()->text().toStdString(),
              "this GIF is 1165 × 859: the device shows it fitted to its 160 × 128 screen");
    Open(kSmallGif);
    EXPECT_FALSE(Page().GifLabel()->isVisible());
    EXPECT_FALSE(Page().GifFitCheck()->isVisible());
    m_dlg->model().StopAnimation();
}

// In crop mode the picture is dragged with the mouse: the crop's centre moves against the hand
// and "jpg.bin" holds the new crop once the button is let go. The arrow keys move it too.
TEST_F(ChoicesWindowTest, DraggingThePictureMovesTheCrop) {
    Open(kWidePhoto);
    gui::PicturePreview* preview = Page().Preview();
    EXPECT_FALSE(preview->Draggable());
    Page().FitCombo()->setCurrentIndex(static_cast<int>(FitMode::Crop));
    ASSERT_TRUE(preview->Draggable());
    EXPECT_EQ(preview->accessibleDescription().toStdString(), choice_text(ChoiceText::CropHint));
    const std::vector<uint8_t> centred = JpgBin();
    QTest::mousePress(preview, Qt::LeftButton, {}, QPoint(80, 64));
    QTest::mouseMove(preview, QPoint(84, 64));
    ASSERT_TRUE(m_dlg->model().CropDragging());
    // 640 x 480 cropped to the screen's shape shows 600 x 480: 3.75 picture pixels a canvas
    // pixel, at one canvas pixel a logical pixel here.
    ASSERT_TRUE(m_dlg->model().Options().cropAt);
    EXPECT_NEAR((*m_dlg->model().Options().cropAt)[0], 320 - 4 * 3.75, 1e-6);
    QTest::mouseRelease(preview, Qt::LeftButton, {}, QPoint(84, 64));
    EXPECT_FALSE(m_dlg->model().CropDragging());
    EXPECT_TRUE(JpgBin() == Expected(kWidePhoto).second);
    EXPECT_TRUE(JpgBin() != centred);
    EXPECT_EQ(Page().Preview()->Frame().pixels, Expected(kWidePhoto).first.pixels);

    preview->setFocus();
    QTest::keyClick(preview, Qt::Key_Right);
    EXPECT_NEAR((*m_dlg->model().Options().cropAt)[0], 320 - 4 * 3.75 + 8 * 3.75, 1e-6);
    EXPECT_TRUE(JpgBin() == Expected(kWidePhoto).second);
}

// Answers the colour dialog from a list (cancels when it is empty) and keeps the colour each
// one started at.
struct ScriptedColours : gui::ColourChooser {
    std::deque<uint32_t> answers;
    std::vector<uint32_t> startedAt;
    std::optional<uint32_t> ChooseColour(QWidget*, uint32_t current) override {
        startedAt.push_back(current);
        if (answers.empty()) return std::nullopt;
        const uint32_t next = answers.front();
        answers.pop_front();
        return next;
    }
};

// The colour in the middle of the background button's swatch.
QRgb swatch_colour(QPushButton* button) {
    const QImage swatch = button->icon().pixmap(button->iconSize()).toImage();
    return swatch.pixel(swatch.width() / 2, swatch.height() / 2) & 0xFFFFFF;
}

// Fit's background: the button, named for assistive technology, opens the colour dialog at the
// colour of the moment; a colour chosen converts the fitted picture again, shows on the button
// and is there again after a restart; a dialog cancelled changes nothing.
TEST_F(ChoicesWindowTest, BackgroundButtonChoosesFitsBackground) {
    for (bool chinese : {true, false}) {
        Build(chinese);
        EXPECT_EQ(Page().BackgroundButton()->accessibleName().toStdString(),
                  chinese ? "背景颜色" : "background colour");
        EXPECT_EQ(Page().BackgroundButton()->toolTip(),
                  Page().BackgroundButton()->accessibleName());
    }
    EXPECT_EQ(swatch_colour(Page().BackgroundButton()), 0x000000u);
    ScriptedColours colours;
    colours.answers = {0xFF0000};
    Page().SetColourChooser(&colours);
    Open(kPhoto);
    Page().FitCombo()->setCurrentIndex(static_cast<int>(FitMode::Fit));
    Page().BackgroundButton()->click();
    EXPECT_EQ(colours.startedAt, std::vector<uint32_t>{0});
    EXPECT_EQ(m_dlg->model().Options().background, 0xFF0000u);
    const auto [preview, bin] = Expected(kPhoto);
    EXPECT_EQ(Page().Preview()->Frame().pixels, preview.pixels);
    EXPECT_EQ(Page().Preview()->Frame().at(80, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_TRUE(JpgBin() == bin);
    EXPECT_EQ(swatch_colour(Page().BackgroundButton()), 0xFF0000u);

    Page().BackgroundButton()->click();  // cancelled
    EXPECT_EQ(colours.startedAt, (std::vector<uint32_t>{0, 0xFF0000}));
    EXPECT_EQ(m_dlg->model().Options().background, 0xFF0000u);

    Build();
    EXPECT_EQ(m_dlg->model().Options().background, 0xFF0000u);
    EXPECT_EQ(swatch_colour(Page().BackgroundButton()), 0xFF0000u);
    EXPECT_EQ(gui::QtSettings(m_config.filePath("orvelo.ini")).Read(kSettingBackground), "FF0000");
}

// The button opens the toolkit's colour dialog at the colour of the moment; Cancel keeps it.
TEST_F(ChoicesWindowTest, BackgroundButtonOpensAColourDialog) {
    m_dlg->model().ChooseBackground(0x336699);
    QColor shown;
    on_next_modal([&](QWidget* w) {
        if (auto* dialog = qobject_cast<QColorDialog*>(w)) shown = dialog->currentColor();
    });
    Page().BackgroundButton()->click();
    EXPECT_EQ(shown, QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(m_dlg->model().Options().background, 0x336699u);
}

// With a simulated device its screen stands beside the page, labelled, and shows what the
// device's screen shows.
TEST_F(ChoicesWindowTest, DeviceScreenBesideThePageWithASimulatedDevice) {
    for (bool chinese : {false, true}) {
        Build(chinese, true);
        EXPECT_TRUE(Page().DeviceScreen()->isVisible());
        EXPECT_TRUE(Page().DeviceLabel()->isVisible());
        EXPECT_EQ(Page().DeviceLabel()->text().toStdString(), chinese ? "设备" : "device");
        EXPECT_EQ(Page().DeviceScreen()->accessibleName().toStdString(),
                  choice_text(ChoiceText::DeviceScreenName));
    }
    PictureCanvas screen;
    screen.pixels.fill(0x336699);
    std::thread device([&] { m_dlg->model().OnDeviceScreen(screen); });
    device.join();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Page().DeviceScreen()->Frame().pixels == screen.pixels; }, 5000));
}

}  // namespace
}  // namespace orvelo::testing

namespace orvelo::testing {
namespace {

// End to end with --simulate-device: a picture converted with a choice, sent to the simulated
// device, and the device's screen beside the page shows what arrived: the screen the device
// itself reports, close to the preview (the device decodes the JPEG the page encoded).
TEST_F(MainWindowTest, DeviceScreenShowsWhatArrivedAfterADownload) {
    test::WorkingFolder folder;
    GuiOptions options;
    options.simulateDevice = true;
    CorveloDlg& dlg = OpenWindow(options);
    dlg.WatchDeviceScreen(*m_device);
    ASSERT_TRUE(WaitConnected());
    dlg.picturePage()->FitCombo()->setCurrentIndex(static_cast<int>(FitMode::Fit));
    ASSERT_TRUE(dlg.model().OpenPicture(test::testdata(kWidePhoto).toStdString()));
    const PictureCanvas preview = dlg.picturePage()->Preview()->Frame();
    dlg.model().SendPicture();
    ASSERT_TRUE(WaitForPane(2, text(Text::PictureOk), 30000)) << dlg.PaneText(2).toStdString();
    const PictureCanvas device = m_device->Screen();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dlg.picturePage()->DeviceScreen()->Frame().pixels == device.pixels; }, 5000));
    double difference = 0;
    for (size_t i = 0; i < preview.pixels.size(); ++i)
        for (int shift : {16, 8, 0})
            difference += std::abs(static_cast<int>(preview.pixels[i] >> shift & 0xFF) -
                                   static_cast<int>(device.pixels[i] >> shift & 0xFF));
    EXPECT_LT(difference / (preview.pixels.size() * 3), 6.0);
}

}  // namespace
}  // namespace orvelo::testing
