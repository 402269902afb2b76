// The JPEG decoder's colour conversion of one whole MCU from YCbCr samples to RGB pixels:
// R = Y + 1435 cr / 1024, G = Y - (352 cb + 731 cr) / 1024, B = Y + 1814 cb / 1024, with
// cb = Cb - 128, cr = Cr - 128 and integer division truncating toward zero. Every
// implementation gives the same bytes.
#pragma once

#include <cstdint>

namespace orvelo::jpeg_detail {

// The three offsets of each of the 64 chroma sample pairs of an MCU.
struct ChromaOffsets {
    int16_t r[64];
    int16_t g[64];
    int16_t b[64];
};

void chroma_offsets(const uint8_t* cbBlock, const uint8_t* crBlock, ChromaOffsets& o);

// Y + offset for every pixel; the sum lies in -226..481, where clamping to 0..255 is exactly
// what the clip table does.
inline uint8_t clamp_sample(int32_t v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// All (8 mcuWidth) x (8 mcuHeight) pixels of an MCU as packed RGB rows. `luma` holds the
// luminance blocks (top-left, top-right, bottom-left, bottom-right), `cb` and `cr` one block
// each.
using McuColourFn = void (*)(const uint8_t* luma, unsigned mcuWidth, unsigned mcuHeight,
                             const uint8_t* cb, const uint8_t* cr, uint8_t* out);

McuColourFn best_mcu_colour();
void mcu_colour_portable(const uint8_t* luma, unsigned mcuWidth, unsigned mcuHeight,
                         const uint8_t* cb, const uint8_t* cr, uint8_t* out);

// The 64 pixels of a greyscale MCU (one block) as packed RGB rows, R = G = B = Y.
using GreyColourFn = void (*)(const uint8_t* luma, uint8_t* out);

GreyColourFn best_grey_colour();
void grey_colour_portable(const uint8_t* luma, uint8_t* out);

}  // namespace orvelo::jpeg_detail
