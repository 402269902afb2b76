/*
 * Draws short texts of digits, colons and dashes onto a picture canvas from a built-in dot font.
 * draw_text paints each lit dot of a glyph as a square of scale by scale pixels, and text_width
 * measures the same layout without drawing. Nothing is kept between calls.
 */
#include "sim/screen_font.h"

#include <array>

namespace orvelo::sim {
namespace {

// One byte per dot row, top first; bit 4 is the leftmost dot.
using Glyph = std::array<uint8_t, kGlyphHeight>;

// Indexed by the digit's value. 0x11 is 10001 in binary and lights the two outer dots of a row;
// 0x0E is 01110, the three between them.
constexpr Glyph kDigits[10] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
};
constexpr Glyph kColon = {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
constexpr Glyph kDash = {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
// Characters without a glyph, such as a space, draw nothing but still take up a full cell.
constexpr Glyph kEmpty = {};

const Glyph& glyph(char c) {
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    if (c == ':') return kColon;
    if (c == '-') return kDash;
    return kEmpty;
}

// Clips pixel by pixel, so text may start at negative coordinates or run over an edge.
void fill_square(PictureCanvas& canvas, int x, int y, int size, uint32_t colour) {
    for (int row = y; row < y + size; ++row)
        for (int column = x; column < x + size; ++column)
            if (row >= 0 && row < kCanvasHeight && column >= 0 && column < kCanvasWidth)
                canvas.at(column, row) = colour;
}

}  // namespace

// Each character adds one blank column, and the last one is left off: five characters of 5 dots at
// scale 2 give (5 * 6 - 1) * 2 = 58. Without the empty check the result would be -scale.
int text_width(std::string_view text, int scale) {
    if (text.empty()) return 0;
    return (static_cast<int>(text.size()) * (kGlyphWidth + 1) - 1) * scale;
}

void draw_text(PictureCanvas& canvas, int x, int y, std::string_view text, int scale,
               uint32_t colour) {
    for (char c : text) {
        const Glyph& dots = glyph(c);
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int column = 0; column < kGlyphWidth; ++column)
                if (dots[row] >> (kGlyphWidth - 1 - column) & 1)
                    fill_square(canvas, x + column * scale, y + row * scale, scale, colour);
        x += (kGlyphWidth + 1) * scale;
    }
}

}  // namespace orvelo::sim
