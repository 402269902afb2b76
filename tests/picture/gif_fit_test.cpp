// GIFs larger than the screen fitted to it: the result read back by giflib (the device's rules
// applied to giflib's decoding) and by our renderer, frame for frame equal to each other and
// within the colour reduction of an exact area average of the original's composited frames.
#include "picture/gif/gif_fit.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "picture/gif/gif_palette.h"
#include "picture/gif/gif_renderer.h"
#include "picture/gif_builder.h"
#include "picture/picture_conversion.h"
#include "support/gif_fit_reference.h"
#include "support/giflib_oracle.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

using namespace orvelo;
using namespace orvelo::test;

namespace {

constexpr uint32_t kRgb = 0xFFFFFF;

// Full-size frames as the device composites them (the test GIFs are small).
struct FullFrames {
    int width = 0, height = 0;
    std::vector<std::vector<uint32_t>> frames;
    std::vector<uint16_t> delays;
};

FullFrames composite(const std::vector<uint8_t>& gif) {
    FullFrames f;
    composite_frames(gif, [&](const std::vector<uint32_t>& canvas, int w, int h, uint16_t delay) {
        f.width = w;
        f.height = h;
        f.frames.push_back(canvas);
        f.delays.push_back(delay);
    });
    return f;
}

using Played = PlayedGif;

Played play(const std::vector<uint8_t>& gif) {
    return play_on_device(gif);
}

// Largest channel difference and PSNR of a played frame against the reference.
struct Difference {
    double most = 0;
    double psnr = 0;
};

Difference difference(const PictureCanvas& played, const std::vector<double>& reference) {
    Difference d;
    for (size_t p = 0; p < played.pixels.size(); ++p)
        for (size_t k = 0; k < 3; ++k)
            d.most = std::max(
                d.most, std::abs((played.pixels[p] >> (16 - 8 * k) & 0xFF) - reference[p * 3 + k]));
    d.psnr =
        psnr_of(squared_error(played, reference), static_cast<double>(played.pixels.size()) * 3.0);
    return d;
}

struct GifCloser {
    void operator()(GifFileType* g) const {
        int error = 0;
        DGifCloseFile(g, &error);
    }
};

struct Slurped {
    std::unique_ptr<GifFileType, GifCloser> gif;
    int loopCount = -1;
};

// The fitted file as giflib reads it whole.
Slurped slurp(const std::string& path) {
    Slurped s;
    int error = 0;
    s.gif.reset(DGifOpenFileName(path.c_str(), &error));
    if (!s.gif || DGifSlurp(s.gif.get()) != GIF_OK) {
        s.gif.reset();
        return s;
    }
    for (int i = 0; i < s.gif->ImageCount; ++i) {
        const SavedImage& im = s.gif->SavedImages[i];
        for (int e = 0; e + 1 < im.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = im.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::string(reinterpret_cast<char*>(b.Bytes), 11) == "NETSCAPE2.0")
                s.loopCount =
                    im.ExtensionBlocks[e + 1].Bytes[1] | im.ExtensionBlocks[e + 1].Bytes[2] << 8;
        }
    }
    return s;
}

std::vector<uint8_t> fitted(const std::vector<uint8_t>& gif, const PictureOptions& options = {}) {
    std::vector<uint8_t> out;
    PictureRefusal why;
    EXPECT_TRUE(fit_gif(gif, options, out, why)) << static_cast<int>(why.kind) << " " << why.system;
    return out;
}

void save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// Checks what every reader of the fitted file must agree on, and gives our renderer's frames.
Played read_back(const TempDir& dir, const std::vector<uint8_t>& out, size_t frames) {
    const std::string path = dir.path("fitted.gif");
    save(path, out);
    const ReferenceAnimation giflib = giflib_reference(path);
    const Played ours = play(out);
    EXPECT_TRUE(giflib.giflibOk);
    EXPECT_EQ(ours.frames.size(), frames);
    EXPECT_EQ(giflib.frames.size(), frames);
    for (size_t i = 0; i < std::min(giflib.frames.size(), ours.frames.size()); ++i) {
        EXPECT_EQ(giflib.frames[i].delay, ours.delays[i]) << "frame " << i;
        for (size_t p = 0; p < ours.frames[i].pixels.size(); ++p)
            if ((giflib.frames[i].canvas.pixels[p] & kRgb) != (ours.frames[i].pixels[p] & kRgb)) {
                ADD_FAILURE() << "frame " << i << " pixel " << p;
                return ours;
            }
    }
    return ours;
}

