// The JPEG path in every fit mode, with and without smoothing, against references worked out
// here from the picture decoded at full size: the bilinear sampled over the area that shows,
// and the exact area average of that area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/texts/picture_words.h"
#include "picture/jpeg/jpeg_picture.h"
#include "picture/picture_conversion.h"
#include "picture/picture_fit.h"
#include "support/libjpeg_oracle.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

using namespace orvelo;
using namespace orvelo::test;

namespace {

struct Decoded {
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> rgb;
    double at(double x, double y, int k) const {
        return rgb[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 3 + k];
    }
};

Decoded full_size(const std::string& file) {
    bool openFailed = false;
    JpegPicture p = jpeg_decode_file(file, 0, openFailed);
    EXPECT_EQ(p.result, DEC_OK) << file;
    return {p.width, p.height, std::move(p.rgb)};
}

uint8_t channel(uint32_t word, int k) {
    return static_cast<uint8_t>(word >> (16 - 8 * k));
}

bool inside(const FitPlacement& p, int x, int y) {
    return x >= p.dx && x < p.dx + p.dw && y >= p.dy && y < p.dy + p.dh;
}

// The device's bilinear with its edge rules, sampling the area that shows.
double bilinear(const Decoded& d, const FitPlacement& p, int j, int i, int k) {
    const double fx = p.sx + j / (p.dw / p.sw);
    const double fy = p.sy + i / (p.dh / p.sh);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const double ax = fx - x0, ay = fy - y0;
    const bool lastColumn = fx >= d.w - 1.0, lastRow = fy >= d.h - 1.0;
    const int x1 = lastColumn ? x0 : x0 + 1, y1 = lastRow ? y0 : y0 + 1;
    if (lastColumn && lastRow) return d.at(x0, y0, k);
    if (lastColumn) return d.at(x0, y0, k) * (1 - ay) + d.at(x0, y1, k) * ay;
    if (lastRow) return d.at(x0, y0, k) * (1 - ax) + d.at(x1, y0, k) * ax;
    const double top = d.at(x0, y0, k) * (1 - ax) + d.at(x1, y0, k) * ax;
    const double bottom = d.at(x0, y1, k) * (1 - ax) + d.at(x1, y1, k) * ax;
    return (1 - ay) * top + bottom * ay;
}

// The exact average over the area of destination pixel (j, i), source squares cut by its
// edges weighted by their overlap.
double area_mean(const Decoded& d, const FitPlacement& p, int j, int i, int k) {
    const double x0 = p.sx + p.sw * j / p.dw, x1 = p.sx + p.sw * (j + 1) / p.dw;
    const double y0 = p.sy + p.sh * i / p.dh, y1 = p.sy + p.sh * (i + 1) / p.dh;
    double sum = 0, area = 0;
    for (uint32_t y = static_cast<uint32_t>(y0); y < d.h && y < y1; ++y) {
        const double oy = std::min<double>(y1, y + 1) - std::max<double>(y0, y);
        for (uint32_t x = static_cast<uint32_t>(x0); x < d.w && x < x1; ++x) {
            const double o = oy * (std::min<double>(x1, x + 1) - std::max<double>(x0, x));
            if (o <= 0) continue;
            sum += o * d.at(x, y, k);
            area += o;
        }
    }
    return sum / area;
}

struct Shape {
    const char* name;
    uint32_t w, h;
};

// 4:3 and 16:9, a panorama, a tall picture, one smaller than the screen, one pixel wide.
constexpr Shape kShapes[] = {
    {"4:3", 1024, 768},  {"16:9", 1280, 720}, {"panorama", 2000, 300},
    {"tall", 300, 1100}, {"small", 100, 75},  {"one wide", 1, 300},
};

// Natural detail: parts of a real photo, cut to each shape (a picture smaller than the
// screen is a thinned-out part), so the smooth path sees what it sees in use.
RowFill photo_part(const Decoded& photo, uint32_t width, uint32_t height) {
    const uint32_t step = std::max({1u, width / photo.w + 1, height / photo.h + 1});
    return [&photo, width, step](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                row[3 * x + k] =
                    static_cast<uint8_t>(photo.at((x * step) % photo.w, (y * step) % photo.h, k));
    };
}

const Decoded& flower() {
    static const Decoded d =
        full_size(testdata_path("jpeg/baseline/large/flower_2268x1512_444.jpg"));
    return d;
}

class JpegFitTest : public ::testing::Test {
protected:
    std::string make(const Shape& s) {
        const std::string file = m_dir.path(std::string("shape-") + std::to_string(s.w) + "x" +
                                            std::to_string(s.h) + ".jpg");
        JpegEncodeParams params;
        params.width = s.w;
        params.height = s.h;
        params.quality = 92;
        EXPECT_TRUE(write_test_jpeg(file, params, photo_part(flower(), s.w, s.h)));
        return file;
    }
    TempDir m_dir{"jpeg-fit"};
};

PictureOptions options(FitMode mode, bool smooth, uint32_t background = 0x000000) {
    PictureOptions o;
    o.fit = mode;
    o.smooth = smooth;
    o.background = background;
    return o;
}

}  // namespace

