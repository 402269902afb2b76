/*
 * Draws a clock reading as a picture, the time above the date, each line centred across the canvas
 * and the two centred vertically as one block.
 */
#include "sim/clock_face.h"

#include <cstdio>

#include "sim/screen_font.h"

namespace orvelo::sim {
namespace {

constexpr uint32_t kBackground = 0x000000;
constexpr uint32_t kTimeColour = 0xFFFFFF;
constexpr uint32_t kDateColour = 0xB0B0B0;
constexpr int kTimeScale = 3;  // "HH:MM:SS" is 141 pixels wide, most of the 160
constexpr int kDateScale = 2;
constexpr int kLineGap = 12;

void draw_centred(PictureCanvas& canvas, int y, const char* text, int scale, uint32_t colour) {
    // For the time, 141 pixels wide on 160, this gives x = 9, the odd pixel going to the right.
    draw_text(canvas, (kCanvasWidth - text_width(text, scale)) / 2, y, text, scale, colour);
}

}  // namespace

PictureCanvas render_clock_face(const DeviceClock& t) {
    char time[16];
    char date[24];
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", t.hour, t.minute, t.second);
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", t.year, t.month, t.day);
    PictureCanvas face;
    face.pixels.fill(kBackground);
    // Five glyph heights plus the gap of 12; the date starts three glyph heights and the gap below
    // top.
    const int height = (kTimeScale + kDateScale) * kGlyphHeight + kLineGap;
    const int top = (kCanvasHeight - height) / 2;
    draw_centred(face, top, time, kTimeScale, kTimeColour);
    draw_centred(face, top + kTimeScale * kGlyphHeight + kLineGap, date, kDateScale, kDateColour);
    return face;
}

}  // namespace orvelo::sim