// 320 x 256 in colours whose 2 x 2 averages are whole numbers: the fitted frames have few
// colours, so the table loses nothing and the result must be the exact average.
const std::vector<uint32_t> kTable = {0x000000, 0xFC0000, 0x00FC00, 0x0000FC,
                                      0xFCFCFC, 0x808040, 0x4080C0, 0xC04080};

std::vector<int> blocks(int w, int h, int cell, int shift) {
    std::vector<int> idx;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) idx.push_back(((x / cell) + (y / cell) * 3 + shift) % 8);
    return idx;
}

std::vector<uint8_t> three_frames_320x256() {
    GifBuilder b;
    b.header(320, 256, kTable);
    b.raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 5, 0, 0});
    b.graphic_control(7).image(GifImage(0, 0, 320, 256, blocks(320, 256, 3, 0), {}, false, 3));
    // A small patch, with holes of the transparent index 7, moved by an odd offset.
    std::vector<int> patch = blocks(21, 11, 1, 2);
    for (size_t i = 0; i < patch.size(); i += 5) patch[i] = 7;
    b.graphic_control(12, 7).image(GifImage(101, 33, 21, 11, patch, {}, false, 3));
    b.graphic_control(250).image(
        GifImage(200, 150, 40, 40, std::vector<int>(1600, 4), {}, false, 3));
    return b.trailer().bytes();
}

}  // namespace

TEST(GifFit, SmallAnimationComesOutAsTheExactAverageWithDelaysAndLoopKept) {
    TempDir dir("gif-fit");
    const std::vector<uint8_t> gif = three_frames_320x256();
    const FullFrames full = composite(gif);
    ASSERT_EQ(full.frames.size(), 3u);
    const std::vector<uint8_t> out = fitted(gif);
    const Played played = read_back(dir, out, 3);
    ASSERT_EQ(played.frames.size(), 3u);
    EXPECT_EQ(played.delays, (std::vector<uint16_t>{7, 12, 250}));
    for (size_t i = 0; i < 3; ++i) {
        const Difference d =
            difference(played.frames[i], area_average_exact(full.frames[i], 320, 256));
        EXPECT_LE(d.most, 0.5) << "frame " << i;
    }
    const Slurped s = slurp(dir.path("fitted.gif"));
    ASSERT_TRUE(s.gif);
    EXPECT_EQ(s.gif->SWidth, 160);
    EXPECT_EQ(s.gif->SHeight, 128);
    EXPECT_EQ(s.loopCount, 5);
    // Later frames are cut to what changes, and their unchanged pixels are transparent.
    const GifImageDesc& second = s.gif->SavedImages[1].ImageDesc;
    EXPECT_LE(second.Width, 13);
    EXPECT_LE(second.Height, 8);
    GraphicsControlBlock gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(s.gif.get(), 1, &gcb), GIF_OK);
    EXPECT_NE(gcb.TransparentColor, NO_TRANSPARENT_COLOR);
    EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
}

