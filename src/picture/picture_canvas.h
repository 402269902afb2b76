// The 160 x 128 picture the device shows, as the preview draws it and the encoder reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvelo {

constexpr int kCanvasWidth = 160;
constexpr int kCanvasHeight = 128;

// Row after row from the top; each word 0x00RRGGBB (blue in the low byte).
struct PictureCanvas {
    std::array<uint32_t, kCanvasWidth * kCanvasHeight> pixels;

    PictureCanvas() { clear_white(); }
    void clear_white() { pixels.fill(0xFFFFFFFF); }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y * kCanvasWidth + x)]; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * kCanvasWidth + x)]; }
};

}  // namespace orvelo
