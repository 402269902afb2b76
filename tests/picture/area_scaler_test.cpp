// The smooth resampler against an exact area average worked out here on its own terms: for
// every destination pixel, the overlap of each source pixel's square with the pixel's area,
// in two dimensions and double precision.
#include "picture/area_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace orvelo;

namespace {

struct Picture {
    uint32_t w = 0, h = 0;
    unsigned channels = 3;
    std::vector<uint8_t> px;
    AreaSource source() const { return {px.data(), w, h, static_cast<size_t>(w) * channels}; }
};

// Noise over a gradient and a one-pixel checkerboard: the fine detail a point sampler aliases.
Picture test_picture(uint32_t w, uint32_t h, unsigned channels, uint32_t seed) {
    Picture p{w, h, channels, std::vector<uint8_t>(static_cast<size_t>(w) * h * channels)};
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (unsigned k = 0; k < channels; ++k) {
                const int checker = ((x + y) & 1) ? 90 : 0;
                const int v = static_cast<int>((x * 7 + y * 3 + k * 40) % 160) + checker +
                              static_cast<int>(rng() % 6);
                p.px[(static_cast<size_t>(y) * w + x) * channels + k] = static_cast<uint8_t>(v);
            }
    return p;
}

// The unrounded average of channel k over the destination pixel (j, i)'s area, clipped to
// the picture.
double exact_average(const Picture& p, const SourceArea& a, uint32_t dw, uint32_t dh, uint32_t j,
                     uint32_t i, unsigned k) {
    const double x0 = std::max(0.0, a.x + a.width * j / dw);
    const double x1 = std::min<double>(p.w, a.x + a.width * (j + 1) / dw);
    const double y0 = std::max(0.0, a.y + a.height * i / dh);
    const double y1 = std::min<double>(p.h, a.y + a.height * (i + 1) / dh);
    double sum = 0, area = 0;
    for (uint32_t y = static_cast<uint32_t>(y0); y < p.h && y < y1; ++y) {
        for (uint32_t x = static_cast<uint32_t>(x0); x < p.w && x < x1; ++x) {
            const double ox = std::min<double>(x1, x + 1) - std::max<double>(x0, x);
            const double oy = std::min<double>(y1, y + 1) - std::max<double>(y0, y);
            if (ox <= 0 || oy <= 0) continue;
            sum += ox * oy * p.px[(static_cast<size_t>(y) * p.w + x) * p.channels + k];
            area += ox * oy;
        }
    }
    return sum / area;
}

// Each output value is the exact average rounded to the nearest: never more than half a step
// away (a hair more for the sums' own rounding).
void expect_exact(const Picture& p, const SourceArea& a, uint32_t dw, uint32_t dh,
                  const std::vector<uint8_t>& out) {
    double worst = 0;
    for (uint32_t i = 0; i < dh; ++i)
        for (uint32_t j = 0; j < dw; ++j)
            for (unsigned k = 0; k < p.channels; ++k) {
                const double want = exact_average(p, a, dw, dh, j, i, k);
                const double got = out[(static_cast<size_t>(i) * dw + j) * p.channels + k];
                worst = std::max(worst, std::abs(got - want));
            }
    EXPECT_LE(worst, 0.5 + 1e-6);
}

}  // namespace

TEST(AreaAverage, EqualsTheExactAreaAverageForEveryShapeAndArea) {
    struct Case {
        const char* name;
        uint32_t sw, sh;
        unsigned channels;
        SourceArea area;
        uint32_t dw, dh;
    };
    const Case cases[] = {
        {"whole, down by a whole factor", 640, 512, 3, {0, 0, 640, 512}, 160, 128},
        {"whole, down by a fraction", 503, 377, 3, {0, 0, 503, 377}, 160, 128},
        {"crop from fractional edges", 400, 300, 3, {3.125, 7.75, 375, 300 - 7.75}, 160, 128},
        {"fit's part of the screen", 1000, 250, 4, {0, 0, 1000, 250}, 160, 40},
        {"tall", 90, 700, 4, {0, 0, 90, 700}, 16, 128},
        {"one pixel wide", 1, 300, 3, {0, 0, 1, 300}, 1, 128},
        {"a crop of a one pixel wide picture", 1, 300, 3, {0, 149.6, 1, 0.8}, 160, 128},
        {"enlarged", 7, 5, 3, {0, 0, 7, 5}, 160, 128},
        {"to a single pixel", 33, 21, 4, {0, 0, 33, 21}, 1, 1},
        {"area reaching past the picture", 64, 64, 3, {0, 0, 64.7, 64.7}, 20, 20},
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = test_picture(c.sw, c.sh, c.channels, seed++);
        std::vector<uint8_t> out(static_cast<size_t>(c.dw) * c.dh * c.channels, 0);
        ASSERT_TRUE(area_average(p.source(), c.channels, c.area,
                                 {out.data(), c.dw, c.dh, static_cast<size_t>(c.dw) * c.channels}));
        expect_exact(p, c.area, c.dw, c.dh, out);
    }
}

