/*
 * Feeds GIF bytes to GifRenderer and checks the pixels, delays and return codes that come out.
 * Most tests build a stream with GifBuilder, hand it to play() and inspect the canvas copies it
 * returns. The canvas persists between images, so a copy shows everything drawn up to that point,
 * not one image alone. Tests that need drawing offsets, a canvas of another size or a second pass
 * drive the renderer themselves: set_canvas, then read_header, then next_frame until it returns
 * non-zero. The GifRenderer tests expect values worked out by hand, while the GifRendererFiles
 * tests compare with giflib, with a twin picture, or only check that playing ends.
 */
#include "picture/gif/gif_renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "picture/gif_builder.h"
#include "support/giflib_oracle.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

using namespace orvelo;
using namespace orvelo::test;
namespace fs = std::filesystem;

namespace {

// What a canvas pixel holds until something is drawn on it. The top byte is set, while drawn
// colours are expected as plain 24-bit values, so an untouched pixel differs even from a drawn
// white of 0x00FFFFFF.
constexpr uint32_t kWhite = 0xFFFFFFFF;
// Four different colours, so a pixel's value tells which index drew it: 0 is red, 1 green, 2 blue
// and 3 is 0x123456.
const std::vector<uint32_t> kFour = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};

// The state after one next_frame call: a full copy of the canvas, including what earlier images
// left there, and the delay reported with it.
struct Frame {
    PictureCanvas canvas;
    uint16_t delay;
};

// The outcome of one pass. headerResult starts at -1, which is neither the 0 of an accepted header
// nor the 1 of a refused one.
struct Playback {
    int headerResult = -1;
    std::vector<Frame> frames;
};

// Plays the file once, as one pass of the animation does, on a fresh renderer and white canvas.
Playback play(const std::vector<uint8_t>& bytes, size_t frameCap = 100000) {
    auto renderer = std::make_unique<GifRenderer>();
    auto canvas = std::make_unique<PictureCanvas>();
    // The renderer draws through this pointer, so the canvas has to stay alive for as long as
    // next_frame is called.
    renderer->set_canvas(canvas.get());
    Playback p;
    // The result is stored but not acted on: next_frame is called even after a refusal, which lets
    // HeaderRefusals check that no frame comes out of a refused file.
    p.headerResult = renderer->read_header(bytes.data(), bytes.size());
    uint16_t delay = 0;
    // The cap is tested before the call, so at most frameCap frames are stored and a stream that
    // keeps yielding frames still stops. Storing *canvas by value keeps later images from changing
    // the frames already collected.
    while (p.frames.size() < frameCap && renderer->next_frame(0, 0, delay) == 0)
        p.frames.push_back({*canvas, delay});
    return p;
}

std::vector<int> filled(size_t n, int index) {
    // The parentheses matter: they select the count-and-value constructor, where braces would ask
    // for a list of two elements.
    return std::vector<int>(n, index);
}

PictureCanvas white() {
    return PictureCanvas();
}

std::vector<fs::path> gifs_in(const std::string& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(testdata_path(folder)))
        if (e.path().extension() == ".gif") files.push_back(e.path());
    // directory_iterator gives entries in no specified order; sorting makes the order of files,
    // and so of failure messages, repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(GifRenderer, DrawsAFrameAndReportsItsDelay) {
    GifBuilder gif;
    gif.header(2, 2, kFour).graphic_control(25).image({0, 0, 2, 2, {0, 1, 2, 3}}).trailer();
    Playback p = play(gif.bytes());
    EXPECT_EQ(p.headerResult, 0);
    ASSERT_EQ(p.frames.size(), 1u);
    EXPECT_EQ(p.frames[0].delay, 25);
    // Indices run row by row from the top left, so {0, 1, 2, 3} puts 2 at (0, 1). The last check
    // looks one pixel to the right of the 2-wide image, which must be untouched.
    const PictureCanvas& c = p.frames[0].canvas;
    EXPECT_EQ(c.at(0, 0), 0xFF0000u);
    EXPECT_EQ(c.at(1, 0), 0x00FF00u);
    EXPECT_EQ(c.at(0, 1), 0x0000FFu);
    EXPECT_EQ(c.at(1, 1), 0x123456u);
    EXPECT_EQ(c.at(2, 0), kWhite);
}

