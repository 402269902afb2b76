// The GIF animation in the preview: frames come from the animation thread but are painted on
// the GUI thread; a new picture takes the canvas over only once the animation has ended.
#include <gtest/gtest.h>

#include <QThread>
#include <set>

#include "gui/picture_preview.h"
#include "gui_fixture.h"
#include "picture/picture_conversion.h"

namespace orvelo::testing {
namespace {

using test::read_bytes;
using test::serve_qt_until;
using test::testdata;

constexpr const char* kAnimation = "gif/valid/wuffs_gifplayer_muybridge_380_frames.gif";
// Four 2 x 2 frames, half a second each, every one different.
constexpr const char* kFourFrames = "gif/valid/pygif_dispose_restore_background.gif";
constexpr const char* kSmallGif = "gif/valid/giflib_treescap_87a_40x40.gif";
constexpr const char* kPhoto = "jpeg/baseline/peacock_420_100x75.jpg";

struct Animation : PageWindowTest {
    // Serves the GUI thread until the preview has shown `more` further frames.
    bool FramesAdvance(quint64 more) {
        const quint64 target = Page().Preview()->FramesShown() + more;
        return serve_qt_until([&] { return Page().Preview()->FramesShown() >= target; }, 10000);
    }
    bool Open(const char* relative) {
        return Model().OpenPicture(testdata(relative).toStdString());
    }
    QString JpgBin() const { return m_folder.file("jpg.bin"); }
};

bool white_outside(const PictureCanvas& c, int width, int height) {
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            if ((x >= width || y >= height) && (c.at(x, y) & 0xFFFFFF) != 0xFFFFFF) return false;
    return true;
}

TEST_F(Animation, GifPlaysInThePreviewAndHandsOverToAJpeg) {
    ASSERT_TRUE(Open(kFourFrames));
    EXPECT_EQ(read_bytes(JpgBin()), read_bytes(testdata(kFourFrames)));
    std::set<std::vector<uint32_t>> seen;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(FramesAdvance(1)) << "the animation stopped after " << i << " frames";
        const auto& px = Page().Preview()->Frame().pixels;
        seen.insert(std::vector<uint32_t>(px.begin(), px.end()));
    }
    EXPECT_GE(seen.size(), 3u) << "the preview does not change with the frames";

    ASSERT_TRUE(Open(kPhoto));
    EXPECT_FALSE(Model().AnimationRunning());
    const CheckedPicture checked = check_picture(testdata(kPhoto).toStdString());
    ASSERT_TRUE(checked.result.ok);
    const PictureCanvas& photo = *checked.canvas;
    // Frames of the GIF still on their way must not cover the JPEG.
    const quint64 shown = Page().Preview()->FramesShown();
    test::serve_qt_for(300);
    EXPECT_EQ(Page().Preview()->FramesShown(), shown);
    EXPECT_EQ(Page().Preview()->Frame().pixels, photo.pixels);
    EXPECT_EQ(Model().CanvasSnapshot().pixels, photo.pixels);
    EXPECT_EQ(read_bytes(JpgBin())[0], 0xFF);
}

TEST_F(Animation, FrameStillOnItsWayWhenAJpegOpensNeverCoversIt) {
    ASSERT_TRUE(Open(kFourFrames));
    // The first frame is handed over while the GUI thread is busy elsewhere...
    QThread::msleep(100);
    // ...and the JPEG is opened before the GUI thread has looked at it.
    ASSERT_TRUE(Open(kPhoto));
    test::serve_qt_for(100);
    const CheckedPicture checked = check_picture(testdata(kPhoto).toStdString());
    ASSERT_TRUE(checked.result.ok);
    const PictureCanvas& photo = *checked.canvas;
    EXPECT_EQ(Page().Preview()->Frame().pixels, photo.pixels);
}

TEST_F(Animation, FramesArePaintedOnlyByTheGuiThread) {
    ASSERT_TRUE(Open(kAnimation));
    const quint64 shown = Page().Preview()->FramesShown();
    // The animation thread runs on meanwhile, but it hands frames over; it paints none.
    QThread::msleep(400);
    EXPECT_EQ(Page().Preview()->FramesShown(), shown);
    EXPECT_TRUE(FramesAdvance(1));
    Model().StopAnimation();
}

TEST_F(Animation, SecondGifStartsOnWhite) {
    ASSERT_TRUE(Open(kAnimation));
    ASSERT_TRUE(FramesAdvance(2));
    ASSERT_FALSE(white_outside(Page().Preview()->Frame(), 40, 40));
    ASSERT_TRUE(Open(kSmallGif));
    ASSERT_TRUE(FramesAdvance(1));
    EXPECT_TRUE(white_outside(Page().Preview()->Frame(), 40, 40));
    EXPECT_TRUE(white_outside(Model().CanvasSnapshot(), 40, 40));
    EXPECT_EQ(read_bytes(JpgBin()), read_bytes(testdata(kSmallGif)));
}

TEST_F(Animation, RefusedPictureLeavesTheAnimationPlaying) {
    ASSERT_TRUE(Open(kAnimation));
    ASSERT_TRUE(FramesAdvance(1));
    for (const char* bad :
         {"jpeg/refuse/prog_sof2_ijg_420.jpg", "gif/corrupt/wuffs_no_frames.gif"}) {
        EXPECT_FALSE(Open(bad)) << bad;
        EXPECT_TRUE(m_dlg->PaneText(2).startsWith("picture not used: ")) << bad;
        EXPECT_TRUE(Model().AnimationRunning()) << bad;
        EXPECT_TRUE(FramesAdvance(2)) << bad;
    }
    EXPECT_EQ(read_bytes(JpgBin()), read_bytes(testdata(kAnimation)));
}

TEST_F(Animation, ManyPicturesInQuickSuccessionKeepOneWriter) {
    for (int i = 0; i < 12; ++i) {
        const char* picture = i % 3 == 0 ? kAnimation : i % 3 == 1 ? kSmallGif : kPhoto;
        ASSERT_TRUE(Open(picture)) << picture;
        test::serve_qt_for(15);
    }
    // The last was the JPEG: the preview and the canvas hold it, whatever was in flight.
    const CheckedPicture checked = check_picture(testdata(kPhoto).toStdString());
    ASSERT_TRUE(checked.result.ok);
    const PictureCanvas& photo = *checked.canvas;
    test::serve_qt_for(100);
    EXPECT_FALSE(Model().AnimationRunning());
    EXPECT_EQ(Page().Preview()->Frame().pixels, photo.pixels);
}

TEST_F(Animation, WindowClosedWhileAGifPlaysEndsItsThread) {
    for (int i = 0; i < 3; ++i) {
        Build(false);
        ASSERT_TRUE(Open(kAnimation));
        test::serve_qt_for(20 * i);
        m_dlg.reset();  // joins the animation; a queued frame for it is dropped with it
        g_exitRequested = 0;
        test::serve_qt_for(20);
    }
}

}  // namespace
}  // namespace orvelo::testing
