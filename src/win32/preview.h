// The picture page's preview: the 160 x 128 canvas drawn with StretchDIBits at a whole factor,
// nearest neighbour (COLORONCOLOR), so that every device pixel stays a crisp square.
#pragma once

#include "picture/picture_canvas.h"
#include "win32/win32_common.h"

namespace orvelo::win32 {

// Where the preview goes in the page: at (128, 64) at 96 dots per inch, scaled with the
// screen's density, as large as a whole factor allows within `room` (the page's area left of
// its buttons and above its bottom edge), at least 1.
RECT preview_rect(int dpi, const RECT& room);

// Draws the canvas into `target` (its size a whole multiple of 160 x 128).
void draw_preview(HDC dc, const PictureCanvas& canvas, const RECT& target);

}  // namespace orvelo::win32
