// Feeds arbitrary bytes to the GIF renderer the way the animation plays a file: header, then
// frames until there are none, twice over (the second pass starts on what the first left).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "picture/gif/gif_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto canvas = std::make_unique<orvelo::PictureCanvas>();
    static auto renderer = std::make_unique<orvelo::GifRenderer>();
    renderer->set_canvas(canvas.get());
    for (int pass = 0; pass < 2; ++pass) {
        canvas->clear_white();
        renderer->read_header(data, size);
        uint16_t delay = 0;
        for (int frames = 0; renderer->next_frame(0, 0, delay) == 0; ++frames) {
            if (frames > 100000) __builtin_trap();  // a pass must end
        }
    }
    return 0;
}
