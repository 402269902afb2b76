// The GIF animation in the preview: frames come from the animation thread but are painted on
// the GUI thread; a new picture takes the canvas over only once the animation has ended.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>
#include <set>

#include "gui/picture_page.h"
#include "gui/picture_preview.h"
#include "gui_test_support.h"
#include "picture/picture_conversion.h"

using namespace orvelo;
using test::read_bytes;
using test::serve_qt_until;
using test::testdata;

namespace {

constexpr const char* kAnimation = "gif/valid/wuffs_gifplayer_muybridge_380_frames.gif";
// Four 2 x 2 frames, half a second each, every one different.
constexpr const char* kFourFrames = "gif/valid/pygif_dispose_restore_background.gif";
constexpr const char* kSmallGif = "gif/valid/giflib_treescap_87a_40x40.gif";
constexpr const char* kPhoto = "jpeg/baseline/peacock_420_100x75.jpg";

struct Animation : ::testing::Test {
    test::WorkingFolder folder;
    m_dlg1 page;
    QSignalSpy refused{&page, &m_dlg1::pictureRefused};

    // Serves the GUI thread until the preview has shown `more` further frames.
    bool FramesAdvance(quint64 more) {
        const quint64 target = page.Preview()->FramesShown() + more;
        return serve_qt_until([&] { return page.Preview()->FramesShown() >= target; }, 10000);
    }
};

bool white_outside(const PictureCanvas& c, int width, int height) {
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            if ((x >= width || y >= height) && (c.at(x, y) & 0xFFFFFF) != 0xFFFFFF) return false;
    return true;
}

}  // namespace

TEST_F(Animation, GifPlaysInThePreviewAndHandsOverToAJpeg) {
    ASSERT_TRUE(page.OpenPicture(testdata(kFourFrames)));
    EXPECT_EQ(read_bytes(folder.file("jpg.bin")), read_bytes(testdata(kFourFrames)));
    std::set<std::vector<uint32_t>> seen;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(FramesAdvance(1)) << "the animation stopped after " << i << " frames";
        const auto& px = page.Preview()->Frame().pixels;
        seen.insert(std::vector<uint32_t>(px.begin(), px.end()));
    }
    EXPECT_GE(seen.size(), 3u) << "the preview does not change with the frames";

    ASSERT_TRUE(page.OpenPicture(testdata(kPhoto)));
    EXPECT_FALSE(page.AnimationRunning());
    PictureCanvas photo;
    ASSERT_TRUE(decode_jpeg_to_canvas(testdata(kPhoto).toStdString(), photo).ok);
    // Frames of the GIF still on their way must not cover the JPEG.
    const quint64 shown = page.Preview()->FramesShown();
    test::serve_qt_for(300);
    EXPECT_EQ(page.Preview()->FramesShown(), shown);
    EXPECT_EQ(page.Preview()->Frame().pixels, photo.pixels);
    EXPECT_EQ(page.CanvasSnapshot().pixels, photo.pixels);
    EXPECT_EQ(read_bytes(folder.file("jpg.bin"))[0], 0xFF);
}

TEST_F(Animation, FrameStillOnItsWayWhenAJpegOpensNeverCoversIt) {
    ASSERT_TRUE(page.OpenPicture(testdata(kFourFrames)));
    // The first frame is handed over while the GUI thread is busy elsewhere...
    QThread::msleep(100);
    // ...and the JPEG is opened before the GUI thread has looked at it.
    ASSERT_TRUE(page.OpenPicture(testdata(kPhoto)));
    test::serve_qt_for(100);
    PictureCanvas photo;
    ASSERT_TRUE(decode_jpeg_to_canvas(testdata(kPhoto).toStdString(), photo).ok);
    EXPECT_EQ(page.Preview()->Frame().pixels, photo.pixels);
}

TEST_F(Animation, FramesArePaintedOnlyByTheGuiThread) {
    ASSERT_TRUE(page.OpenPicture(testdata(kAnimation)));
    const quint64 shown = page.Preview()->FramesShown();
    // The animation thread runs on meanwhile, but it hands frames over; it paints none.
    QThread::msleep(400);
    EXPECT_EQ(page.Preview()->FramesShown(), shown);
    EXPECT_TRUE(FramesAdvance(1));
    page.StopAnimation();
}

TEST_F(Animation, SecondGifStartsOnWhite) {
    ASSERT_TRUE(page.OpenPicture(testdata(kAnimation)));
    ASSERT_TRUE(FramesAdvance(2));
    ASSERT_FALSE(white_outside(page.Preview()->Frame(), 40, 40));
    ASSERT_TRUE(page.OpenPicture(testdata(kSmallGif)));
    ASSERT_TRUE(FramesAdvance(1));
    EXPECT_TRUE(white_outside(page.Preview()->Frame(), 40, 40));
    EXPECT_TRUE(white_outside(page.CanvasSnapshot(), 40, 40));
    EXPECT_EQ(read_bytes(folder.file("jpg.bin")), read_bytes(testdata(kSmallGif)));
}

TEST_F(Animation, RefusedPictureLeavesTheAnimationPlaying) {
    ASSERT_TRUE(page.OpenPicture(testdata(kAnimation)));
    ASSERT_TRUE(FramesAdvance(1));
    for (const char* bad :
         {"jpeg/refuse/prog_sof2_ijg_420.jpg", "gif/corrupt/wuffs_no_frames.gif"}) {
        refused.clear();
        EXPECT_FALSE(page.OpenPicture(testdata(bad))) << bad;
        EXPECT_EQ(refused.count(), 1) << bad;
        EXPECT_TRUE(page.AnimationRunning()) << bad;
        EXPECT_TRUE(FramesAdvance(2)) << bad;
    }
    EXPECT_EQ(read_bytes(folder.file("jpg.bin")), read_bytes(testdata(kAnimation)));
}

TEST_F(Animation, ManyPicturesInQuickSuccessionKeepOneWriter) {
    for (int i = 0; i < 12; ++i) {
        const char* picture = i % 3 == 0 ? kAnimation : i % 3 == 1 ? kSmallGif : kPhoto;
        ASSERT_TRUE(page.OpenPicture(testdata(picture))) << picture;
        test::serve_qt_for(15);
    }
    // The last was the JPEG: the preview and the canvas hold it, whatever was in flight.
    PictureCanvas photo;
    ASSERT_TRUE(decode_jpeg_to_canvas(testdata(kPhoto).toStdString(), photo).ok);
    test::serve_qt_for(100);
    EXPECT_FALSE(page.AnimationRunning());
    EXPECT_EQ(page.Preview()->Frame().pixels, photo.pixels);
}

TEST(AnimationShutdown, PageClosedWhileAGifPlaysEndsItsThread) {
    test::WorkingFolder folder;
    for (int i = 0; i < 3; ++i) {
        auto page = std::make_unique<m_dlg1>();
        ASSERT_TRUE(page->OpenPicture(testdata(kAnimation)));
        test::serve_qt_for(20 * i);
        page.reset();  // joins the animation; a queued frame for it is dropped with it
        test::serve_qt_for(20);
    }
}
