// The picture choices of the page model without any window: kept in the settings, applied to
// what "jpg.bin" holds and what the preview shows, the GIF line, the crop dragged in the
// preview and the simulated device's screen handed to the UI thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/crop_preview.h"
#include "app/picture_choices.h"
#include "app/picture_page_model.h"
#include "app/utf16.h"
#include "platform/process_flags.h"
#include "support/recording_page_view.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

using namespace orvelo;
using test::RecordingPageView;
using test::testdata_path;

namespace {

constexpr const char* kPhoto = "jpeg/baseline/peacock_420_100x75.jpg";
constexpr const char* kWidePhoto = "jpeg/baseline/iptc_422_exifthumb_640x480.jpg";
constexpr const char* kLargeGif = "gif/valid/wuffs_harvesters_1165x859.gif";
constexpr const char* kSmallGif = "gif/valid/giflib_treescap_87a_40x40.gif";

// A model over settings that outlive it (a restart is a second model over the same settings),
// in a folder of its own where it writes "jpg.bin".
struct Choices : ::testing::Test {
    test::TempDir folder{"picture-choices"};
    std::filesystem::path previous = std::filesystem::current_path();
    MemorySettings settings;
    std::unique_ptr<RecordingPageView> view;
    std::unique_ptr<PicturePageModel> model;

    Choices() {
        std::filesystem::current_path(path_from_utf8(folder.path("")));
        Restart();
    }
    ~Choices() override {
        model.reset();
        std::filesystem::current_path(previous);
        g_isChinese = 0;
    }
    void Restart() {
        model.reset();
        view = std::make_unique<RecordingPageView>();
        model = std::make_unique<PicturePageModel>(*view, &settings);
        model->Show();
    }
    std::vector<uint8_t> JpgBin() const { return test::read_file_bytes(folder.path("jpg.bin")); }