TEST(GifRenderer, TransparentSecondFrameChangesOnlyItsRectangle) {
    const int w = kCanvasWidth, h = kCanvasHeight;
    // The second image spans the whole canvas but holds index 1, declared transparent below,
    // everywhere except a 5 by 4 block at (20, 10) holding index 2. Only those 20 pixels may turn
    // blue; the others must keep the red of the first image.
    std::vector<int> second = filled(w * h, 1);
    for (int y = 10; y < 14; ++y)
        for (int x = 20; x < 25; ++x) second[static_cast<size_t>(y * w + x)] = 2;
    GifBuilder gif;
    gif.header(w, h, kFour)
        .image({0, 0, w, h, filled(w * h, 0)})
        .graphic_control(10, 1)
        .image({0, 0, w, h, second, {}, false, 2})
        .trailer();
    Playback p = play(gif.bytes());
    ASSERT_EQ(p.frames.size(), 2u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = y >= 10 && y < 14 && x >= 20 && x < 25;
            ASSERT_EQ(p.frames[1].canvas.at(x, y), inside ? 0x0000FFu : 0xFF0000u) << x << "," << y;
        }
}

TEST(GifRenderer, DelayAndTransparencyCarryOverToLaterImages) {
    // Traced through the canvas: the first image paints red, red. The second holds {3, 1}, so the
    // left pixel stays red and the right turns green. The third holds {2, 3}, so the left turns
    // blue and the right keeps the green.
    GifBuilder gif;
    gif.header(2, 1, kFour)
        .image({0, 0, 2, 1, {0, 0}})  // before any graphic control block: delay 0
        .graphic_control(7, 3)
        .image({0, 0, 2, 1, {3, 1}})  // index 3 is transparent from here on
        .image({0, 0, 2, 1, {2, 3}})  // no block of its own: delay 7, index 3 still clear
        .trailer();
    Playback p = play(gif.bytes());
    ASSERT_EQ(p.frames.size(), 3u);
    EXPECT_EQ(p.frames[0].delay, 0);
    EXPECT_EQ(p.frames[1].delay, 7);
    EXPECT_EQ(p.frames[2].delay, 7);
    EXPECT_EQ(p.frames[1].canvas.at(0, 0), 0xFF0000u);
    EXPECT_EQ(p.frames[2].canvas.at(0, 0), 0x0000FFu);
    EXPECT_EQ(p.frames[2].canvas.at(1, 0), 0x00FF00u);
}

TEST(GifRenderer, HeaderRefusals) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Builds a complete one-pixel GIF behind the given signature and screen size, so that a
    // refusal can only come from the part being varied.
    auto head = [](int w, int h, const char* sig) {
        GifBuilder g;
        g.header(w, h, kFour, -1, sig).image({0, 0, 1, 1, {0}}).trailer();
        return g.bytes();
    };
    std::vector<uint8_t> truncated = head(1, 1, "GIF89a");
    // The signature takes 6 bytes and the screen descriptor 7, so 15 bytes leave only 2 of the 12
    // that four colours need.
    truncated.resize(15);  // inside the global colour table
    const Case cases[] = {
        {"GIF88a", head(1, 1, "GIF88a")},
        {"GIF89b", head(1, 1, "GIF89b")},
        {"JFIF..", head(1, 1, "JFIF..")},
        {"truncated", truncated},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        Playback p = play(c.bytes);
        EXPECT_EQ(p.headerResult, 1) << c.name;
        EXPECT_TRUE(p.frames.empty()) << c.name;  // nothing is drawn from a refused file
    }
    // The logical screen's size plays no part: any size from 0 to 65535 is read.
    for (const auto& [w, h] : {std::pair{2000, 2000}, {2001, 1}, {65535, 65535}, {0, 0}})
        EXPECT_EQ(play(head(w, h, "GIF87a")).frames.size(), 1u) << w << " x " << h;
    // The sizes above were all tried with GIF87a; this covers the other accepted signature.
    EXPECT_EQ(play(head(1, 1, "GIF89a")).frames.size(), 1u);
}

