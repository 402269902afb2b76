// Header parsing and decoding of arbitrary bytes, at the scale given by the input's length.
// Beside the product decoder runs the plain bit-by-bit reference decoder of the tests: both
// must end with the same result after emitting the same MCUs, byte for byte. Any difference,
// an emitted rectangle outside the picture, or a memory fault is a finding. Pictures larger
// than fuzz_bounds.h allows are not decoded at all.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_bounds.h"
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/jpeg/jpeg_picture.h"
#include "support/jpeg_reference_decoder.h"

namespace {

struct Run {
    orvelo::JpegMemoryInput input;
    uint32_t width;  // at the decode's scale
    uint32_t height;
    uint64_t hash;
    uint32_t mcus;
};

unsigned read_input(orvelo::JpegDecoder* d, uint8_t* buffer, unsigned count) {
    return orvelo::jpeg_memory_read(static_cast<Run*>(d->device)->input, buffer, count);
}

int hash_mcu(orvelo::JpegDecoder* d, const uint8_t* pixels, const orvelo::JpegRect& rect) {
    Run& r = *static_cast<Run*>(d->device);
    if (rect.left > rect.right || rect.top > rect.bottom || rect.right >= r.width ||
        rect.bottom >= r.height)
        std::abort();
    const size_t bytes = size_t(rect.right - rect.left + 1) * (rect.bottom - rect.top + 1) * 3;
    const uint16_t edges[4] = {rect.left, rect.right, rect.top, rect.bottom};
    for (size_t i = 0; i < sizeof edges; ++i)
        r.hash = (r.hash ^ reinterpret_cast<const uint8_t*>(edges)[i]) * 0x100000001b3ull;
    for (size_t i = 0; i < bytes; ++i) r.hash = (r.hash ^ pixels[i]) * 0x100000001b3ull;
    ++r.mcus;
    return 1;
}

orvelo::JpegResult decode(const uint8_t* data, size_t size, uint8_t scale, bool reference,
                          Run& run) {
    run = Run{{data, size, 0}, 0, 0, 0xcbf29ce484222325ull, 0};
    std::vector<uint8_t> pool(32768);
    orvelo::JpegDecoder d;
    orvelo::JpegResult r = orvelo::jpeg_decoder_parse_headers(&d, read_input, pool.data(),
                                                              uint32_t(pool.size()), &run);
    if (r != orvelo::DEC_OK) return r;
    run.width = uint32_t(d.width) >> scale;
    run.height = uint32_t(d.height) >> scale;
    return reference ? orvelo::test::reference_jpeg_decode(&d, hash_mcu, scale)
                     : orvelo::jpeg_decoder_decode(&d, hash_mcu, scale);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!orvelo::fuzz::jpeg_within_bounds(data, size)) return -1;  // kept out of the corpus
    const auto scale = uint8_t(size & 3);
    Run product;
    Run reference;
    const orvelo::JpegResult a = decode(data, size, scale, false, product);
    const orvelo::JpegResult b = decode(data, size, scale, true, reference);
    if (a != b || product.mcus != reference.mcus || product.hash != reference.hash) std::abort();
    return 0;
}
