// The simulated device's screen: what a download stored, decoded as the device shows it.
#include <gtest/gtest.h>

#include "../picture/gif_builder.h"
#include "picture/jpeg/jpeg_picture.h"
#include "screen_test_util.h"
#include "sim/device_model.h"
#include "sim_test_util.h"
#include "support/test_files.h"

using namespace orvelo;
using namespace orvelo::sim;
using namespace orvelo::sim::test;
using namespace std::chrono_literals;

namespace {

// Pixel values in the GIFs below are indices into this table: 1 is red, 2 green, 3 blue.
const std::vector<uint32_t> kColours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// 200 x 150: a red frame, then a green pixel at the screen's corner after 10 ms.
Bytes two_frame_gif() {
    // The second image covers a single pixel, so the rest of the screen stays red and the corner
    // alone tells the two frames apart.
    orvelo::test::GifBuilder gif;
    gif.header(200, 150, kColours)
        .graphic_control(1)
        .image({0, 0, 200, 150, std::vector<int>(200 * 150, 1)})
        .image({0, 0, 1, 1, {2}})
        .trailer();
    return gif.bytes();
}

}  // namespace

TEST(DeviceScreen, ShowsTheJpegThatADownloadStored) {
    DeviceModel device;
    const PictureCanvas sent = quarters();
    ScreenLog log;
    device.SetScreenListener([&log](const PictureCanvas& c) { log(c); });
    ASSERT_EQ(download(device, TransferKind::kPicture, jpeg_of(sent)).result, kResultOk);
    expect_shows(device.Screen(), sent);
    // Compares with the decoded corner instead of the one in `sent`, because JPEG is lossy and the
    // log looks for an exact colour.
    EXPECT_TRUE(log.wait_for_corner(device.Screen().at(0, 0)));
    // The listener holds a reference to `log`, which is destroyed before `device`, so it has to be
    // cleared first.
    device.SetScreenListener({});
}

TEST(DeviceScreen, ShowsOnlyWhatWasStoredAndCanBeShown) {
    DeviceModel device;
    const PictureCanvas sent = quarters();
    ASSERT_EQ(download(device, TransferKind::kPicture, jpeg_of(sent)).result, kResultOk);
    const PictureCanvas before = device.Screen();

    // Bytes the device cannot decode are stored, but the screen keeps the last picture.
    ASSERT_EQ(download(device, TransferKind::kPicture, pattern(700)).result, kResultOk);
    EXPECT_EQ(device.Screen().pixels, before.pixels);
    EXPECT_FALSE(render_device_picture(pattern(700)).has_value());

    // A download that fails its check stores nothing and shows nothing.
    PictureCanvas other;
    // A picture that would decode and has a different corner from `before`, so unchanged pixels
    // can only mean it was not shown.
    other.pixels.fill(0x00FF00);
    Bytes bytes = jpeg_of(other);
    // The host's sum is right; the refusal comes from this switch.
    device.SetEndResult(kResultBadSum);
    EXPECT_EQ(download(device, TransferKind::kPicture, bytes).result, kResultBadSum);
    EXPECT_EQ(device.Screen().pixels, before.pixels);
}

TEST(DeviceScreen, ALargerPictureShowsItsTopLeftCorner) {
    const std::string photo = ORVELO_TESTDATA "/jpeg/baseline/ijg_testorig_420_227x149.jpg";
    bool openFailed = false;
    const JpegPicture full = jpeg_decode_file(photo, 0, openFailed);
    ASSERT_EQ(full.result, DEC_OK);
    const auto shown = render_device_picture(orvelo::test::read_file_bytes(photo));
    ASSERT_TRUE(shown.has_value());
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x) {
            // Rows are as wide as the photo, not the canvas: with a width of 227, pixel (0, 1)
            // starts at byte 227 * 3 = 681.
            const uint8_t* p = &full.rgb[(static_cast<size_t>(y) * full.width + x) * 3];
            // An exact match is expected, without the tolerance of expect_shows, since both sides
            // decode the same file.
            ASSERT_EQ(shown->at(x, y), uint32_t(p[0]) << 16 | p[1] << 8 | p[2]) << x << "," << y;
        }

    orvelo::test::GifBuilder gif;
    // The second image lies inside the visible corner, so drawing it would turn (150, 120) red.
    gif.header(300, 200, kColours)
        .image({0, 0, 300, 200, std::vector<int>(300 * 200, 3)})
        .image({150, 120, 2, 2, {1, 1, 1, 1}})
        .trailer();
    const auto still = render_device_picture(gif.bytes());
    ASSERT_TRUE(still.has_value());
    EXPECT_EQ(still->at(0, 0), 0x0000FFu);
    EXPECT_EQ(still->at(159, 127), 0x0000FFu);
    EXPECT_EQ(still->at(150, 120), 0x0000FFu) << "a still is the first frame";
}

TEST(DeviceScreen, PlaysAStoredGifWhileWatched) {
    DeviceModel device;
    ASSERT_EQ(download(device, TransferKind::kPicture, two_frame_gif()).result, kResultOk);
    EXPECT_EQ(device.Screen().at(0, 0), 0xFF0000u) << "the first frame, unwatched";
    ScreenLog log;
    device.SetScreenListener([&log](const PictureCanvas& c) { log(c); });
    // Green exists only in the second frame, so seeing it proves that playback moved on.
    EXPECT_TRUE(log.wait_for_corner(0x00FF00));
    device.SetScreenListener({});
}
