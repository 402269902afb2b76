// References for fitted GIFs, for the tests and the benchmark: the original's frames composited
// at full size by our renderer (the device's rules), each stretched over the screen by an exact
// area average in doubles written here on its own, and the frames a GIF plays on the device.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "picture/gif/gif_renderer.h"
#include "picture/picture_canvas.h"

namespace orvelo::test {

// Plays a whole GIF on a white canvas of its own size, calling fn(canvas, width, height, delay)
// after each frame; only one frame is held at a time.
template <typename Fn>
void composite_frames(const std::vector<uint8_t>& gif, Fn&& fn) {
    auto renderer = std::make_unique<GifRenderer>();
    renderer->read_header(gif.data(), gif.size());
    const int w = renderer->screen_width(), h = renderer->screen_height();
    std::vector<uint32_t> canvas(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFFFF);
    renderer->set_canvas(canvas.data(), w, h);
    uint16_t delay = 0;
    while (renderer->next_frame(0, 0, delay) == 0) fn(canvas, w, h, delay);
}

// The exact area average of a w x h frame stretched over the 160 x 128 screen: R, G, B of each
// screen pixel in turn.
inline std::vector<double> area_average_exact(const std::vector<uint32_t>& frame, int w, int h) {
    const auto cover = [](int i, double per, int n) {
        std::vector<std::pair<int, double>> c;
        const double a = i * per, b = (i + 1) * per;
        for (int s = static_cast<int>(std::floor(a)); s < n && s < b; ++s) {
            const double part = std::min<double>(s + 1, b) - std::max<double>(s, a);
            if (part > 0) c.emplace_back(s, part);
        }
        return c;
    };
    std::vector<double> out(size_t{kCanvasWidth} * kCanvasHeight * 3);
    const double perX = static_cast<double>(w) / kCanvasWidth;
    const double perY = static_cast<double>(h) / kCanvasHeight;
    std::vector<std::vector<std::pair<int, double>>> cols;
    for (int x = 0; x < kCanvasWidth; ++x) cols.push_back(cover(x, perX, w));
    for (int y = 0; y < kCanvasHeight; ++y) {
        const auto rows = cover(y, perY, h);
        for (int x = 0; x < kCanvasWidth; ++x) {
            double sum[3] = {0, 0, 0}, weight = 0;
            for (const auto& [sy, wy] : rows)
                for (const auto& [sx, wx] : cols[static_cast<size_t>(x)]) {
                    const uint32_t c = frame[static_cast<size_t>(sy) * static_cast<size_t>(w) +
                                             static_cast<size_t>(sx)];
                    for (int k = 0; k < 3; ++k) sum[k] += wx * wy * (c >> (16 - 8 * k) & 0xFF);
                    weight += wx * wy;
                }
            for (int k = 0; k < 3; ++k)
                out[(static_cast<size_t>(y) * kCanvasWidth + static_cast<size_t>(x)) * 3 +
                    static_cast<size_t>(k)] = sum[k] / weight;
        }
    }
    return out;
}

// Squared error of a played frame against a reference, summed over its channels.
inline double squared_error(const PictureCanvas& played, const std::vector<double>& reference) {
    double squares = 0;
    for (size_t p = 0; p < played.pixels.size(); ++p)
        for (size_t k = 0; k < 3; ++k) {
            const double e = (played.pixels[p] >> (16 - 8 * k) & 0xFF) - reference[p * 3 + k];
            squares += e * e;
        }
    return squares;
}

inline double psnr_of(double squares, double samples) {
    const double mse = squares / samples;
    return mse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The frames a GIF of the screen's size plays on the device, in order, with their delays.
struct PlayedGif {
    std::vector<PictureCanvas> frames;
    std::vector<uint16_t> delays;
};

inline PlayedGif play_on_device(const std::vector<uint8_t>& gif) {
    PlayedGif p;
    auto renderer = std::make_unique<GifRenderer>();
    auto canvas = std::make_unique<PictureCanvas>();
    renderer->set_canvas(canvas.get());
    renderer->read_header(gif.data(), gif.size());
    uint16_t delay = 0;
    while (renderer->next_frame(0, 0, delay) == 0) {
        p.frames.push_back(*canvas);
        p.delays.push_back(delay);
    }
    return p;
}

}  // namespace orvelo::test
