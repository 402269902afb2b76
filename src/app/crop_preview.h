// What the preview shows while the user drags a crop: the part of the picture that will show,
// taken from the whole picture already stretched to the canvas. Far cheaper than converting
// the picture at every move, and close enough to follow the hand; the real conversion runs
// when the picture is let go.
#pragma once

#include <cstdint>

#include "picture/picture_canvas.h"
#include "picture/picture_fit.h"

namespace orvelo {

// `whole`: the whole width x height picture stretched to the canvas. `area`: the part of the
// picture (in its own pixels) that fills the canvas rectangle (dx, dy, dw, dh); the rest of
// the canvas is `background`. Sampled bilinearly.
PictureCanvas crop_approximation(const PictureCanvas& whole, uint32_t width, uint32_t height,
                                 const FitPlacement& area, uint32_t background);

}  // namespace orvelo