    // What the conversion itself makes of `relative` with `options`: the preview's picture and
    // the content of "jpg.bin", without the model.
    std::pair<PictureCanvas, std::vector<uint8_t>> Expected(const char* relative,
                                                            const PictureOptions& options) {
        const std::string out = folder.path("expected.bin");
        PictureState state;
        const ConversionResult result =
            convert_picture(state, testdata_path(relative), out, options);
        EXPECT_TRUE(result.ok) << relative;
        stop_gif_picture(state);
        return {state.snapshot(), test::read_file_bytes(out)};
    }
};

TEST(PictureSettings, StoredChoicesComeBackAndUnknownValuesKeepTheDefaults) {
    MemorySettings settings;
    PictureOptions chosen;
    chosen.fit = FitMode::Crop;
    chosen.smooth = true;
    chosen.gifFit = true;
    chosen.background = 0x12AB34;
    chosen.cropAt = std::array<double, 2>{5, 6};
    ASSERT_TRUE(save_picture_options(settings, chosen));
    EXPECT_EQ(settings.Read(kSettingFit), "crop");
    EXPECT_EQ(settings.Read(kSettingBackground), "12AB34");
    PictureOptions loaded = load_picture_options(settings);
    EXPECT_FALSE(loaded.cropAt);  // a crop's centre belongs to one picture
    loaded.cropAt = chosen.cropAt;
    EXPECT_EQ(loaded, chosen);

    const struct {
        const char* name;
        const char* value;
    } unknown[] = {{kSettingFit, "zoom"},      {kSettingFit, ""},
                   {kSettingSmooth, "yes"},    {kSettingGifFit, "2"},
                   {kSettingBackground, "12"}, {kSettingBackground, "GGGGGG"}};
    for (const auto& c : unknown) {
        MemorySettings odd;
        odd.Write(c.name, c.value);
        EXPECT_EQ(load_picture_options(odd), PictureOptions{}) << c.name << "=" << c.value;
    }
}

// Each choice is remembered across a restart and shown as it was left.
TEST_F(Choices, ChoicesAreRememberedAcrossARestart) {
    EXPECT_EQ(view->choices.back(), PictureChoices{});
    model->ChooseFit(FitMode::Fit);
    model->ChooseSmooth(true);
    model->ChooseGifFit(true);
    Restart();
    EXPECT_EQ(model->Options().fit, FitMode::Fit);
    EXPECT_TRUE(model->Options().smooth);
    EXPECT_TRUE(model->Options().gifFit);
    ASSERT_FALSE(view->choices.empty());
    EXPECT_EQ(view->choices.back().fit, FitMode::Fit);
    EXPECT_TRUE(view->choices.back().smooth);
    EXPECT_TRUE(view->choices.back().gifFit);
}

// A change of choice converts the open picture again: the preview shows, and "jpg.bin" holds,
// exactly what the conversion makes of the picture with the new choices.
TEST_F(Choices, AChangeConvertsTheOpenPictureAgain) {
    ASSERT_TRUE(model->OpenPicture(testdata_path(kPhoto)));
    const struct {
        const char* what;
        std::function<void()> choose;
    } steps[] = {
        {"fit", [&] { model->ChooseFit(FitMode::Fit); }},
        {"smooth", [&] { model->ChooseSmooth(true); }},
        {"crop", [&] { model->ChooseFit(FitMode::Crop); }},
        {"stretch again", [&] { model->ChooseFit(FitMode::Stretch); }},
    };
    std::vector<uint8_t> last = JpgBin();
    for (const auto& step : steps) {
        step.choose();
        const auto [preview, bin] = Expected(kPhoto, model->Options());
        EXPECT_EQ(view->frames.back().pixels, preview.pixels) << step.what;
        EXPECT_EQ(JpgBin(), bin) << step.what;
        EXPECT_TRUE(JpgBin() != last) << step.what;
        last = JpgBin();
    }
    // Fit keeps the 4:3 photo whole: the rows above and below it are the background.
    model->ChooseFit(FitMode::Fit);
    EXPECT_EQ(view->frames.back().at(80, 0) & 0xFFFFFF, 0u);
    EXPECT_NE(view->frames.back().at(80, 64) & 0xFFFFFF, 0u);
}

// The line about what the device shows appears for a GIF larger than the screen only, with the
// GIF's own size, in the language of the moment.
TEST_F(Choices, GifLineOnlyForAGifLargerThanTheScreen) {
    const struct {
        const char* picture;
        uint32_t chinese;
        const char* line;
    } cases[] = {
        {kLargeGif, 0, "this GIF is 1165 × 859: the device shows its top-left 160 × 128"},
        {kLargeGif, 1, "此 GIF 为 1165 × 859：设备只显示其左上角的 160 × 128"},
        {kSmallGif, 0, ""},
        {kPhoto, 0, ""},
        {"jpeg/baseline/flower_2268x1512_444.jpg", 0, ""},
    };
    for (const auto& c : cases) {
        g_isChinese = c.chinese;
        std::string picture = testdata_path(c.picture);
        if (std::string(c.picture).find("flower") != std::string::npos)
            picture = testdata_path("jpeg/baseline/large/flower_2268x1512_444.jpg");
        ASSERT_TRUE(model->OpenPicture(picture)) << c.picture;
        EXPECT_EQ(view->choices.back().gifLine, c.line) << c.picture;
    }
    model->StopAnimation();
}

// Once "fit to screen" is ticked the line says what the device shows then: the GIF fitted to
// the screen, not its corner; unticked, the corner again.
TEST_F(Choices, GifLineSaysWhatTheDeviceShowsAfterTheChoice) {
    const struct {
        uint32_t chinese;
        const char* corner;
        const char* fitted;
    } cases[] = {
        {0, "this GIF is 1165 × 859: the device shows its top-left 160 × 128",
         "this GIF is 1165 × 859: the device shows it fitted to its 160 × 128 screen"},
        {1, "此 GIF 为 1165 × 859：设备只显示其左上角的 160 × 128",
         "此 GIF 为 1165 × 859：设备显示缩放到其 160 × 128 屏幕的画面"},
    };
    for (const auto& c : cases) {
        g_isChinese = c.chinese;
        ASSERT_TRUE(model->OpenPicture(testdata_path(kLargeGif)));
        EXPECT_EQ(view->choices.back().gifLine, c.corner);
        model->ChooseGifFit(true);
        EXPECT_TRUE(view->choices.back().gifFit);
        EXPECT_EQ(view->choices.back().gifLine, c.fitted);
        model->ChooseGifFit(false);
        EXPECT_EQ(view->choices.back().gifLine, c.corner);
    }
    model->StopAnimation();
}

// "fit to screen" rewrites a large GIF; a GIF that fits is sent as it is whatever the choice.
TEST_F(Choices, FitToScreenChangesALargeGifOnly) {
    ASSERT_TRUE(model->OpenPicture(testdata_path(kSmallGif)));
    const std::vector<uint8_t> small = JpgBin();
    model->ChooseGifFit(true);
    EXPECT_EQ(JpgBin(), small);
    EXPECT_EQ(JpgBin(), test::read_file_bytes(testdata_path(kSmallGif)));

    model->ChooseGifFit(false);
    ASSERT_TRUE(model->OpenPicture(testdata_path(kLargeGif)));
    EXPECT_EQ(JpgBin(), test::read_file_bytes(testdata_path(kLargeGif)));
    model->ChooseGifFit(true);
    // Whatever the fitting makes of it (its own tests say what that is), "jpg.bin" holds it.
    EXPECT_TRUE(JpgBin() == Expected(kLargeGif, model->Options()).second);
    model->StopAnimation();
}

// In crop mode the picture is dragged in the preview: the crop's centre moves against the
// drag, stays inside the picture, and on release "jpg.bin" holds that crop.
TEST_F(Choices, DraggingTheCropMovesItsCentre) {
    ASSERT_TRUE(model->OpenPicture(testdata_path(kWidePhoto)));
    EXPECT_FALSE(view->choices.back().cropDrag);  // stretch: nothing to drag
    model->DragCrop(10, 0);
    EXPECT_FALSE(model->CropDragging());
    model->ChooseFit(FitMode::Crop);
    ASSERT_TRUE(view->choices.back().cropDrag);
    const std::vector<uint8_t> centred = JpgBin();
    // 640 x 480 cropped to the screen's shape: 600 x 480 shows, 40 pixels of room sideways.
    const size_t framesBefore = view->frames.size();
    model->DragCrop(2, 0);
    ASSERT_TRUE(model->CropDragging());
    ASSERT_TRUE(model->Options().cropAt);
    EXPECT_NEAR((*model->Options().cropAt)[0], 320 - 2 * 600.0 / 160, 1e-9);
    EXPECT_NEAR((*model->Options().cropAt)[1], 240, 1e-9);
    EXPECT_GT(view->frames.size(), framesBefore);  // the preview follows while it moves
    EXPECT_EQ(JpgBin(), centred);                  // but nothing is written yet
    model->DragCrop(500, 30);                      // far past the left edge: the crop stops there
    EXPECT_NEAR((*model->Options().cropAt)[0], 300, 1e-9);
    EXPECT_NEAR((*model->Options().cropAt)[1], 240, 1e-9);
    model->DropCrop();
    EXPECT_FALSE(model->CropDragging());
    const auto [preview, bin] = Expected(kWidePhoto, model->Options());
    EXPECT_EQ(JpgBin(), bin);
    EXPECT_TRUE(JpgBin() != centred);
    EXPECT_EQ(view->frames.back().pixels, preview.pixels);
    // A new picture starts centred.
    ASSERT_TRUE(model->OpenPicture(testdata_path(kPhoto)));
    EXPECT_FALSE(model->Options().cropAt);
}

// The arrow keys move the crop a step at a time, more of the picture showing on the arrow's
// side, and "jpg.bin" holds each new crop at once; outside crop mode they do nothing.
TEST_F(Choices, ArrowKeysMoveTheCropAStepAtATime) {
    ASSERT_TRUE(model->OpenPicture(testdata_path(kWidePhoto)));
    const std::vector<uint8_t> stretched = JpgBin();
    model->MoveCrop(1, 0);
    EXPECT_FALSE(model->Options().cropAt);
    EXPECT_EQ(JpgBin(), stretched);
    model->ChooseFit(FitMode::Crop);
    // 600 x 480 of the 640 x 480 shows: the centre may go from 300 to 340, and an arrow moves
    // it 8 canvas pixels of 3.75 picture pixels.
    const struct {
        int dx, dy;
        double x;
    } steps[] = {{1, 0, 340}, {-1, 0, 310}, {-1, 0, 300}, {0, 1, 300}, {0, -1, 300}};
    for (const auto& step : steps) {
        model->MoveCrop(step.dx, step.dy);
        EXPECT_FALSE(model->CropDragging());
        ASSERT_TRUE(model->Options().cropAt);
        EXPECT_NEAR((*model->Options().cropAt)[0], step.x, 1e-9) << step.dx << "," << step.dy;
        EXPECT_NEAR((*model->Options().cropAt)[1], 240, 1e-9);
        const auto [preview, bin] = Expected(kWidePhoto, model->Options());
        EXPECT_EQ(JpgBin(), bin);
        EXPECT_EQ(view->frames.back().pixels, preview.pixels);
    }
}

// Fit's background is stored at once, and changes the picture only where it shows: around a
// fitted one. The 4:3 photo fitted leaves rows above and below it.
TEST_F(Choices, BackgroundConvertsAgainInFitModeOnly) {
    ASSERT_TRUE(model->OpenPicture(testdata_path(kPhoto)));
    const std::vector<uint8_t> stretched = JpgBin();
    const size_t framesBefore = view->frames.size();
    model->ChooseBackground(0xFF0000);
    EXPECT_EQ(model->Options().background, 0xFF0000u);
    EXPECT_EQ(view->choices.back().background, 0xFF0000u);
    EXPECT_EQ(settings.Read(kSettingBackground), "FF0000");
    EXPECT_EQ(JpgBin(), stretched);
    EXPECT_EQ(view->frames.size(), framesBefore);  // not converted again
    model->ChooseFit(FitMode::Fit);
    EXPECT_EQ(view->frames.back().at(80, 0) & 0xFFFFFF, 0xFF0000u);
    const std::vector<uint8_t> red = JpgBin();
    model->ChooseBackground(0x00FF00);
    const auto [preview, bin] = Expected(kPhoto, model->Options());
    EXPECT_EQ(view->frames.back().pixels, preview.pixels);
    EXPECT_EQ(view->frames.back().at(80, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(JpgBin(), bin);
    EXPECT_TRUE(JpgBin() != red);
    Restart();
    EXPECT_EQ(model->Options().background, 0x00FF00u);
    EXPECT_EQ(view->choices.back().background, 0x00FF00u);
}

// While a download runs "jpg.bin" must not change: the choices are off and a change (which
// automation could still send) leaves them, the file and the settings as they were.
TEST_F(Choices, NoChangeWhileADownloadRuns) {
    ASSERT_TRUE(model->OpenPicture(testdata_path(kPhoto)));
    const std::vector<uint8_t> bin = JpgBin();
    model->OnTransferQueued(kTransferPicture);
    EXPECT_FALSE(view->Enabled(PageControl::Choices));
    model->ChooseFit(FitMode::Fit);
    model->ChooseSmooth(true);
    model->ChooseBackground(0x123456);
    EXPECT_EQ(model->Options(), PictureOptions{});
    EXPECT_EQ(view->choices.back(), model->Choices());
    EXPECT_EQ(JpgBin(), bin);
    EXPECT_FALSE(settings.Read(kSettingFit));
    EXPECT_FALSE(settings.Read(kSettingBackground));
    model->OnTransferEnded({kTransferPicture, TransferOutcome::Ok, 0});
    EXPECT_TRUE(view->Enabled(PageControl::Choices));
}

// The simulator's screen arrives on its own thread; the view gets the newest on the UI thread,
// once for any number of changes that came before it ran.
TEST_F(Choices, DeviceScreenReachesTheViewOnTheUiThread) {
    PictureCanvas first, second;
    first.pixels.fill(0x112233);
    second.pixels.fill(0x445566);
    std::thread simulator([&] {
        model->OnDeviceScreen(first);
        model->OnDeviceScreen(second);
    });
    simulator.join();
    EXPECT_TRUE(view->deviceScreens.empty());
    view->RunPending();
    ASSERT_EQ(view->deviceScreens.size(), 1u);
    EXPECT_EQ(view->deviceScreens[0].pixels, second.pixels);
    model->OnDeviceScreen(first);
    view->RunPending();
    ASSERT_EQ(view->deviceScreens.size(), 2u);
    EXPECT_EQ(view->deviceScreens[1].pixels, first.pixels);
}

// The approximation the preview follows while a crop moves: the part of the stretched whole
// that the crop covers, enlarged.
TEST(CropApproximation, TakesThePartOfTheWholeThatShows) {
    PictureCanvas whole;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            whole.at(x, y) = static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y);
    // The whole picture over the whole canvas: the whole itself.
    const PictureCanvas same =
        crop_approximation(whole, 320, 256, FitPlacement{0, 0, 320, 256, 0, 0, 160, 128}, 0);
    EXPECT_EQ(same.pixels, whole.pixels);
    // Its right half enlarged twice: canvas column x shows whole column 80 + x / 2.
    const PictureCanvas right =
        crop_approximation(whole, 320, 256, FitPlacement{160, 0, 160, 256, 0, 0, 160, 128}, 0);
    for (int x : {1, 40, 99, 157}) EXPECT_NEAR(right.at(x, 64) >> 16, 80 + x / 2.0 - 0.25, 1);
    // Placed inside the canvas: the rest is the background.
    const PictureCanvas boxed = crop_approximation(
        whole, 320, 256, FitPlacement{0, 0, 320, 256, 20, 0, 120, 128}, 0x00FF00);
    EXPECT_EQ(boxed.at(0, 10), 0x00FF00u);
    EXPECT_EQ(boxed.at(159, 10), 0x00FF00u);
}

}  // namespace
