// What the fuzz targets refuse before decoding, so that every run costs microseconds: a
// mutant that declares a large picture or many frames teaches nothing a small one does not,
// and at full size it would cost seconds (and the reference decoders as much again).
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/jpeg/jpeg_decoder.h"
#include "picture/jpeg/jpeg_picture.h"

namespace orvelo::fuzz {

constexpr uint32_t kMaxPixels = 64 * 1024;
constexpr uint32_t kMaxGifFrames = 300;
// Fitting a GIF to the screen composites and resamples the whole screen for every frame:
// frames x screen pixels at most this, or a run costs tens of milliseconds.
constexpr uint64_t kMaxFitWork = 64 * 1024;

// True when the JPEG's frame header, read by the product's own header parser, declares at
// most kMaxPixels, or when the headers are refused (then decoding stops at the same place).
inline bool jpeg_within_bounds(const uint8_t* data, size_t size) {
    static uint8_t pool[kJpegPoolSize];
    JpegMemoryInput input{data, size, 0};
    JpegDecoder d;
    const JpegReadFn read = [](JpegDecoder* jd, uint8_t* buffer, unsigned count) {
        return jpeg_memory_read(*static_cast<JpegMemoryInput*>(jd->device), buffer, count);
    };
    if (jpeg_decoder_parse_headers(&d, read, pool, kJpegPoolSize, &input) != DEC_OK) return true;
    return uint32_t{d.width} * d.height <= kMaxPixels;
}

// The bytes of the colour table that a screen or image descriptor's flags announce.
inline size_t gif_table_bytes(uint8_t flags) {
    return (flags & 0x80) ? size_t{3} << ((flags & 7) + 1) : 0;
}

// Walks a GIF's blocks the plain way (header, tables, extensions, image descriptors and their
// data sub-blocks) up to the trailer or the first thing that does not fit, calling
// fn(frames, descriptor) for each image: its count so far (1 for the first) and the position of
// its descriptor's first byte after the 0x2C. Stops early, giving false, when fn does.
template <typename Fn>
bool gif_for_each_image(const uint8_t* data, size_t size, Fn&& fn) {
    size_t pos = 13;
    if (size < pos) return true;
    pos += gif_table_bytes(data[10]);
    const auto skip_blocks = [&]() {
        while (pos < size && data[pos] != 0) pos += size_t{data[pos]} + 1;
        ++pos;
    };
    uint32_t frames = 0;
    while (pos < size) {
        const uint8_t kind = data[pos++];
        if (kind == 0x21) {
            ++pos;  // label
            skip_blocks();
        } else if (kind == 0x2C) {
            if (pos + 9 > size) break;
            if (!fn(++frames, pos)) return false;
            pos += 9 + gif_table_bytes(data[pos + 8]) + 1;  // descriptor, table, LZW code size
            skip_blocks();
        } else {
            break;  // the trailer, or damage that ends the animation there
        }
    }
    return true;
}

inline uint32_t gif_word(const uint8_t* data, size_t at) {
    return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8;
}

// False when the screen or an image is larger than kMaxPixels or there are more than
// kMaxGifFrames images, or when the frames times the screen's pixels come to more than
// `maxWork`.
inline bool gif_within_bounds(const uint8_t* data, size_t size, uint64_t maxWork = ~uint64_t{0}) {
    if (size < 13) return true;
    const uint64_t screen = uint64_t{gif_word(data, 6)} * gif_word(data, 8);
    if (screen > kMaxPixels) return false;
    return gif_for_each_image(data, size, [&](uint32_t frames, size_t at) {
        return gif_word(data, at + 4) * gif_word(data, at + 6) <= kMaxPixels &&
               frames <= kMaxGifFrames && frames * screen <= maxWork;
    });
}

}  // namespace orvelo::fuzz
