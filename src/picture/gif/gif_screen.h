// Whether a GIF fits the device's screen: the device draws every image at its own offset from
// the top-left corner of its 160 x 128 screen, so of a larger GIF only that corner shows.
#pragma once

#include <cstdint>

#include "picture/picture_canvas.h"

namespace orvelo {

// By the logical screen size of the GIF's header.
constexpr bool gif_larger_than_screen(uint32_t width, uint32_t height) {
    return width > static_cast<uint32_t>(kCanvasWidth) ||
           height > static_cast<uint32_t>(kCanvasHeight);
}

}  // namespace orvelo
