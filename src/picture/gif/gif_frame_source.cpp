/*
 * Composites GIF frames onto a canvas that covers only the source area that shows, then resamples
 * the result onto the screen. start() must succeed first, as it sets the placement and canvas that
 * restart() and next() use. Each next() draws over what earlier calls left.
 */
#include "picture/gif/gif_frame_source.h"

#include <algorithm>
#include <cmath>

namespace orvelo {

bool GifFrameSource::start(const uint8_t* data, size_t size, const PictureOptions& options,
                           PictureRefusal& why) {
    m_data = data;
    m_size = size;
    m_renderer->read_header(data, size);
    m_place = place_picture(m_renderer->screen_width(), m_renderer->screen_height(), options);
    m_background = options.background & 0xFFFFFF;
    // Rounded outwards to whole pixels: sx 10.5 with sw 20 gives left 10 and width 31 - 10 = 21.
    m_left = static_cast<int>(std::floor(m_place.sx));
    m_top = static_cast<int>(std::floor(m_place.sy));
    m_width = static_cast<int>(std::ceil(m_place.sx + m_place.sw)) - m_left;
    m_height = static_cast<int>(std::ceil(m_place.sy + m_place.sh)) - m_top;
    const uint64_t pixels =
        static_cast<uint64_t>(std::max(m_width, 0)) * static_cast<uint64_t>(std::max(m_height, 0));
    if (pixels == 0 || pixels > kMostCanvasPixels) {
        why.kind = RefusalKind::kGifTooLargeToFit;
        why.number = pixels;
        return false;
    }
    m_canvas = make_large_buffer<uint32_t>(static_cast<size_t>(pixels));
    m_canvasPixels = static_cast<size_t>(pixels);
    m_resampler.start(m_place, m_left, m_top, m_width, m_height);
    restart();
    return true;
}

void GifFrameSource::restart() {
    std::fill(m_canvas.get(), m_canvas.get() + m_canvasPixels, 0xFFFFFF);
    m_screen->pixels.fill(m_background);
    m_renderer->set_canvas(m_canvas.get(), m_width, m_height);
    m_renderer->read_header(m_data, m_size);
    m_first = true;
}

bool GifFrameSource::next(uint16_t& delay, Rect& changed) {
    // The negative offsets put source pixel (m_left, m_top) at the canvas origin.
    if (m_renderer->next_frame(-m_left, -m_top, delay) != 0) return false;
    changed = m_first ? Rect{0, 0, kCanvasWidth, kCanvasHeight}
                      : m_resampler.screen_rect_over(m_renderer->last_image_rect());
    // Only the picture's place is resampled; the border keeps the background from restart().
    if (m_first) {
        m_resampler.resample(m_canvas.get(), {m_place.dx, m_place.dy, m_place.dw, m_place.dh},
                             *m_screen);
    } else if (changed.w > 0 && changed.h > 0) {
        // An empty rectangle leaves the screen alone, yet the frame still counts, with its delay.
        m_resampler.resample(m_canvas.get(), changed, *m_screen);
    }
    m_first = false;
    return true;
}

}  // namespace orvelo