TEST_F(JpegFitTest, BilinearSamplesTheAreaThatShowsInEveryMode) {
    for (const Shape& s : kShapes) {
        const std::string file = make(s);
        const Decoded d = full_size(file);
        for (FitMode mode : {FitMode::Stretch, FitMode::Crop, FitMode::Fit}) {
            SCOPED_TRACE(std::string(s.name) + " " + std::string(fit_mode_name(mode)));
            const PictureOptions o = options(mode, false, 0x102030);
            const CheckedPicture checked = check_picture(file, o);
            ASSERT_TRUE(checked.result.ok) << conversion_reason(checked.result);
            const FitPlacement p = place_picture(s.w, s.h, o);
            int wrong = 0;
            for (int y = 0; y < kCanvasHeight; ++y)
                for (int x = 0; x < kCanvasWidth; ++x)
                    for (int k = 0; k < 3; ++k) {
                        const int want =
                            inside(p, x, y)
                                ? static_cast<int>(bilinear(d, p, x - p.dx, y - p.dy, k))
                                : channel(0x102030, k);
                        if (channel(checked.canvas->at(x, y), k) != want) ++wrong;
                    }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(JpegFitTest, DefaultOptionsAreTheStretchOfBefore) {
    const std::string file = make(kShapes[0]);
    const CheckedPicture byDefault = check_picture(file);
    const CheckedPicture stretched =
        check_picture(file, options(FitMode::Stretch, false, 0xFFFFFF));
    ASSERT_TRUE(byDefault.result.ok);
    EXPECT_EQ(byDefault.canvas->pixels, stretched.canvas->pixels);
}

namespace {

struct Deviation {
    double worst = 0;  // from the unrounded exact average
    double mean = 0;   // of the absolute differences
    double psnr = 0;   // against the exact average, in dB
    int border = 0;    // pixels outside the picture's rectangle not of the background colour
};

Deviation smooth_deviation(const std::string& file, const Decoded& d, const PictureOptions& o) {
    Deviation dev;
    const CheckedPicture checked = check_picture(file, o);
    EXPECT_TRUE(checked.result.ok) << conversion_reason(checked.result);
    if (!checked.result.ok) return dev;
    const FitPlacement p = place_picture(d.w, d.h, o);
    double total = 0, squares = 0;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x) {
            const uint32_t word = checked.canvas->at(x, y);
            if (!inside(p, x, y)) {
                if (word != o.background) ++dev.border;
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                const double e =
                    std::abs(channel(word, k) - area_mean(d, p, x - p.dx, y - p.dy, k));
                dev.worst = std::max(dev.worst, e);
                total += e;
                squares += e * e;
            }
        }
    dev.mean = total / (3.0 * p.dw * p.dh);
    dev.psnr = 10 * std::log10(255.0 * 255.0 * 3.0 * p.dw * p.dh / squares);
    return dev;
}

}  // namespace

// A picture the decoder gives at full size comes out as the exact average within rounding.
// One at least twenty times the destination each way is decoded at 1/8 size, a pixel a block, and
// averaged exactly from there: where the area's edges cut through a block its detail is
// spread evenly, and a 4:2:0 block's colour is its MCU's, the departures left.
TEST_F(JpegFitTest, SmoothIsTheExactAreaAverageOfTheFullSizeDecode) {
    for (const Shape& s : kShapes) {
        const std::string file = make(s);
        const Decoded d = full_size(file);
        for (FitMode mode : {FitMode::Stretch, FitMode::Crop, FitMode::Fit}) {
            SCOPED_TRACE(std::string(s.name) + " " + std::string(fit_mode_name(mode)));
            const PictureOptions o = options(mode, true, 0xC08040);
            const Deviation dev = smooth_deviation(file, d, o);
            EXPECT_EQ(dev.border, 0);
            const FitPlacement p = place_picture(s.w, s.h, o);
            const bool fullSize = p.sw < 20.0 * p.dw || p.sh < 20.0 * p.dh;
            if (fullSize) {
                EXPECT_LE(dev.worst, 0.5 + 1e-6);
            } else {
                EXPECT_GE(dev.psnr, 35.0);
            }
        }
    }
}

// Smooth decodes at the smallest scale that still gives every screen pixel a source pixel,
// trading exactness for speed; what it may cost is measured: against the exact area average
// of the full-size decode, at least 40 dB on every photo of the test data that has at least
// four times the screen's pixels and that the decoder takes.
TEST_F(JpegFitTest, SmoothStaysWithin40DecibelsOfTheExactAverageOnEveryPhoto) {
    namespace fs = std::filesystem;
    unsigned photos = 0;
    for (const auto& entry : fs::recursive_directory_iterator(testdata_path("jpeg"))) {
        const std::string file = path_to_utf8(entry.path());
        if (!entry.is_regular_file() || entry.path().extension() != ".jpg") continue;
        bool openFailed = false;
        const JpegPicture header = jpeg_decode_file(file, 3, openFailed, false);
        if (openFailed || header.result != DEC_OK ||
            uint64_t(header.header.width) * header.header.height <
                4u * kCanvasWidth * kCanvasHeight)
            continue;
        ++photos;
        const Decoded d = full_size(file);
        for (FitMode mode : {FitMode::Stretch, FitMode::Crop, FitMode::Fit}) {
            SCOPED_TRACE(file + " " + std::string(fit_mode_name(mode)));
            const Deviation dev = smooth_deviation(file, d, options(mode, true));
            EXPECT_EQ(dev.border, 0);
            EXPECT_GE(dev.psnr, 40.0);
            EXPECT_LE(dev.mean, 1.5);
        }
    }
    EXPECT_GE(photos, 3u);  // the 12 MP phone photo, the flower, the scanned page at least
}

// libjpeg-turbo's decode as an independent reference: the smooth canvas against the exact
// area average of what libjpeg-turbo decodes. The decoders differ in IDCT rounding and chroma
// upsampling; the bounds are what was measured, less a margin.
TEST_F(JpegFitTest, SmoothIsCloseToTheAreaAverageOfLibjpegTurbosDecode) {
    struct Case {
        const char* name;
        double psnr;
    };
    const Case cases[] = {
        {"iptc_422_exifthumb_640x480.jpg", 44.0},      // decoded at full size
        {"large/phone_12mp_4032x3024_420.jpg", 39.0},  // at 1/8 size
    };
    for (const Case& c : cases) {
        const std::string file = testdata_path(std::string("jpeg/baseline/") + c.name);
        const LibjpegPicture ref = libjpeg_decode(read_file_bytes(file));
        ASSERT_TRUE(ref.ok) << ref.error;
        const Decoded d{ref.width, ref.height, ref.rgb};
        for (FitMode mode : {FitMode::Stretch, FitMode::Crop, FitMode::Fit}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::string(fit_mode_name(mode)));
            const Deviation dev = smooth_deviation(file, d, options(mode, true));
            EXPECT_EQ(dev.border, 0);
            EXPECT_GE(dev.psnr, c.psnr);
        }
    }
}
