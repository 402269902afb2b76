#include "picture/gif/gif_frame_source.h"

#include <algorithm>
#include <cmath>

#include "picture/area_scaler.h"

namespace orvelo {

bool GifFrameSource::start(const uint8_t* data, size_t size, const PictureOptions& options,
                           PictureRefusal& why) {
    m_data = data;
    m_size = size;
    m_renderer->read_header(data, size);
    m_place = place_picture(m_renderer->screen_width(), m_renderer->screen_height(), options);
    m_background = options.background & 0xFFFFFF;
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
    m_canvas.assign(static_cast<size_t>(pixels), 0);
    restart();
    return true;
}

void GifFrameSource::restart() {
    std::fill(m_canvas.begin(), m_canvas.end(), 0xFFFFFF);
    m_screen->pixels.fill(m_background);
    m_renderer->set_canvas(m_canvas.data(), m_width, m_height);
    m_renderer->read_header(m_data, m_size);
    m_first = true;
}

bool GifFrameSource::next(uint16_t& delay, Rect& changed) {
    if (m_renderer->next_frame(-m_left, -m_top, delay) != 0) return false;
    changed = m_first ? Rect{0, 0, kCanvasWidth, kCanvasHeight}
                      : screen_rect_over(m_renderer->last_image_rect());
    if (m_first) {
        resample({m_place.dx, m_place.dy, m_place.dw, m_place.dh});
    } else if (changed.w > 0 && changed.h > 0) {
        resample(changed);
    }
    m_first = false;
    return true;
}

// The screen pixels whose source areas reach into `r` (canvas pixels), one more on each side
// so that rounding in the edges cannot leave one out.
GifFrameSource::Rect GifFrameSource::screen_rect_over(const Rect& r) const {
    if (r.w <= 0 || r.h <= 0) return {};
    const double perX = m_place.dw / m_place.sw;  // screen pixels a source pixel
    const double perY = m_place.dh / m_place.sh;
    const double ax = m_place.sx - m_left;
    const double ay = m_place.sy - m_top;
    const int x0 =
        std::max(m_place.dx + static_cast<int>(std::floor((r.x - ax) * perX)) - 1, m_place.dx);
    const int y0 =
        std::max(m_place.dy + static_cast<int>(std::floor((r.y - ay) * perY)) - 1, m_place.dy);
    const int x1 = std::min(m_place.dx + static_cast<int>(std::ceil((r.x + r.w - ax) * perX)) + 1,
                            m_place.dx + m_place.dw);
    const int y1 = std::min(m_place.dy + static_cast<int>(std::ceil((r.y + r.h - ay) * perY)) + 1,
                            m_place.dy + m_place.dh);
    if (x0 >= x1 || y0 >= y1) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Screen pixels of `s` (inside the placement) from the exact average of their source areas.
// The canvas words 0x00RRGGBB are four bytes a pixel, each averaged on its own.
void GifFrameSource::resample(const Rect& s) {
    const double perX = m_place.sw / m_place.dw;  // source pixels a screen pixel
    const double perY = m_place.sh / m_place.dh;
    const SourceArea area{m_place.sx - m_left + (s.x - m_place.dx) * perX,
                          m_place.sy - m_top + (s.y - m_place.dy) * perY, s.w * perX, s.h * perY};
    const AreaSource src{reinterpret_cast<const uint8_t*>(m_canvas.data()),
                         static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height),
                         static_cast<size_t>(m_width) * 4};
    const AreaPicture dst{reinterpret_cast<uint8_t*>(&m_screen->at(s.x, s.y)),
                          static_cast<uint32_t>(s.w), static_cast<uint32_t>(s.h),
                          size_t{kCanvasWidth} * 4};
    area_average(src, 4, area, dst);
}

}  // namespace orvelo
