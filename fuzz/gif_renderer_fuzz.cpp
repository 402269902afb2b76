// Feeds arbitrary bytes to the GIF renderer the way the animation plays a file: header, then
// frames until there are none, twice over (the second pass starts on what the first left).
// When giflib reads the whole file, the frames must also be the ones giflib's decoding
// composited by the device's rules gives, frame for frame, as far as the renderer goes: giflib
// lets some damage pass that ends the device's animation (an LZW code past the table inside an
// image), so the renderer may stop earlier, never later and never on a different frame. Two
// kinds of image that no encoder writes make the two part ways, and frames are compared up to
// the first of them: an LZW minimum code size below 2 (giflib widens its codes at once, the
// device only when the next code meets the limit, never from such a start), and an image
// without pixels (giflib then reads the data after its sub-blocks as more sub-blocks, once for
// each further row). GIFs larger than fuzz_bounds.h allows (screen, an image, or the number of
// images) are not played.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_bounds.h"
#include "fuzz_files.h"
#include "picture/gif/gif_renderer.h"
#include "support/giflib_oracle.h"

namespace {

struct Frame {
    orvelo::PictureCanvas canvas;
    uint16_t delay;
};

std::vector<Frame> play(const uint8_t* data, size_t size) {
    // A renderer of its own for each file, as the animation has: the colours and delay that
    // carry over belong to one file's passes, not to the file before.
    static auto canvas = std::make_unique<orvelo::PictureCanvas>();
    auto renderer = std::make_unique<orvelo::GifRenderer>();
    std::vector<Frame> first;
    renderer->set_canvas(canvas.get());
    for (int pass = 0; pass < 2; ++pass) {
        canvas->clear_white();
        renderer->read_header(data, size);
        uint16_t delay = 0;
        for (uint32_t frames = 0; renderer->next_frame(0, 0, delay) == 0; ++frames) {
            // A pass must end, and within the bound it ends soon.
            if (frames > orvelo::fuzz::kMaxGifFrames) std::abort();
            if (pass == 0) first.push_back({*canvas, delay});
        }
    }
    return first;
}

// How many frames come before the first image with an LZW minimum code size below 2 or with
// no pixels.
size_t frames_before_odd_image(const uint8_t* data, size_t size) {
    size_t before = ~size_t{0};
    orvelo::fuzz::gif_for_each_image(data, size, [&](uint32_t frames, size_t at) {
        const size_t codeSize = at + 9 + orvelo::fuzz::gif_table_bytes(data[at + 8]);
        const bool empty =
            orvelo::fuzz::gif_word(data, at + 4) == 0 || orvelo::fuzz::gif_word(data, at + 6) == 0;
        if (!empty && (codeSize >= size || data[codeSize] >= 2)) return true;
        before = frames - 1;
        return false;
    });
    return before;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!orvelo::fuzz::gif_within_bounds(data, size)) return -1;
    const std::vector<Frame> frames = play(data, size);
    const std::string path = orvelo::fuzz::scratch_file("gif_renderer.gif", data, size);
    const orvelo::test::ReferenceAnimation ref = orvelo::test::giflib_reference(path);
    if (!ref.giflibOk) return 0;
    const size_t compared = std::min(frames.size(), frames_before_odd_image(data, size));
    if (compared > ref.frames.size()) std::abort();
    for (size_t i = 0; i < compared; ++i) {
        if (frames[i].delay != ref.frames[i].delay) std::abort();
        if (frames[i].canvas.pixels != ref.frames[i].canvas.pixels) std::abort();
    }
    return 0;
}
