// The screen pixels of a fitted GIF, each the exact average of the composite's pixels under
// it (the area average of area_scaler.h, worked out the same way), for a placement fixed for
// the whole animation. Each screen pixel's source pixels and their weights are worked out once,
// so a frame that changes a small part of the composite costs only the screen pixels over
// that part, and a pixel comes out the same whichever part it is redrawn with.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/gif/gif_large_buffer.h"
#include "picture/gif/gif_renderer.h"
#include "picture/picture_canvas.h"
#include "picture/picture_fit.h"

namespace orvelo {

class GifResampler {
public:
    using Rect = GifRenderer::Rect;

    // The composite holds `width` x `height` source pixels from (left, top) of the GIF.
    void start(const FitPlacement& place, int left, int top, int width, int height);

    // The screen pixels whose source areas reach into `r` (composite pixels); empty when none.
    Rect screen_rect_over(const Rect& r) const;

    // Screen pixels of `s` (inside the placement) from the composite's words 0x00RRGGBB.
    void resample(const uint32_t* composite, const Rect& s, PictureCanvas& screen);

private:
    // One axis: for each screen index, the first source index, how many, and their weights.
    struct Axis {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<uint32_t> offset;  // into weight
        std::vector<double> weight;
        void build(double start, double length, int outputs, int limit);
        // The screen indices [from, to) whose source pixels reach into [a, b).
        void over(int a, int b, int& from, int& to) const;
    };
    void reduce_across(const uint32_t* row, int x0, int x1, double* out) const;

    FitPlacement m_place{};
    int m_width = 0;
    Axis m_x, m_y;
    std::vector<double> m_rowWeight;  // per screen row: the sum of its weights
    std::vector<double> m_row;        // one source row reduced across: 3 channels a pixel
    // Per screen pixel of the placement: 4 weighted sums, each written before it is added to.
    LargeBuffer<double> m_sum;
};

}  // namespace orvelo
