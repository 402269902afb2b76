// A small bitmap font for what the simulated device draws itself (its clock): the digits and
// the few signs a time and a date need, 5 x 7 dots each, drawn enlarged by whole pixels.
#pragma once

#include <cstdint>
#include <string_view>

#include "picture/picture_canvas.h"

namespace orvelo::sim {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// Width in pixels of `text` drawn at `scale`: one empty dot column between two characters.
int text_width(std::string_view text, int scale);

// Draws `text` with its top-left corner at (x, y), each dot a `scale` x `scale` square in
// `colour`; only the dots are drawn. Dots outside the canvas are left out, and a character
// the font does not have is an empty cell.
void draw_text(PictureCanvas& canvas, int x, int y, std::string_view text, int scale,
               uint32_t colour);

}  // namespace orvelo::sim
