// A GIF larger than the device's screen rewritten as a 160 x 128 GIF that shows all of it in
// the chosen fit: every frame composited as the device shows it, resampled smoothly, reduced
// to at most 255 colours and one transparent index, and written with giflib. Pixels that stay
// as the frame before left them are transparent and each frame is cut to the rectangle that
// changes, so the file stays small; delays and the loop count are kept.
//
// Two passes over the file, one frame at a time: the first gathers the colours the frames show
// (each weighted by how many frames it stays), the second writes. Memory holds one composite
// of the part of the GIF that shows (at most 64 MiB), the changed parts of the resampled
// frames while they fit in 24 MiB (else the second pass decodes the file again), and the
// output, which is limited to what a download can carry.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/picture_fit.h"
#include "picture/picture_refusal.h"

namespace orvelo {

// The device's picture file is announced in three bytes.
inline constexpr size_t kLargestFittedGif = 0xFFFFFF;

// `data`: a whole GIF whose header reads and whose first frame draws. False, with `why`, when
// it cannot be fitted; `out` is then untouched.
bool fit_gif(const std::vector<uint8_t>& data, const PictureOptions& options,
             std::vector<uint8_t>& out, PictureRefusal& why);

// The same with the most resampled pixels kept from the first pass for the second (the tests
// hold both ways to the same file).
bool fit_gif(const std::vector<uint8_t>& data, const PictureOptions& options,
             std::vector<uint8_t>& out, PictureRefusal& why, size_t replayPixels);

}  // namespace orvelo