// The fit's three shapes: the picture's aspect kept with a border, or cut, or stretched.
TEST(GifFit, FitModesPlaceTheAnimationAsPicturesArePlaced) {
    TempDir dir("gif-fit-modes");
    GifBuilder b;
    b.header(640, 128, kTable);
    b.image(GifImage(0, 0, 640, 128, blocks(640, 128, 16, 1), {}, false, 3));
    const std::vector<uint8_t> gif = b.trailer().bytes();
    const FullFrames full = composite(gif);

    PictureOptions fit;
    fit.fit = FitMode::Fit;
    fit.background = 0x203040;
    const Played boxed = read_back(dir, fitted(gif, fit), 1);
    const FitPlacement at = place_picture(640, 128, fit);
    ASSERT_EQ(boxed.frames.size(), 1u);
    EXPECT_EQ(at.dw, 160);
    EXPECT_EQ(at.dh, 32);
    for (int y = 0; y < kCanvasHeight; ++y) {
        if (y >= at.dy && y < at.dy + at.dh) continue;
        for (int x = 0; x < kCanvasWidth; x += 7)
            ASSERT_EQ(boxed.frames[0].at(x, y) & kRgb, 0x203040u) << x << "," << y;
    }

    PictureOptions crop;
    crop.fit = FitMode::Crop;
    const Played cut = read_back(dir, fitted(gif, crop), 1);
    ASSERT_EQ(cut.frames.size(), 1u);
    // The middle 160 x 128 of the picture at its own size: every pixel as it is.
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            ASSERT_EQ(cut.frames[0].at(x, y) & kRgb, full.frames[0][y * 640 + 240 + x] & kRgb);
}

// Frames of colours far apart, more than one table holds: each frame stays close to its own
// colours, and the device (which keeps the last table it read) agrees with giflib.
// The histogram keeps colours exactly until there are too many; the weights gathered until
// then must carry over into the reduced table.
TEST(GifFit, ColoursSeenBeforeTheExactTableOverflowsKeepTheirWeight) {
    ColourHistogram histogram;
    histogram.add(0x102030, 1000000);
    for (uint32_t i = 0; i + 1 < ColourHistogram::kMostColours; ++i) histogram.add(0xE00000 | i, 1);
    EXPECT_EQ(histogram.exact_colours().size(), ColourHistogram::kMostColours);
    histogram.add(0xE000FF, 1);
    EXPECT_TRUE(histogram.exact_colours().empty());
    const GifColours one = histogram.reduce(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_LE(std::abs(int(one[0] >> 16) - 0x10), 1);
    EXPECT_LE(std::abs(int(one[0] >> 8 & 0xFF) - 0x20), 1);
    EXPECT_LE(std::abs(int(one[0] & 0xFF) - 0x30), 1);
}

// A frame's colours are counted in the histogram and searched in the table of the frame
// before: what the earlier frame left, binned or exact, must not show in the next one's.
TEST(GifFit, ReusedHistogramAndNearestColourAnswerAsNewOnes) {
    const auto fill = [](ColourHistogram& h, uint32_t seed, int colours) {
        for (int i = 0; i < colours; ++i)
            h.add((static_cast<uint32_t>(i) * 2654435761u + seed) & kRgb,
                  static_cast<uint64_t>(1 + i % 7));
    };
    const struct {
        int before, after;  // distinct colours of the earlier frame and of the next
    } cases[] = {{10, 40}, {400, 40}, {40, 400}, {400, 900}, {0, 200}};
    ColourHistogram reused;
    NearestColour reusedNearest(GifColours{});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.after));
        reused.clear();
        fill(reused, 12345, c.before);
        reusedNearest.assign(reused.reduce(50));
        for (uint32_t probe = 0; probe < kRgb; probe += 0x0F0F0F) (void)reusedNearest(probe);
        reused.clear();
        fill(reused, 777, c.after);
        ColourHistogram fresh;
        fill(fresh, 777, c.after);
        EXPECT_EQ(reused.exact_colours(), fresh.exact_colours());
        const GifColours table = fresh.reduce(30, 0x000000, 4);
        ASSERT_EQ(reused.reduce(30, 0x000000, 4), table);
        reusedNearest.assign(table);
        NearestColour freshNearest(table);
        for (uint32_t probe = 0; probe < kRgb; probe += 0x0F0F0F)
            ASSERT_EQ(reusedNearest(probe), freshNearest(probe)) << probe;
    }
}