TEST(GifRenderer, ExtensionsOtherThanGraphicControlAreSkipped) {
    // A sub-block's length is a single byte, so 300 characters are stored as 255 and then 45.
    // Skipping has to follow the lengths up to the zero terminator; stopping after the first
    // sub-block would take the next length byte for the start of a block, and the image behind
    // would be lost.
    GifBuilder gif;
    gif.header(1, 1, kFour)
        .extension(0xFE, "a comment")
        .extension(0xFF, "NETSCAPE2.0")
        .extension(0x01, std::string(300, 'x'))  // plain text over two sub-blocks
        .extension(0x2A, "a label nobody defined")
        .image({0, 0, 1, 1, {2}})
        .trailer();
    Playback p = play(gif.bytes());
    ASSERT_EQ(p.frames.size(), 1u);
    EXPECT_EQ(p.frames[0].canvas.at(0, 0), 0x0000FFu);
}

TEST(GifRenderer, LocalTableIsReadWithItsOwnSize) {
    // Eight entries against the header's two. Reading the local table with the header's count
    // would leave 6 entries, 18 bytes, in the stream and put everything after it out of step.
    const std::vector<uint32_t> eight = {0, 0, 0, 0, 0, 0xABCDEF, 0, 0};
    GifBuilder gif;
    gif.header(2, 1, {0x111111, 0x222222})  // header count 2
        .image({0, 0, 1, 1, {5}, eight, false, 3})
        .image({1, 0, 1, 1, {1}})  // the file is still in step; entry 1 came from the local table
        .trailer();
    Playback p = play(gif.bytes());
    ASSERT_EQ(p.frames.size(), 2u);
    EXPECT_EQ(p.frames[1].canvas.at(0, 0), 0xABCDEFu);
    // Entry 1 is 0 in the local table and 0x222222 in the global one, so 0 shows that the earlier
    // image's table is still in force for an image without its own.
    EXPECT_EQ(p.frames[1].canvas.at(1, 0), 0u);
}

TEST(GifRenderer, EarlyEndCodeLeavesTheUnfinishedRunAndTheRestUnwritten) {
    GifBuilder gif;
    // Six pixels are announced and four indices supplied. The first three fill row 0 and are
    // drawn, the third included although the fourth index equals it, because a run does not go on
    // into the next row.
    gif.header(3, 2, kFour).image({0, 0, 3, 2, {0, 1, 2, 2}}).trailer();
    Playback p = play(gif.bytes());
    ASSERT_EQ(p.frames.size(), 1u);
    const PictureCanvas& c = p.frames[0].canvas;
    EXPECT_EQ(c.at(0, 0), 0xFF0000u);
    EXPECT_EQ(c.at(1, 0), 0x00FF00u);
    EXPECT_EQ(c.at(2, 0), 0x0000FFu);
    EXPECT_EQ(c.at(0, 1), kWhite) << "the run of index 2 in row 1 was still being collected";
    EXPECT_EQ(c.at(1, 1), kWhite);
}

TEST(GifRenderer, ZeroWidthImageWritesNothing) {
    GifBuilder gif;
    // The empty image still counts as a frame. The one-pixel image after it shows that its data
    // was consumed and the stream is still in step.
    gif.header(2, 2, kFour).image({0, 0, 0, 2, {}}).image({0, 0, 1, 1, {1}}).trailer();
    Playback p = play(gif.bytes());
    ASSERT_EQ(p.frames.size(), 2u);
    EXPECT_EQ(p.frames[0].canvas.pixels, white().pixels);
}

