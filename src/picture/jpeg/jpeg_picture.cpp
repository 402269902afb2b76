/*
 * Decodes a JPEG into a whole RGB picture in memory, into a PPM stream, or just to check it. The
 * public functions open the file and fill a DecodeContext; decode_with then parses the headers,
 * fixes the output size and runs the decoder, which calls back into context_read for input and
 * context_emit for finished MCUs. Both callbacks find their state through the decoder's device
 * pointer. MCUs have to arrive left to right, row by row, because the one touching the right edge
 * marks its row as complete.
 */
#include "picture/jpeg/jpeg_picture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "picture/picture_file.h"

namespace orvelo {

// Needs pos <= size, or `left` would wrap round; both branches keep it so. A copy may come up
// short, but a skip is all or nothing: with size 10 and pos 8, asking for 4 copies 2 bytes and
// moves pos to 10, while skipping 4 returns 0 and leaves pos at 8.
unsigned jpeg_memory_read(JpegMemoryInput& in, uint8_t* buffer, unsigned count) {
    const size_t left = in.size - in.pos;
    if (buffer == nullptr) {
        if (count > left) return 0;
        in.pos += count;
        return count;
    }
    const size_t n = count < left ? count : left;
    // The guard keeps a null `data` of an empty input away from memcpy.
    if (n > 0) std::memcpy(buffer, in.data + in.pos, n);
    in.pos += n;
    return unsigned(n);
}

namespace {

unsigned file_read(void* input, uint8_t* buffer, unsigned count) {
    return static_cast<PictureFile*>(input)->read(buffer, count);
}

// The sampling a refused frame declares: its usual name where it has one, else the factors.
std::string declared_sampling(const JpegDecoder& d) {
    const uint8_t* f = d.frameSampling;
    if (d.frameComponents == 1) return "greyscale";
    // Each byte holds two factors, the first in the high four bits: 0x21 is 2x1. The usual names
    // apply only when the second and third components are 1x1, so 0x12 0x11 0x11 comes out as "1x2
    // 1x1 1x1".
    if (d.frameComponents == 3 && f[1] == 0x11 && f[2] == 0x11) {
        if (f[0] == 0x11) return "4:4:4";
        if (f[0] == 0x21) return "4:2:2";
        if (f[0] == 0x22) return "4:2:0";
    }
    std::string factors;
    for (unsigned i = 0; i < d.frameComponents && i < 4; ++i) {
        if (i > 0) factors += ' ';
        factors += std::to_string(f[i] >> 4) + "x" + std::to_string(f[i] & 15);
    }
    return factors;
}

JpegHeaderInfo header_info(const JpegDecoder& d, JpegResult result) {
    JpegHeaderInfo h;
    h.result = result;
    h.refusal = d.refusal;
    h.width = d.width;
    h.height = d.height;
    // A zero `components` means that no accepted frame set it, so the count the frame declared
    // stands in.
    h.components = d.components != 0 ? d.components : d.frameComponents;
    h.mcuWidth = d.mcuWidth;
    h.mcuHeight = d.mcuHeight;
    h.restartInterval = d.restartInterval;
    if (d.components != 0 && d.mcuWidth != 0) {
        h.sampling = std::string(jpeg_sampling_name(d));
    } else {
        h.sampling = declared_sampling(d);
    }
    return h;
}

// A PPM stream instead of a picture in memory: one row of MCUs is gathered in `band` and
// written out as soon as its last MCU arrives.
struct PpmStream {
    std::FILE* out;
    std::string& writeError;
    std::vector<uint8_t> band;
};

// The decoder's device: where the input comes from and where the MCUs go. The picture grows
// by whole rows as they arrive.
struct DecodeContext {
    unsigned (*readInput)(void* input, uint8_t* buffer, unsigned count);
    void* input;
    JpegPicture* picture;
    bool keepPixels;
    PpmStream* ppm;  // null: no stream
};

unsigned context_read(JpegDecoder* d, uint8_t* buffer, unsigned count) {
    auto& ctx = *static_cast<DecodeContext*>(d->device);
    return ctx.readInput(ctx.input, buffer, count);
}

// Every MCU of a row shares the row's top edge, so the band is addressed from there; it is
// allocated when the first MCU arrives, not on the word of the headers alone.
int stream_ppm_rows(PpmStream& ppm, const JpegDecoder& d, uint32_t width, const uint8_t* pixels,
                    const JpegRect& rect) {
    const size_t stride = size_t(width) * 3;
    const unsigned bandRows = 8u * d.mcuHeight;
    // bottom - top is one less than the height, so exactly bandRows rows still fit and one more
    // would overrun the band.
    if (unsigned(rect.bottom - rect.top) >= bandRows) return 0;
    if (ppm.band.empty()) ppm.band.resize(stride * bandRows);
    const size_t cols = size_t(rect.right - rect.left + 1) * 3;
    uint8_t* dst = ppm.band.data() + size_t(rect.left) * 3;
    for (unsigned y = rect.top; y <= rect.bottom; ++y, dst += stride, pixels += cols)
        std::memcpy(dst, pixels, cols);
    if (rect.right + 1u != width) return 1;
    // The last row of MCUs may be cut off by the picture's bottom edge, so only the rows it really
    // has are written, not the whole band.
    const size_t bytes = size_t(rect.bottom - rect.top + 1) * stride;
    if (std::fwrite(ppm.band.data(), 1, bytes, ppm.out) != bytes) {
        ppm.writeError = std::strerror(errno);
        return 0;
    }
    return 1;
}

int context_emit(JpegDecoder* d, const uint8_t* pixels, const JpegRect& rect) {
    auto& ctx = *static_cast<DecodeContext*>(d->device);
    JpegPicture& p = *ctx.picture;
    if (rect.right >= p.width || rect.bottom >= p.height || rect.left > rect.right ||
        rect.top > rect.bottom)
        return 0;
    // Streaming comes before the row count, so a row whose write failed is not counted as decoded.
    // Returning 0 makes the decoder stop with DEC_INTERRUPTED.
    if (ctx.ppm != nullptr && !stream_ppm_rows(*ctx.ppm, *d, p.width, pixels, rect)) return 0;
    if (rect.right + 1u == p.width) p.rowsDecoded = rect.bottom + 1u;
    if (!ctx.keepPixels) return 1;
    const size_t stride = size_t(p.width) * 3;
    const size_t needed = (size_t(rect.bottom) + 1) * stride;
    if (p.rgb.size() < needed) {
        // Reserving the old capacity on top keeps reallocations rare. At 100 pixels wide with
        // 16-row MCUs, the first row reserves 4800 bytes, the second needs 9600 and reserves
        // 14400, and the third fits without moving.
        if (p.rgb.capacity() < needed) p.rgb.reserve(needed + p.rgb.capacity());
        p.rgb.resize(needed);
    }
    const size_t cols = size_t(rect.right - rect.left + 1) * 3;
    for (size_t y = rect.top; y <= rect.bottom; ++y) {
        std::memcpy(&p.rgb[y * stride + size_t(rect.left) * 3], pixels, cols);
        pixels += cols;
    }
    return 1;
}

JpegPicture decode_with(DecodeContext& ctx, uint8_t scale) {
    JpegPicture picture;
    ctx.picture = &picture;
    auto pool = std::make_unique<uint8_t[]>(kJpegPoolSize);
    JpegDecoder d;
    picture.result = jpeg_decoder_parse_headers(&d, context_read, pool.get(), kJpegPoolSize, &ctx);
    picture.header = header_info(d, picture.result);
    if (picture.result == DEC_OK) {
        // Set before decoding, since context_emit checks each rectangle against this size. The
        // shift rounds down as the decoder does: 17 pixels at scale 3 give 2. A scale above 3 is
        // masked here and then refused by jpeg_decoder_decode.
        picture.width = uint32_t(d.width) >> (scale & 3);
        picture.height = uint32_t(d.height) >> (scale & 3);
        if (ctx.ppm != nullptr &&
            std::fprintf(ctx.ppm->out, "P6\n%u %u\n255\n", picture.width, picture.height) < 0) {
            ctx.ppm->writeError = std::strerror(errno);
            picture.result = DEC_INTERRUPTED;
        } else {
            picture.result = jpeg_decoder_decode(&d, context_emit, scale);
        }
    }
    // Read again after decoding, because header.refusal was copied before the picture data could
    // fail.
    picture.refusal = picture.result == DEC_OK ? JpegRefusal::None : d.refusal;
    return picture;
}

}  // namespace

JpegPicture jpeg_decode_file(const std::string& path, uint8_t scale, bool& openFailed,
                             bool keepPixels) {
    PictureFile in(path);
    openFailed = !in.is_open();
    // The empty picture returned here carries DEC_OK, so callers must look at `openFailed` first.
    if (openFailed) return {};
    DecodeContext ctx{file_read, &in, nullptr, keepPixels, nullptr};
    return decode_with(ctx, scale);
}

JpegPicture jpeg_decode_file_to_ppm(const std::string& path, std::FILE* out, bool& openFailed,
                                    std::string& writeError) {
    PictureFile in(path);
    openFailed = !in.is_open();
    if (openFailed) return {};
    PpmStream ppm{out, writeError, {}};
    // Scale stays 0 below because the band is sized for full-size MCUs. `out` is neither flushed
    // nor closed here, so an error on bytes still buffered shows up only when the caller does
    // that.
    DecodeContext ctx{file_read, &in, nullptr, false, &ppm};
    return decode_with(ctx, 0);
}

}  // namespace orvelo
