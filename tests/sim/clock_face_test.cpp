// The clock the simulated device draws: every digit of the time and the date readable in a
// cell of its own, the whole inside the screen.
#include "sim/clock_face.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sim/screen_font.h"

using namespace orvelo;
using namespace orvelo::sim;

namespace {

// The smallest rectangle around the points taken, with all four bounds inclusive. It starts inside
// out, so the first point sets every bound, and since x is never negative, right alone tells
// whether anything was taken.
struct Box {
    int left = kCanvasWidth, top = kCanvasHeight, right = -1, bottom = -1;
    void take(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    bool empty() const { return right < 0; }
};

Box differences(const PictureCanvas& a, const PictureCanvas& b) {
    Box box;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            if (a.at(x, y) != b.at(x, y)) box.take(x, y);
    return box;
}

const DeviceClock kTime{2024, 1, 16, 12, 34, 56};

}  // namespace

// Each case changes one digit: the faces differ within one character cell, time digits large
// and date digits small.
TEST(ClockFace, EveryDigitShowsInACellOfItsOwn) {
    struct Case {
        const char* digit;
        DeviceClock other;
        int scale;
    };
    // The tens cases rely on leading zeros: hour 2 must be drawn as 02, or the line would get
    // shorter and more than one cell would change.
    const Case cases[] = {
        {"hour tens", {2024, 1, 16, 2, 34, 56}, 3},
        {"hour units", {2024, 1, 16, 13, 34, 56}, 3},
        {"minute tens", {2024, 1, 16, 12, 4, 56}, 3},
        {"minute units", {2024, 1, 16, 12, 39, 56}, 3},
        {"second tens", {2024, 1, 16, 12, 34, 6}, 3},
        {"second units", {2024, 1, 16, 12, 34, 57}, 3},
        {"year", {2025, 1, 16, 12, 34, 56}, 2},
        {"month tens", {2024, 11, 16, 12, 34, 56}, 2},
        {"month units", {2024, 3, 16, 12, 34, 56}, 2},
        {"day tens", {2024, 1, 26, 12, 34, 56}, 2},
        {"day units", {2024, 1, 19, 12, 34, 56}, 2},
    };
    const PictureCanvas face = render_clock_face(kTime);
    for (const Case& c : cases) {
        const Box box = differences(face, render_clock_face(c.other));
        ASSERT_FALSE(box.empty()) << c.digit;
        // Only an upper limit, because two digits may share pixels at the edge of their cell. The
        // + 1 is there because both bounds are inclusive.
        EXPECT_LE(box.right - box.left + 1, kGlyphWidth * c.scale) << c.digit;
        EXPECT_LE(box.bottom - box.top + 1, kGlyphHeight * c.scale) << c.digit;
    }
}

TEST(ClockFace, EveryDigitLooksDifferent) {
    std::vector<PictureCanvas> faces;
    for (uint8_t second = 0; second < 10; ++second) {
        faces.push_back(render_clock_face({2024, 5, 6, 12, 34, second}));
        // Each face is compared with all earlier ones, which makes 45 pairs for the ten digits.
        for (size_t other = 0; other < second; ++other)
            EXPECT_NE(faces.back().pixels, faces[other].pixels) << int(second) << " " << other;
    }
}

// Light on black, time over date, centred, away from the edges even with the widest digits.
TEST(ClockFace, TimeOverDateInTheMiddle) {
    // Hour 28 is no real time; it goes straight to the renderer, with no RunningClock in between
    // to carry it over.
    const PictureCanvas face = render_clock_face({2288, 8, 28, 28, 28, 28});
    Box time, date;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x) {
            // Colour alone tells the lines apart: pure white is time, anything else that is not
            // black is date. A time pixel in another shade would count as date and upset the order
            // check below.
            if (face.at(x, y) == 0xFFFFFFu)
                time.take(x, y);
            else if (face.at(x, y) != 0)
                date.take(x, y);
        }
    ASSERT_FALSE(time.empty());
    ASSERT_FALSE(date.empty());
    EXPECT_LT(time.bottom, date.top);
    for (const Box& line : {time, date}) {
        EXPECT_GE(line.left, 4);
        EXPECT_LE(line.right, kCanvasWidth - 5);
        // Compares the left margin with the right one. A difference of one pixel is allowed, since
        // an odd remainder cannot be split evenly.
        EXPECT_LE(std::abs(line.left - (kCanvasWidth - 1 - line.right)), 1);
    }
    // Time and date are centred together as one block, so the margin above the time is compared
    // with the one below the date.
    EXPECT_LE(std::abs(time.top - (kCanvasHeight - 1 - date.bottom)), 1);
    EXPECT_EQ(time.bottom - time.top + 1, kGlyphHeight * 3);
    EXPECT_EQ(date.bottom - date.top + 1, kGlyphHeight * 2);
}
