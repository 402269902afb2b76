// The simulated device's screen: what a download stored, decoded as the device shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "../picture/gif_builder.h"
#include "picture/jpeg/jpeg_encoder.h"
#include "picture/jpeg/jpeg_picture.h"
#include "sim/device_model.h"
#include "sim_test_util.h"
#include "support/test_files.h"

using namespace orvelo;
using namespace orvelo::sim;
using namespace orvelo::sim::test;
using namespace std::chrono_literals;

namespace {

// Four flat quarters, so a JPEG of them comes back within a few levels everywhere but at the
// seams.
PictureCanvas quarters() {
    PictureCanvas canvas;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            canvas.at(x, y) = x < kCanvasWidth / 2 ? (y < kCanvasHeight / 2 ? 0xFF0000 : 0x00FF00)
                                                   : (y < kCanvasHeight / 2 ? 0x0000FF : 0x202020);
    return canvas;
}

Bytes jpeg_of(const PictureCanvas& canvas) {
    std::FILE* f = std::tmpfile();
    std::string error;
    EXPECT_TRUE(encode_canvas_jpeg_stream(f, canvas, error)) << error;
    Bytes bytes(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

int channel_distance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// Away from the quarters' seams, where a JPEG blurs.
void expect_shows(const PictureCanvas& screen, const PictureCanvas& sent) {
    for (int y : {8, 40, 90, 120})
        for (int x : {8, 60, 100, 150})
            EXPECT_LE(channel_distance(screen.at(x, y), sent.at(x, y)), 8) << x << "," << y;
}

const std::vector<uint32_t> kColours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// 200 x 150: a red frame, then a green pixel at the screen's corner after 10 ms.
Bytes two_frame_gif() {
    orvelo::test::GifBuilder gif;
    gif.header(200, 150, kColours)
        .graphic_control(1)
        .image({0, 0, 200, 150, std::vector<int>(200 * 150, 1)})
        .image({0, 0, 1, 1, {2}})
        .trailer();
    return gif.bytes();
}

class ScreenLog {
public:
    void operator()(const PictureCanvas& c) {
        std::lock_guard lock(m_mutex);
        m_corners.push_back(c.at(0, 0));
        m_changed.notify_all();
    }
    bool wait_for_corner(uint32_t colour) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 5s, [&] {
            return std::find(m_corners.begin(), m_corners.end(), colour) != m_corners.end();
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_corners;
};

}  // namespace

TEST(DeviceScreen, ShowsTheJpegThatADownloadStored) {
    DeviceModel device;
    const PictureCanvas sent = quarters();
    ScreenLog log;
    device.SetScreenListener([&log](const PictureCanvas& c) { log(c); });
    ASSERT_EQ(download(device, TransferKind::kPicture, jpeg_of(sent)).result, kResultOk);
    expect_shows(device.Screen(), sent);
    EXPECT_TRUE(log.wait_for_corner(device.Screen().at(0, 0)));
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
    other.pixels.fill(0x00FF00);
    Bytes bytes = jpeg_of(other);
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
            const uint8_t* p = &full.rgb[(static_cast<size_t>(y) * full.width + x) * 3];
            ASSERT_EQ(shown->at(x, y), uint32_t(p[0]) << 16 | p[1] << 8 | p[2]) << x << "," << y;
        }

    orvelo::test::GifBuilder gif;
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
    EXPECT_TRUE(log.wait_for_corner(0x00FF00));
    device.SetScreenListener({});
}