TEST(GifFit, FramesOfManyColoursStayCloseToTheirAverage) {
    TempDir dir("gif-fit-colours");
    GifBuilder b;
    b.header(320, 256, {}, 7);
    for (int f = 0; f < 3; ++f) {
        std::vector<uint32_t> local;
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint32_t>(i);
            local.push_back(f == 0   ? v << 16 | (255 - v)
                            : f == 1 ? v << 8 | (v / 2)
                                     : v * 0x010101);
        }
        std::vector<int> idx;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 320; ++x) idx.push_back((x * 7 + y * 3 + f * 50) % 256);
        b.graphic_control(10).image(GifImage(0, 0, 320, 256, idx, local, false, 8));
    }
    const std::vector<uint8_t> gif = b.trailer().bytes();
    const FullFrames full = composite(gif);
    const Played played = read_back(dir, fitted(gif), 3);
    ASSERT_EQ(played.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Difference d =
            difference(played.frames[i], area_average_exact(full.frames[i], 320, 256));
        EXPECT_GE(d.psnr, 30.0) << "frame " << i;
    }
}

// The real animations: every frame within the colour reduction of the exact average.
TEST(GifFit, RealGifsPlayAsTheirAverages) {
    TempDir dir("gif-fit-real");
    const struct {
        const char* file;
        size_t frames;
        double psnr;
    } cases[] = {
        {"gif/valid/wuffs_harvesters_1165x859.gif", 1, 30.0},
        {"gif/valid/wuffs_gifplayer_muybridge_380_frames.gif", 380, 35.0},
        {"gif/valid/imagers_large_anim_combine_1000x1000.gif", 2, 35.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> gif = read_file_bytes(testdata_path(c.file));
        const std::vector<uint8_t> out = fitted(gif);
        EXPECT_LT(out.size(), gif.size());
        const Played played = read_back(dir, out, c.frames);
        size_t frame = 0;
        double worst = 99;
        std::vector<uint16_t> delays;
        composite_frames(gif, [&](const std::vector<uint32_t>& canvas, int w, int h,
                                  uint16_t delay) {
            delays.push_back(delay);
            if (frame < played.frames.size() && frame % std::max<size_t>(1, c.frames / 40) == 0)
                worst = std::min(
                    worst, difference(played.frames[frame], area_average_exact(canvas, w, h)).psnr);
            ++frame;
        });
        EXPECT_EQ(played.delays, delays);
        EXPECT_GE(worst, c.psnr);
    }
}

// The second pass plays the changed parts kept from the first, or decodes the file again when
// they would take too much room: the same file either way.
TEST(GifFit, DecodingAgainGivesTheSameFileAsReplaying) {
    const std::vector<uint8_t> gif =
        read_file_bytes(testdata_path("gif/valid/imagers_large_anim_combine_1000x1000.gif"));
    PictureOptions crop;
    crop.fit = FitMode::Crop;
    for (const std::vector<uint8_t>& g : {gif, three_frames_320x256()}) {
        std::vector<uint8_t> again;
        PictureRefusal why;
        ASSERT_TRUE(fit_gif(g, crop, again, why, 0));
        EXPECT_EQ(again, fitted(g, crop));
    }
}

// What cannot be fitted says why: a composite beyond reason is refused before it is allocated.
TEST(GifFit, RefusesWhatItCannotFit) {
    GifBuilder b;
    b.header(65535, 65535, kTable);
    b.image(GifImage(0, 0, 2, 2, {1, 2, 3, 4}, {}, false, 3));
    std::vector<uint8_t> out = {1, 2, 3};
    PictureRefusal why;
    EXPECT_FALSE(fit_gif(b.trailer().bytes(), PictureOptions{}, out, why));
    EXPECT_EQ(why.kind, RefusalKind::kGifTooLargeToFit);
    EXPECT_EQ(why.number, uint64_t{65535} * 65535);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
}

// Through the check every front end runs, a GIF whose first frame does not draw says so
// before anything the fit would say about it.
TEST(GifFit, CheckedGifsSayFirstThatTheirFirstFrameDoesNotDraw) {
    struct Case {
        const char* name;
        int width, height;
        bool firstFrameDraws;
        RefusalKind kind;
    };
    const Case cases[] = {
        {"too large to fit", 65535, 65535, true, RefusalKind::kGifTooLargeToFit},
        {"too large to fit, first frame damaged", 65535, 65535, false, RefusalKind::kGifNoFrame},
        {"larger than the screen, first frame damaged", 320, 256, false, RefusalKind::kGifNoFrame},
    };
    TempDir dir("gif-fit-check");
    PictureOptions options;
    options.gifFit = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifBuilder b;
        b.header(c.width, c.height, kTable);
        // Index 9 lies beyond the table's eight colours: the device stops there.
        b.image(GifImage(0, 0, 2, 2, {1, 2, 3, c.firstFrameDraws ? 4 : 9}, {}, false, 4));
        const CheckedPicture checked =
            check_picture(dir.write("big.gif", b.trailer().bytes()), options);
        EXPECT_FALSE(checked.result.ok);
        EXPECT_EQ(checked.result.refusal.kind, c.kind);
    }
}

