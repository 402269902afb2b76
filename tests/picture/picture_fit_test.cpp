// Where a picture of each shape lands on the 160 x 128 screen in each fit mode, and the words
// orvelo-cli and the settings use for the options.
#include "picture/picture_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvelo;

namespace {

PictureOptions with_fit(FitMode mode) {
    PictureOptions o;
    o.fit = mode;
    return o;
}

struct Shape {
    const char* name;
    uint32_t w, h;
};

// 4:3 and 16:9 photos, a panorama, a tall picture, one smaller than the screen, one pixel wide
// and one pixel high.
constexpr Shape kShapes[] = {
    {"4:3", 1600, 1200}, {"16:9", 1920, 1080}, {"panorama", 4000, 1000}, {"tall", 600, 1800},
    {"small", 100, 75},  {"one wide", 1, 500}, {"one high", 700, 1},     {"screen", 160, 128},
};

}  // namespace

TEST(PlacePicture, EveryShapeInEveryModeStaysInsideAndKeepsWhatTheModePromises) {
    for (const Shape& s : kShapes) {
        for (FitMode mode : kFitModes) {
            SCOPED_TRACE(std::string(s.name) + " " + std::string(fit_mode_name(mode)));
            const FitPlacement p = place_picture(s.w, s.h, with_fit(mode));
            // Inside the picture and the canvas, never empty.
            EXPECT_GE(p.sx, 0);
            EXPECT_GE(p.sy, 0);
            EXPECT_GT(p.sw, 0);
            EXPECT_GT(p.sh, 0);
            EXPECT_LE(p.sx + p.sw, s.w + 1e-9);
            EXPECT_LE(p.sy + p.sh, s.h + 1e-9);
            EXPECT_GE(p.dx, 0);
            EXPECT_GE(p.dy, 0);
            EXPECT_GE(p.dw, 1);
            EXPECT_GE(p.dh, 1);
            EXPECT_LE(p.dx + p.dw, kCanvasWidth);
            EXPECT_LE(p.dy + p.dh, kCanvasHeight);
            const double pictureAspect = static_cast<double>(s.w) / s.h;
            switch (mode) {
                case FitMode::Stretch:
                    EXPECT_EQ(p.sw, s.w);
                    EXPECT_EQ(p.sh, s.h);
                    EXPECT_EQ(p.dw, kCanvasWidth);
                    EXPECT_EQ(p.dh, kCanvasHeight);
                    break;
                case FitMode::Crop:
                    // The whole screen, the screen's shape taken from the picture, and one
                    // side of the picture whole.
                    EXPECT_EQ(p.dw, kCanvasWidth);
                    EXPECT_EQ(p.dh, kCanvasHeight);
                    EXPECT_NEAR(p.sw / p.sh, 160.0 / 128.0, 1e-9);
                    EXPECT_TRUE(p.sw == s.w || p.sh == s.h);
                    // Centred by default.
                    EXPECT_NEAR(p.sx + p.sw / 2, s.w / 2.0, 1e-9);
                    EXPECT_NEAR(p.sy + p.sh / 2, s.h / 2.0, 1e-9);
                    break;
                case FitMode::Fit:
                    // The whole picture, one side of the screen full, centred, its shape kept
                    // to within the rounding of the other side (a side of one pixel at least).
                    EXPECT_EQ(p.sw, s.w);
                    EXPECT_EQ(p.sh, s.h);
                    EXPECT_TRUE(p.dw == kCanvasWidth || p.dh == kCanvasHeight);
                    EXPECT_LE(std::abs(2 * p.dx + p.dw - kCanvasWidth), 1);
                    EXPECT_LE(std::abs(2 * p.dy + p.dh - kCanvasHeight), 1);
                    if (p.dw == kCanvasWidth && p.dh > 1) {
                        EXPECT_LE(std::abs(p.dw / pictureAspect - p.dh), 0.5 + 1e-9);
                    }
                    if (p.dh == kCanvasHeight && p.dw > 1) {
                        EXPECT_LE(std::abs(p.dh * pictureAspect - p.dw), 0.5 + 1e-9);
                    }
                    break;
                case FitMode::kCount:
                    ADD_FAILURE() << "not a mode";
                    break;
            }
        }
    }
}