TEST(AreaAverage, AFlatPictureStaysFlatAtEveryFraction) {
    Picture p{97, 61, 3, {}};
    for (uint32_t i = 0; i < 97 * 61; ++i) p.px.insert(p.px.end(), {12, 200, 255});
    std::vector<uint8_t> out(160 * 128 * 3);
    ASSERT_TRUE(area_average(p.source(), 3, {0.3, 1.7, 90.1, 55.55}, {out.data(), 160, 128, 480}));
    for (size_t n = 0; n < out.size(); n += 3) {
        ASSERT_EQ(out[n], 12);
        ASSERT_EQ(out[n + 1], 200);
        ASSERT_EQ(out[n + 2], 255);
    }
}

TEST(AreaAverage, StridesOnBothSidesAreKept) {
    // Source rows with 5 bytes of padding, destination rows with 7: the padding is never
    // read as a pixel nor written.
    const Picture p = test_picture(40, 30, 3, 9);
    std::vector<uint8_t> padded;
    for (uint32_t y = 0; y < 30; ++y) {
        padded.insert(padded.end(), p.px.begin() + y * 120, p.px.begin() + (y + 1) * 120);
        padded.insert(padded.end(), 5, 0xEE);
    }
    std::vector<uint8_t> plain(10 * 6 * 3), strided(6 * 37, 0x55);
    ASSERT_TRUE(area_average(p.source(), 3, {0, 0, 40, 30}, {plain.data(), 10, 6, 30}));
    ASSERT_TRUE(
        area_average({padded.data(), 40, 30, 125}, 3, {0, 0, 40, 30}, {strided.data(), 10, 6, 37}));
    for (uint32_t y = 0; y < 6; ++y) {
        EXPECT_TRUE(std::equal(plain.begin() + y * 30, plain.begin() + (y + 1) * 30,
                               strided.begin() + y * 37));
        for (uint32_t n = 30; n < 37; ++n) EXPECT_EQ(strided[y * 37 + n], 0x55);
    }
}

TEST(AreaAverage, RefusesWhatItCannotDoAndLeavesTheDestinationAlone) {
    const Picture p = test_picture(10, 10, 3, 3);
    std::vector<uint8_t> out(4 * 4 * 4, 0x77);
    const AreaPicture dst{out.data(), 4, 4, 16};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(area_average(p.source(), 2, {0, 0, 10, 10}, dst));
    EXPECT_FALSE(area_average(p.source(), 3, {0, 0, 0, 10}, dst));
    EXPECT_FALSE(area_average(p.source(), 3, {10, 0, 5, 10}, dst));
    EXPECT_FALSE(area_average(p.source(), 3, {-5, 0, 5, 10}, dst));
    EXPECT_FALSE(area_average(p.source(), 3, {nan, 0, 5, 10}, dst));
    EXPECT_FALSE(area_average(p.source(), 3, {0, 0, 10, 10}, {out.data(), 0, 4, 16}));
    EXPECT_FALSE(area_average({p.px.data(), 10, 10, 20}, 3, {0, 0, 10, 10}, dst));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x77; }));
}

TEST(BandedAreaScaler, WritesEachRowAsSoonAsItsSourceRowsHaveArrivedAndSkipsTheRest) {
    // A crop of rows 40..80 of a 200-row picture into 10 rows: rows before 40 are not
    // needed, each destination row is done after its last source row, and the result is the
    // whole-buffer one.
    const Picture p = test_picture(50, 200, 3, 5);
    const SourceArea area{0, 40, 50, 40};
    std::vector<uint8_t> whole(10 * 10 * 3), banded(10 * 10 * 3, 0);
    ASSERT_TRUE(area_average(p.source(), 3, area, {whole.data(), 10, 10, 30}));
    BandedAreaScaler s;
    ASSERT_TRUE(s.start(50, 200, 3, area, {banded.data(), 10, 10, 30}));
    EXPECT_EQ(s.first_row(), 40u);
    EXPECT_EQ(s.end_row(), 80u);
    EXPECT_FALSE(s.needs_row(39));
    for (uint32_t y = 0; y < 200; ++y) {
        s.add_row(y, p.px.data() + y * 150);
        if (y == 43) {
            EXPECT_FALSE(s.complete());
            // Row 0 of the destination (source rows 40..43) is written, row 1 is not.
            EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 30, banded.begin()));
            EXPECT_TRUE(std::all_of(banded.begin() + 30, banded.begin() + 60,
                                    [](uint8_t b) { return b == 0; }));
        }
    }
    EXPECT_TRUE(s.complete());
    EXPECT_EQ(banded, whole);
}