TEST(GifRenderer, InterlacedRowsFollowTheFourPasses) {
    GifBuilder gif;
    // Rows in the data go to rows 0, 2 and 1 of the picture: the first pass takes row 0, the
    // second would start at row 4 and is empty here, the third takes row 2 and the last row 1.
    gif.header(1, 3, kFour).image({0, 0, 1, 3, {0, 1, 2}, {}, true}).trailer();
    Playback p = play(gif.bytes());
    ASSERT_EQ(p.frames.size(), 1u);
    EXPECT_EQ(p.frames[0].canvas.at(0, 0), 0xFF0000u);
    EXPECT_EQ(p.frames[0].canvas.at(0, 2), 0x00FF00u);
    EXPECT_EQ(p.frames[0].canvas.at(0, 1), 0x0000FFu);

    std::vector<int> rows;
    // For height 10 the passes give 0 and 8, then 4, then 2 and 6, then the odd rows. The argument
    // n counts rows in the order they are stored; the result is the row on screen.
    for (int n = 0; n < 10; ++n) rows.push_back(gif_interlaced_row(n, 10));
    EXPECT_EQ(rows, (std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
    // Every height: the four passes one after the other, each row once.
    for (int height = 1; height <= 40; ++height) {
        // The small heights matter because passes drop out: up to height 4 the second is empty, up
        // to 2 the third as well, and at 1 only the first is left.
        std::vector<int> passes;
        for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = first; y < height; y += step) passes.push_back(y);
        std::vector<int> mapped;
        for (int n = 0; n < height; ++n) mapped.push_back(gif_interlaced_row(n, height));
        EXPECT_EQ(mapped, passes) << "height " << height;
    }
}

TEST(GifRenderer, ImagesReachingOutsideTheCanvasAreClipped) {
    GifBuilder gif;
    gif.header(200, 200, kFour).image({150, 120, 20, 20, filled(400, 2)}).trailer();
    Playback p = play(gif.bytes());
    ASSERT_EQ(p.frames.size(), 1u);
    // The image spans x 150 to 169 and y 120 to 139. Comparing the whole pixel array, not just the
    // covered corner, also catches a row that runs past the right edge and carries on at the left
    // of the next line.
    PictureCanvas expected;
    for (int y = 120; y < kCanvasHeight; ++y)
        for (int x = 150; x < kCanvasWidth; ++x) expected.at(x, y) = 0x0000FF;
    EXPECT_EQ(p.frames[0].canvas.pixels, expected.pixels);

    // Offsets may push an image off the left and top edges as well.
    auto renderer = std::make_unique<GifRenderer>();
    PictureCanvas canvas;
    renderer->set_canvas(&canvas);
    GifBuilder small;
    small.header(4, 4, kFour).image({0, 0, 4, 4, filled(16, 1)}).trailer();
    ASSERT_EQ(renderer->read_header(small.bytes().data(), small.bytes().size()), 0);
    uint16_t delay = 0;
    // Moved by (-2, -3), the 4 by 4 image spans x -2 to 1 and y -3 to 0, so (0, 0) and (1, 0) are
    // the only pixels left on the canvas.
    ASSERT_EQ(renderer->next_frame(-2, -3, delay), 0);
    EXPECT_EQ(canvas.at(0, 0), 0x00FF00u);
    EXPECT_EQ(canvas.at(1, 0), 0x00FF00u);
    EXPECT_EQ(canvas.at(2, 0), kWhite);
    EXPECT_EQ(canvas.at(0, 1), kWhite);
    EXPECT_EQ(canvas.at(kCanvasWidth - 1, kCanvasHeight - 1), kWhite);
}

// Damage in an image, or data that ends without a trailer, ends the pass there: the frames
// drawn before it are all there is.
TEST(GifRenderer, DamageOrTheEndOfTheDataEndsThePass) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // How many frames must come out before the pass ends.
        size_t frames;
    };
    std::vector<Case> cases;
    {
        GifBuilder gif;
        // Four colours in the header's count; index 4 is beyond them (code size 3 carries it).
        gif.header(3, 1, kFour).image({0, 0, 3, 1, {1, 4, 0}, {}, false, 3});
        // A sound image follows the damaged one. Expecting 0 frames therefore shows that the pass
        // is over, not that one image was passed over.
        cases.push_back({"index outside the header's colour count",
                         gif.image({0, 0, 1, 1, {0}}).trailer().bytes(), 0});
    }
    {
        GifBuilder gif;
        // Index 5 would be valid in the 256-entry global table, so this fails only if the limit
        // comes from the local table in use.
        std::vector<uint32_t> global(256, 0x777777);
        gif.header(1, 1, global).image({0, 0, 1, 1, {5}, kFour, false, 3}).trailer();
        cases.push_back({"index 5 outside the 4-entry local table", gif.bytes(), 0});
    }
    {
        LzwBitWriter lzw(2);
        lzw.code(lzw.clear_code());
        lzw.code(0);  // next free code is now 6
        // With code size 2 the clear code is 4, the end code 5 and the first free code 6. After a
        // literal, 6 could still be read as the code being defined; 7 is one past that and has no
        // meaning.
        lzw.raw(7, lzw.code_size());
        lzw.raw(lzw.end_code(), lzw.code_size());
        GifBuilder gif;
        gif.header(4, 1, kFour).image_descriptor({0, 0, 4, 1}).raw({2}).sub_blocks(lzw.bytes());
        cases.push_back(
            {"code beyond the table", gif.image({0, 0, 1, 1, {1}}).trailer().bytes(), 0});
    }
    {
        LzwBitWriter lzw(2);
        lzw.code(lzw.clear_code());
        // Code 6 straight after a clear has no previous string to extend, so even the
        // code-being-defined rule cannot give it a value.
        lzw.raw(6, lzw.code_size());
        GifBuilder gif;
        gif.header(4, 1, kFour).image_descriptor({0, 0, 4, 1}).raw({2}).sub_blocks(lzw.bytes());
        cases.push_back({"a table code before any literal", gif.trailer().bytes(), 0});
    }
    {
        GifBuilder gif;
        gif.header(1, 1, kFour).image({0, 0, 1, 1, {1}});
        cases.push_back({"no trailer", gif.bytes(), 1});
        // Taken after the first case has copied the same bytes, so the two differ only in the
        // padding.
        std::vector<uint8_t> zeros = gif.bytes();
        zeros.resize(zeros.size() + 1000, 0);  // padding that the frame loop passes over
        cases.push_back({"no trailer, zeros after the image", zeros, 1});
    }
    for (const Case& c : cases) EXPECT_EQ(play(c.bytes).frames.size(), c.frames) << c.name;
}