TEST(PlacePicture, WorkedExamples) {
    struct Case {
        uint32_t w, h;
        FitMode mode;
        FitPlacement want;
    };
    const Case cases[] = {
        {1600, 1200, FitMode::Crop, {50, 0, 1500, 1200, 0, 0, 160, 128}},
        {1600, 1200, FitMode::Fit, {0, 0, 1600, 1200, 0, 4, 160, 120}},
        {1920, 1080, FitMode::Crop, {285, 0, 1350, 1080, 0, 0, 160, 128}},
        {1920, 1080, FitMode::Fit, {0, 0, 1920, 1080, 0, 19, 160, 90}},
        {600, 1800, FitMode::Crop, {0, 660, 600, 480, 0, 0, 160, 128}},
        {600, 1800, FitMode::Fit, {0, 0, 600, 1800, 58, 0, 43, 128}},
        {100, 75, FitMode::Crop, {3.125, 0, 93.75, 75, 0, 0, 160, 128}},
        {100, 75, FitMode::Fit, {0, 0, 100, 75, 0, 4, 160, 120}},
        {1, 500, FitMode::Crop, {0, 249.6, 1, 0.8, 0, 0, 160, 128}},
        {1, 500, FitMode::Fit, {0, 0, 1, 500, 79, 0, 1, 128}},
        {160, 128, FitMode::Fit, {0, 0, 160, 128, 0, 0, 160, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " +
                     std::string(fit_mode_name(c.mode)));
        const FitPlacement p = place_picture(c.w, c.h, with_fit(c.mode));
        EXPECT_NEAR(p.sx, c.want.sx, 1e-9);
        EXPECT_NEAR(p.sy, c.want.sy, 1e-9);
        EXPECT_NEAR(p.sw, c.want.sw, 1e-9);
        EXPECT_NEAR(p.sh, c.want.sh, 1e-9);
        EXPECT_EQ(p.dx, c.want.dx);
        EXPECT_EQ(p.dy, c.want.dy);
        EXPECT_EQ(p.dw, c.want.dw);
        EXPECT_EQ(p.dh, c.want.dh);
    }
}

TEST(PlacePicture, CropAtIsMovedInsideThePicture) {
    // A 1600 x 1200 picture: the crop is 1500 x 1200, so its centre can move 750..850 across
    // and not at all down.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y, sx, sy;
    };
    const Case cases[] = {
        {800, 600, 50, 0},     // the centre
        {780, 100, 30, 0},     // moved across; down it cannot move
        {0, 0, 0, 0},          // the top-left corner
        {1600, 1200, 100, 0},  // the bottom-right corner
        {1e9, 1e9, 100, 0},    // far beyond
        {nan, nan, 50, 0},     // not a number: the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        PictureOptions o = with_fit(FitMode::Crop);
        o.cropAt = std::array<double, 2>{c.x, c.y};
        const FitPlacement p = place_picture(1600, 1200, o);
        EXPECT_DOUBLE_EQ(p.sx, c.sx);
        EXPECT_DOUBLE_EQ(p.sy, c.sy);
        EXPECT_DOUBLE_EQ(p.sw, 1500);
    }
    // A tall picture moves down only.
    PictureOptions o = with_fit(FitMode::Crop);
    o.cropAt = std::array<double, 2>{0, 1700};
    const FitPlacement tall = place_picture(600, 1800, o);
    EXPECT_DOUBLE_EQ(tall.sx, 0);
    EXPECT_DOUBLE_EQ(tall.sy, 1800 - 480);
    // The other modes show the whole picture wherever the crop would be.
    o.fit = FitMode::Fit;
    EXPECT_DOUBLE_EQ(place_picture(600, 1800, o).sy, 0);
}

TEST(PlacePicture, NothingToPlaceForAnEmptyPicture) {
    for (FitMode mode : {FitMode::Stretch, FitMode::Crop, FitMode::Fit}) {
        const FitPlacement p = place_picture(0, 100, with_fit(mode));
        EXPECT_EQ(p.dw, 0);
        EXPECT_EQ(p.sw, 0);
    }
}

TEST(PictureOptionWords, FitModes) {
    for (FitMode mode : kFitModes) {
        EXPECT_FALSE(fit_mode_name(mode).empty());
        EXPECT_EQ(parse_fit_mode(fit_mode_name(mode)), mode);
    }
    EXPECT_EQ(fit_mode_name(FitMode::Stretch), "stretch");
    EXPECT_EQ(fit_mode_name(FitMode::Crop), "crop");
    EXPECT_EQ(fit_mode_name(FitMode::Fit), "fit");
    // A value past the modes has no word, rather than another mode's.
    EXPECT_EQ(fit_mode_name(FitMode::kCount), "");
    EXPECT_EQ(fit_mode_name(static_cast<FitMode>(200)), "");
    for (const char* bad : {"", "Crop", "fill", "stretch ", "fit2"})
        EXPECT_FALSE(parse_fit_mode(bad).has_value()) << bad;
}

TEST(PictureOptionWords, Background) {
    struct Case {
        const char* text;
        std::optional<uint32_t> want;
    };
    const Case cases[] = {
        {"000000", 0x000000u},    {"FF8000", 0xFF8000u},    {"#00ff7f", 0x00FF7Fu},
        {"ffffff", 0xFFFFFFu},    {"FFF", std::nullopt},    {"GG0000", std::nullopt},
        {"", std::nullopt},       {"#", std::nullopt},      {"1234567", std::nullopt},
        {"12 456", std::nullopt}, {"-12345", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_background(c.text), c.want) << c.text;
    for (uint32_t rgb : {0x000000u, 0x0A0B0Cu, 0xFF8000u, 0xFFFFFFu})
        EXPECT_EQ(parse_background(format_background(rgb)), rgb);
    EXPECT_EQ(format_background(0x0A0B0C), "0A0B0C");
}

TEST(PictureOptionWords, CropAt) {
    EXPECT_EQ(parse_crop_at("10,20"), (std::array<double, 2>{10, 20}));
    EXPECT_EQ(parse_crop_at("0.5,1999.25"), (std::array<double, 2>{0.5, 1999.25}));
    // Every form of a decimal number that std::from_chars reads, read as it reads them.
    EXPECT_EQ(parse_crop_at("1.,.5"), (std::array<double, 2>{1, 0.5}));
    EXPECT_EQ(parse_crop_at("1e2,2.5E-1"), (std::array<double, 2>{100, 0.25}));
    EXPECT_EQ(parse_crop_at("-0,0.1"), (std::array<double, 2>{0, 0.1}));
    EXPECT_EQ(parse_crop_at("003,1e+1"), (std::array<double, 2>{3, 10}));
    for (const char* bad :
         {"",      "10",    "10,",   ",20",  "a,b",     "10;20",   "-1,5",  "5,-1",
          "1,2,3", "nan,1", "inf,1", " 1,2", "1e999,2", "+1,2",    "1,2 ",  "0x10,1",
          ".,1",   "1e,1",  "1e+,1", "1,5e", "1..2,1",  "1,2e1.5", "--1,2", "1,_"})
        EXPECT_FALSE(parse_crop_at(bad).has_value()) << bad;
}
