/*
 * Walks the target rectangle, maps each of its pixels back to a point in the picture's own pixels
 * and from there onto the stretched canvas, and blends the four canvas pixels around that point.
 * Detail is limited by the canvas, however large the picture.
 */
#include "app/crop_preview.h"

#include <algorithm>
#include <cmath>

namespace orvelo {

namespace {

// The whole picture at canvas position (u, v), blended from its four neighbours.
uint32_t sample(const PictureCanvas& whole, double u, double v) {
    // Clamping first keeps both truncated indices at zero or above; at the last column x1 equals
    // x0, so the edge pixel blends with itself.
    u = std::clamp(u, 0.0, static_cast<double>(kCanvasWidth - 1));
    v = std::clamp(v, 0.0, static_cast<double>(kCanvasHeight - 1));
    const int x0 = static_cast<int>(u);
    const int y0 = static_cast<int>(v);
    const int x1 = std::min(x0 + 1, kCanvasWidth - 1);
    const int y1 = std::min(y0 + 1, kCanvasHeight - 1);
    const double ax = u - x0;
    const double ay = v - y0;
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        auto channel = [&](int x, int y) {
            return static_cast<double>(whole.at(x, y) >> shift & 0xFF);
        };
        const double top = channel(x0, y0) * (1 - ax) + channel(x1, y0) * ax;
        const double bottom = channel(x0, y1) * (1 - ax) + channel(x1, y1) * ax;
        const auto value = static_cast<uint32_t>(std::lround(top * (1 - ay) + bottom * ay));
        out |= std::min<uint32_t>(value, 255) << shift;
    }
    return out;
}

}  // namespace

PictureCanvas crop_approximation(const PictureCanvas& whole, uint32_t width, uint32_t height,
                                 const FitPlacement& area, uint32_t background) {
    PictureCanvas out;
    out.pixels.fill(background & 0xFFFFFF);
    if (width == 0 || height == 0 || area.dw <= 0 || area.dh <= 0) return out;
    // Canvas pixels of the stretched whole per source pixel.
    const double kx = static_cast<double>(kCanvasWidth) / width;
    const double ky = static_cast<double>(kCanvasHeight) / height;
    for (int y = 0; y < area.dh; ++y) {
        const double sy = area.sy + (y + 0.5) * area.sh / area.dh;
        for (int x = 0; x < area.dw; ++x) {
            const double sx = area.sx + (x + 0.5) * area.sw / area.dw;
            // Pixel centres lie at half positions, hence the 0.5 added above and taken off here.
            // With sx 0, sw 50, dw 100 and kx 0.5, x = 0 gives 0.25 in the picture and -0.375
            // here, which sample clamps to 0.
            out.at(area.dx + x, area.dy + y) = sample(whole, sx * kx - 0.5, sy * ky - 0.5);
        }
    }
    return out;
}

}  // namespace orvelo