TEST(GifRenderer, CodeBeingDefinedExpandsToPreviousStringAndItsFirstIndex) {
    LzwBitWriter lzw(2);
    lzw.code(lzw.clear_code());
    lzw.code(1);  // "1"
    lzw.code(6);  // not yet in the table: "1" + "1"
    lzw.code(7);  // "11" + "1"
    lzw.code(lzw.end_code());
    GifBuilder gif;
    // The strings are 1, 2 and 3 indices long, which fills the 6-pixel row exactly.
    gif.header(6, 1, kFour).image_descriptor({0, 0, 6, 1}).raw({2}).sub_blocks(lzw.bytes());
    Playback p = play(gif.trailer().bytes());
    ASSERT_EQ(p.frames.size(), 1u);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(p.frames[0].canvas.at(x, 0), 0x00FF00u) << x;
}

TEST(GifRenderer, DataLeftAfterTheLastPixelIsSkipped) {
    // Clear and one literal fill exactly one byte at code size 4; the end code follows in a
    // sub-block of its own, as encoders write it when a block fills up on the last pixel.
    LzwBitWriter lzw(3);
    // With code size 3 the clear code is 8 and the end code 9, and codes start out 4 bits wide, so
    // clear and literal 5 take 8 bits together.
    lzw.code(lzw.clear_code());
    lzw.code(5);
    ASSERT_EQ(lzw.bit_count(), 8u);
    GifBuilder gif;
    std::vector<uint32_t> eight(8, 0x010203);
    // After the code size 3 come a sub-block of one byte with both codes, a second one holding
    // just the end code 9, and the terminating 0. The pixel is complete after the first, so the
    // second has to be skipped for the next image to be found.
    gif.header(1, 1, eight).image_descriptor({0, 0, 1, 1}).raw({3, 1, lzw.bytes()[0], 1, 9, 0});
    gif.image({0, 0, 1, 1, {6}, {}, false, 3}).trailer();
    EXPECT_EQ(play(gif.bytes()).frames.size(), 2u);
}

