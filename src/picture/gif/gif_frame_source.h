// The frames of a GIF larger than the screen as the device would show them if its screen were
// as large as the GIF (our renderer's rules: no disposal, transparency and delays carried over,
// images at their offsets), each resampled smoothly into its place on the 160 x 128 screen.
// One frame at a time: memory holds the composite of the part of the GIF that shows, never
// the animation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "picture/gif/gif_large_buffer.h"
#include "picture/gif/gif_renderer.h"
#include "picture/gif/gif_resampler.h"
#include "picture/picture_canvas.h"
#include "picture/picture_fit.h"
#include "picture/picture_refusal.h"

namespace orvelo {

class GifFrameSource {
public:
    // The most pixels of the GIF that one composite may hold (64 MiB of canvas).
    static constexpr uint64_t kMostCanvasPixels = uint64_t{1} << 24;

    using Rect = GifRenderer::Rect;

    // `data` (kept alive by the caller) must be a GIF whose header reads. False, with `why`,
    // when the part that shows is too large to composite.
    bool start(const uint8_t* data, size_t size, const PictureOptions& options,
               PictureRefusal& why);

    // Back to the first frame, on a white canvas as the device starts.
    void restart();

    // The next frame into screen(); `changed` is the part of the screen that may differ from
    // the frame before (all of it for the first). False when there is no further frame that
    // draws whole (trailer, end of data or damage: the device's animation starts again there).
    bool next(uint16_t& delay, Rect& changed);

    const PictureCanvas& screen() const { return *m_screen; }
    int loop_count() const { return m_renderer->loop_count(); }
    const FitPlacement& placement() const { return m_place; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    std::unique_ptr<GifRenderer> m_renderer = std::make_unique<GifRenderer>();
    FitPlacement m_place{};
    uint32_t m_background = 0;
    // The composite covers the whole source pixels under the area that shows: from
    // (m_left, m_top), m_width x m_height.
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    LargeBuffer<uint32_t> m_canvas;  // left unwritten until a pass paints it white
    size_t m_canvasPixels = 0;
    GifResampler m_resampler;
    std::unique_ptr<PictureCanvas> m_screen = std::make_unique<PictureCanvas>();
    bool m_first = true;
};

}  // namespace orvelo