// A file that ends inside its third frame keeps the two frames the device would play.
TEST(GifFit, DamagedLaterFrameEndsTheAnimationWhereTheDeviceEndsIt) {
    TempDir dir("gif-fit-damaged");
    std::vector<uint8_t> gif = three_frames_320x256();
    gif.resize(gif.size() - 120);
    const Played played = read_back(dir, fitted(gif), 2);
    EXPECT_EQ(played.delays, (std::vector<uint16_t>{7, 12}));
}

// Through the conversion every front end runs: "jpg.bin" holds the fitted GIF and the preview
// starts on its first frame; a GIF that fits goes as it is; a GIF that cannot be read leaves
// "jpg.bin" as it was.
TEST(GifFit, ConversionWritesTheFittedGifAndLeavesTheRestAlone) {
    TempDir dir("gif-fit-convert");
    PictureOptions options;
    options.gifFit = true;
    const std::string big = dir.path("big.gif");
    save(big, three_frames_320x256());
    const std::string output = dir.path("jpg.bin");
    PictureState page;
    ASSERT_TRUE(convert_picture(page, big, output, options).ok);
    const std::vector<uint8_t> written = read_file_bytes(output);
    EXPECT_EQ(written, fitted(three_frames_320x256(), options));
    const CheckedPicture checked = check_picture(big, options);
    ASSERT_TRUE(checked.result.ok);
    ASSERT_TRUE(checked.gif);
    EXPECT_EQ(*checked.gif, written);
    EXPECT_EQ(checked.canvas->pixels, play(written).frames.at(0).pixels);
    // Without the choice, the GIF goes as it is, as before.
    EXPECT_EQ(*check_picture(big).gif, read_file_bytes(big));

    const std::string small = testdata_path("gif/valid/go_video001_5bpp_32colours.gif");
    ASSERT_TRUE(convert_picture(page, small, output, options).ok);
    EXPECT_EQ(read_file_bytes(output), read_file_bytes(small));

    const std::vector<uint8_t> whole = three_frames_320x256();
    const struct {
        std::vector<uint8_t> bytes;
        RefusalKind kind;
    } refused[] = {
        // Header and screen, then an image whose data is cut short.
        {std::vector<uint8_t>(whole.begin(), whole.begin() + 60), RefusalKind::kGifNoFrame},
        {GifBuilder()
             .header(65535, 65535, kTable)
             .image(GifImage(0, 0, 2, 2, {1, 2, 3, 4}, {}, false, 3))
             .trailer()
             .bytes(),
         RefusalKind::kGifTooLargeToFit},
    };
    for (const auto& r : refused) {
        const std::string damaged = dir.path("damaged.gif");
        save(damaged, r.bytes);
        const ConversionResult result = convert_picture(page, damaged, output, options);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.refusal.kind, r.kind);
        EXPECT_EQ(read_file_bytes(output), read_file_bytes(small));
    }
    stop_gif_picture(page);
}