TEST(GifRenderer, TrailerEndsThePassAndANewHeaderPlaysAgain) {
    GifBuilder gif;
    gif.header(1, 1, kFour).image({0, 0, 1, 1, {1}}).trailer();
    // It starts with 0x2C, the byte that introduces an image, so reading on past the trailer would
    // take up another image instead of reporting the end.
    gif.raw({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0});  // garbage after the trailer
    auto renderer = std::make_unique<GifRenderer>();
    PictureCanvas canvas;
    renderer->set_canvas(&canvas);
    uint16_t delay = 0;
    // The second round reuses the renderer: read_header alone must take it back to the start. The
    // repeated call at the end checks that the end is reported again and not only once.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(renderer->read_header(gif.bytes().data(), gif.bytes().size()), 0);
        EXPECT_EQ(renderer->next_frame(0, 0, delay), 0);
        EXPECT_EQ(renderer->next_frame(0, 0, delay), 1);
        EXPECT_EQ(renderer->next_frame(0, 0, delay), 1);
    }
}

// Indices as pictures have them: runs of one colour between stretches of noise.
std::vector<int> patterned(size_t n, int colours, int runPercent, unsigned seed) {
    // The standard fixes mt19937's output for a given seed, and plain remainders are used instead
    // of a library distribution, whose results may differ between implementations. The same seed
    // thus gives the same indices everywhere.
    std::mt19937 random(seed);
    std::vector<int> indices(n);
    // The first index has no predecessor, so the test on i both forces a fresh draw and guards the
    // read at i - 1. A fresh draw may also repeat the value before it, so real runs are a little
    // longer than runPercent says.
    for (size_t i = 0; i < n; ++i)
        indices[i] = i > 0 && static_cast<int>(random() % 100) < runPercent
                         ? indices[i - 1]
                         : static_cast<int>(random() % static_cast<unsigned>(colours));
    return indices;
}

