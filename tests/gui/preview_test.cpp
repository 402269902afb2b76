// The preview: the canvas words as they are, whole-factor enlargement, its place on the page,
// and texts that are never clipped.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPushButton>

#include <QFrame>

#include "gui/picture_preview.h"
#include "gui_fixture.h"
#include "platform/process_flags.h"

using namespace orvelo;
using gui::PicturePreview;
using PreviewOnThePage = orvelo::testing::PageWindowTest;

namespace {

// Words of every kind the canvas holds: 0x00RRGGBB from the JPEG path, 0xFFFFFFFF white.
PictureCanvas pattern_canvas() {
    // Red follows x, green follows y and blue mixes both, so a swapped channel, a swapped axis or
    // a shifted row shows up as wrong pixels. At (40, 100): 280 % 256 = 0x18, 300 % 256 = 0x2C and
    // 40 ^ 100 = 0x4C, which makes the word 0x00182C4C.
    PictureCanvas c;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            c.at(x, y) = (x * 7 % 256) << 16 | (y * 3 % 256) << 8 | ((x ^ y) & 0xFF);
    // The two opposite corners get the extremes: white with its top byte set, and plain black.
    c.at(0, 0) = 0xFFFFFFFF;
    c.at(159, 127) = 0x00000000;
    return c;
}

QImage render_at(PicturePreview& preview, int scale, qreal dpr) {
    // The image has scale times the canvas size in device pixels; with a ratio equal to the scale
    // it is 160x128 in the widget's own units.
    QImage image(kCanvasWidth * scale, kCanvasHeight * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    // Magenta marks pixels the widget never painted. It can't be mistaken for the pattern: green 0
    // needs y = 0, and there blue equals x, which is at most 159.
    image.fill(Qt::magenta);
    preview.render(&image);
    return image;
}

}  // namespace

// Halves go up: 1.5 gives 2 and 2.5 gives 3, while 1.25 falls back to 1.
TEST(Preview, ScaleIsTheNearestWholeFactorAtLeastOne) {
    const struct {
        qreal dpr;
        int scale;
    } cases[] = {{0.75, 1}, {1.0, 1}, {1.25, 1}, {1.5, 2}, {2.0, 2}, {2.5, 3}, {3.0, 3}};
    for (const auto& c : cases) EXPECT_EQ(gui::preview_scale(c.dpr), c.scale) << c.dpr;
}

TEST(Preview, DrawsEachCanvasWordAsItsColourDevicePixelForDevicePixel) {
    PicturePreview preview;
    EXPECT_EQ(preview.sizeHint(), QSize(160, 128));
    preview.resize(preview.sizeHint());
    const PictureCanvas canvas = pattern_canvas();
    preview.SetFrame(canvas);
    for (int scale : {1, 2, 3}) {
        const QImage image = render_at(preview, scale, scale);
        // Mismatches are counted, not reported one by one: scale 3 alone compares 480 x 384
        // pixels.
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Integer division maps each block of scale x scale device pixels to one canvas
                // word: at scale 3, x = 6, 7 and 8 all read column 2. The masks drop the top byte,
                // which differs between canvas words and RGB32 pixels.
                const QRgb expected = canvas.at(x / scale, y / scale) & 0xFFFFFF;
                if ((image.pixel(x, y) & 0xFFFFFF) != expected) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "at scale " << scale;
    }
}

TEST_F(PreviewOnThePage, StartsWhiteInAFrameThatIsSeen) {
    const PictureCanvas& frame = Page().Preview()->Frame();
    for (uint32_t word : frame.pixels) ASSERT_EQ(word & 0xFFFFFF, 0xFFFFFFu);
    // White on the window's near-white would be invisible without its frame.
    auto* border = qobject_cast<QFrame*>(Page().Preview()->parentWidget());
    ASSERT_NE(border, nullptr);
    EXPECT_GT(border->frameWidth(), 0);
    // The room inside the border is exactly the canvas, so the frame takes nothing from the
    // picture.
    EXPECT_EQ(border->contentsRect().size(), QSize(160, 128));
}

TEST_F(PreviewOnThePage, StandsUnderTheComboBoxLeftOfTheButtons) {
    m_dlg1& page = Page();
    m_dlg->show();
    // The layout has to be applied before positions are read.
    QCoreApplication::processEvents();
    // The preview sits inside its frame, so its own geometry would be relative to that frame;
    // mapTo gives its place on the page.
    const QRect preview(page.Preview()->mapTo(&page, QPoint(0, 0)), page.Preview()->size());
    const QRect framed = page.Preview()->parentWidget()->geometry();
    const QRect combo = page.findChild<QComboBox*>()->geometry();
    const QRect open = test::button_with_text(&page, "open file")->geometry();
    EXPECT_EQ(preview.size(), QSize(160, 128));
    EXPECT_GE(framed.top(), combo.bottom());
    EXPECT_EQ(framed.left(), combo.left());
    EXPECT_LT(framed.right(), open.left());
    // Every button but "open file" lies beside the preview, as in the template.
    for (const char* text : {"send file", "sync time", "picture or time", "reset"}) {
        const QRect b = test::button_with_text(&page, text)->geometry();
        EXPECT_GT(b.left(), preview.right()) << text;
        // A button may start above the preview by up to its own height, which leaves room for
        // small layout offsets.
        EXPECT_GE(b.top(), preview.top() - b.height()) << text;
    }
}

TEST_F(PreviewOnThePage, NoTextIsClippedInEitherLanguageAtTheSmallestSize) {
    for (bool chinese : {false, true}) {
        CorveloDlg& dlg = Build(chinese);
        m_dlg1& page = Page();
        dlg.show();
        // Each language has its own text widths, so the minimum size is taken from the window just
        // built.
        dlg.resize(dlg.minimumSize());
        QCoreApplication::processEvents();
        for (QPushButton* b : page.findChildren<QPushButton*>()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            EXPECT_GE(b->height(), b->sizeHint().height()) << b->text().toStdString();
        }
        auto* combo = page.findChild<QComboBox*>();
        EXPECT_GE(combo->width(), combo->minimumSizeHint().width());
    }
}