// LZW streams that make the decoder copy every kind of string: a table cleared when full, a
// full table kept to the end (its strings handed out where they lie), codes used in the step
// that defines them, code sizes 2 to 8, interlaced rows, images reaching past the canvas. Each
// is drawn exactly as its indices say, and as giflib's decoding composited gives it.
TEST(GifRendererFiles, LzwStreamsDrawTheirIndicesAsGiflibDoes) {
    struct Case {
        const char* name;
        int width, height, left, top, minCodeSize, runPercent;
        bool interlaced, clearWhenFull;
    };
    const Case cases[] = {
        {"noise, table cleared when full", 150, 120, 0, 0, 8, 20, false, true},
        {"noise, full table kept to the end", 220, 180, 0, 0, 8, 20, false, false},
        {"long runs of two colours", 300, 100, 0, 0, 2, 97, false, false},
        {"sixteen colours, interlaced, past the canvas", 100, 70, 100, 90, 4, 50, true, true},
        {"eight colours, full table kept, interlaced", 300, 200, 0, 0, 3, 60, true, false},
    };
    TempDir dir("gif-lzw");
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The code size also fixes the number of colours, 4 for size 2 and 256 for size 8, so no
        // index that fits the code size falls outside the table.
        const int colours = 1 << c.minCodeSize;
        // The low byte of entry i is 5 * i + 0x60 modulo 256. As 5 is odd, it does not repeat
        // within 256 entries, so two indices never share a colour and a wrong index shows up as a
        // wrong pixel.
        std::vector<uint32_t> table(static_cast<size_t>(colours));
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<uint32_t>(i * 0x010305 + 0x204060) & 0xFFFFFF;
        // The indices are in stored order. For an interlaced case, row n of this data is not row n
        // on screen.
        const std::vector<int> indices =
            patterned(static_cast<size_t>(c.width * c.height), colours, c.runPercent, seed++);
        LzwBitWriter lzw(c.minCodeSize);
        lzw.compress(indices, c.clearWhenFull);
        // The screen is just large enough for the image at its offset, 200 by 160 in the
        // sixteen-colour case.
        const int screenWidth = c.left + c.width, screenHeight = c.top + c.height;
        GifBuilder gif;
        gif.header(screenWidth, screenHeight, table)
            .image_descriptor({c.left, c.top, c.width, c.height, {}, {}, c.interlaced})
            .raw({static_cast<uint8_t>(c.minCodeSize)})
            .sub_blocks(lzw.bytes())
            .trailer();

        // A canvas of the full screen size means nothing is clipped and each index can be checked.
        // No table entry is 0, so a pixel left undrawn counts as wrong.
        std::vector<uint32_t> canvas(static_cast<size_t>(screenWidth * screenHeight), 0);
        auto renderer = std::make_unique<GifRenderer>();
        renderer->set_canvas(canvas.data(), screenWidth, screenHeight);
        ASSERT_EQ(renderer->read_header(gif.bytes().data(), gif.bytes().size()), 0);
        uint16_t delay = 0;
        ASSERT_EQ(renderer->next_frame(0, 0, delay), 0);
        size_t wrong = 0;
        for (int n = 0; n < c.height; ++n) {
            // With height 70 the first pass holds the 9 rows 0, 8, up to 64, so stored row 9
            // belongs on row 4.
            const int y = c.interlaced ? gif_interlaced_row(n, c.height) : n;
            for (int x = 0; x < c.width; ++x) {
                const uint32_t want =
                    table[static_cast<size_t>(indices[static_cast<size_t>(n * c.width + x)])];
                if (canvas[static_cast<size_t>((c.top + y) * screenWidth + c.left + x)] != want)
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0u);

        const ReferenceAnimation ref = giflib_reference(dir.write("stream.gif", gif.bytes()));
        ASSERT_TRUE(ref.giflibOk);
        // The same bytes again, this time on a PictureCanvas, where images reaching past its edges
        // are clipped. The check above had a canvas that fitted.
        const Playback p = play(gif.bytes());
        ASSERT_EQ(p.frames.size(), 1u);
        ASSERT_EQ(ref.frames.size(), 1u);
        EXPECT_EQ(p.frames[0].canvas.pixels, ref.frames[0].canvas.pixels);
    }
}

// Every frame of every valid test picture against giflib composited by the same rules.
TEST(GifRendererFiles, ValidPicturesMatchGiflibFrameByFrame) {
    for (const fs::path& file : gifs_in("gif/valid")) {
        SCOPED_TRACE(file.filename().string());
        ReferenceAnimation ref = giflib_reference(file.string());
        ASSERT_TRUE(ref.giflibOk);
        Playback p = play(read_file_bytes(file.string()));
        EXPECT_EQ(p.headerResult, 0);
        EXPECT_FALSE(p.frames.empty());
        // A fixed count for one known file, so that a reference and a renderer that both stopped
        // early would not pass by agreeing with each other.
        if (file.filename() == "wuffs_gifplayer_muybridge_380_frames.gif") {
            EXPECT_EQ(p.frames.size(), 380u);
        }
        // An ASSERT, because the loop below indexes both lists with the same i.
        ASSERT_EQ(p.frames.size(), ref.frames.size());
        for (size_t i = 0; i < p.frames.size(); ++i) {
            ASSERT_EQ(p.frames[i].delay, ref.frames[i].delay) << "frame " << i;
            ASSERT_EQ(p.frames[i].canvas.pixels, ref.frames[i].canvas.pixels) << "frame " << i;
        }
    }
}

TEST(GifRendererFiles, InterlacedTwinGivesTheSamePixels) {
    Playback plain =
        play(read_file_bytes(testdata_path("gif/valid/giflib_treescap_87a_40x40.gif")));
    Playback twin =
        play(read_file_bytes(testdata_path("gif/valid/giflib_treescap_interlaced_87a_40x40.gif")));
    ASSERT_EQ(plain.frames.size(), 1u);
    ASSERT_EQ(twin.frames.size(), 1u);
    EXPECT_EQ(plain.frames[0].canvas.pixels, twin.frames[0].canvas.pixels);
    // Two blank canvases would be equal too; this makes sure something was drawn.
    EXPECT_NE(plain.frames[0].canvas.pixels, white().pixels);
}

TEST(GifRendererFiles, DamagedPicturesEndCleanly) {
    for (const fs::path& file : gifs_in("gif/corrupt")) {
        std::vector<uint8_t> bytes = read_file_bytes(file.string());
        Playback p = play(bytes, 1000);
        // Reaching the cap of 1000 means the pass was cut off, so a smaller count is what shows
        // that it ended by itself.
        EXPECT_LT(p.frames.size(), 1000u) << file.filename() << " never ends";
        // Every prefix of the file ends as well.
        for (size_t n = 0; n < bytes.size(); n += 1 + bytes.size() / 64) {
            // The step of 1 + size / 64 gives at most 64 cuts a file: 6400 bytes are cut at 0,
            // 101, 202 and so on. Files under 64 bytes are cut at each length, and the first cut
            // is always the empty input.
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
            EXPECT_LT(play(cut, 1000).frames.size(), 1000u) << file.filename() << " cut at " << n;
        }
    }
}

// Fitting a larger GIF composites it by the same rules on a canvas of its own size: images land
// at their offsets, the rectangle each covers is known, and the loop count is kept for a copy.
TEST(GifRenderer, DrawsOnACanvasOfAnySizeAndReportsWhatTheImageCovered) {
    GifBuilder b;
    b.header(300, 200, kFour);
    // The last sub-block is 3 bytes long: a 1, then the loop count with its low byte first, here
    // 9. The next line repeats the extension with 4, to see which of the two is kept.
    b.raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 9, 0, 0});
    b.raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 4, 0, 0});
    b.image(GifImage(250, 180, 3, 2, {0, 1, 2, 3, 0, 1}));
    b.image(GifImage(298, 199, 4, 4, filled(16, 2)));
    const std::vector<uint8_t> bytes = b.trailer().bytes();
    std::vector<uint32_t> canvas(300 * 200, 0);
    auto renderer = std::make_unique<GifRenderer>();
    renderer->set_canvas(canvas.data(), 300, 200);
    ASSERT_EQ(renderer->read_header(bytes.data(), bytes.size()), 0);
    // The extensions come after the colour table, so they are read on the way to the first image
    // and the count is still unset at this point.
    EXPECT_EQ(renderer->loop_count(), -1);
    uint16_t delay = 0;
    ASSERT_EQ(renderer->next_frame(0, 0, delay), 0);
    EXPECT_EQ(renderer->loop_count(), 9);  // the first of two
    EXPECT_EQ(canvas[180 * 300 + 250], 0xFF0000u);
    // Row 1, column 2 of the 3 by 2 image is its sixth index, 1, hence green.
    EXPECT_EQ(canvas[181 * 300 + 252], 0x00FF00u);
    GifRenderer::Rect r = renderer->last_image_rect();
    EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}), std::vector<int>({250, 180, 3, 2}));
    // Clipped at the canvas's edges, and moved by the offsets.
    ASSERT_EQ(renderer->next_frame(0, 0, delay), 0);
    r = renderer->last_image_rect();
    // At (298, 199) on a 300 by 200 canvas, only 2 of the 4 columns and 1 of the 4 rows fit.
    EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}), std::vector<int>({298, 199, 2, 1}));
    EXPECT_EQ(canvas[199 * 300 + 299], 0x0000FFu);
    ASSERT_EQ(renderer->read_header(bytes.data(), bytes.size()), 0);
    // The offsets cancel the first image's own position (250, 180), so it lands at the origin and
    // the rectangle is reported in canvas coordinates.
    ASSERT_EQ(renderer->next_frame(-250, -180, delay), 0);
    r = renderer->last_image_rect();
    EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}), std::vector<int>({0, 0, 3, 2}));
    EXPECT_EQ(canvas[1], 0x00FF00u);
}
