// The JPEG decoder's kernels as the page runs them (WebAssembly's vector instructions) against
// the plain ones, on random input including values far outside what real pictures give: the
// same bytes from every implementation. Built by scripts/build-web.sh and run under Node by
// wasm-core.test.mjs; the native build checks its own kernels in picture_jpeg_tests.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "picture/jpeg/jpeg_colour.h"
#include "picture/jpeg/jpeg_idct.h"

using namespace orvelo::jpeg_detail;

namespace {

int failures = 0;

void differs(const char* what, int round) {
    std::printf("%s differs from the plain version, round %d\n", what, round);
    ++failures;
}

}  // namespace

int main() {
    std::mt19937 rng(12345);
    for (int round = 0; round < 2000; ++round) {
        const int32_t range = round % 3 == 0 ? 2000 : round % 3 == 1 ? 1 << 20 : INT32_MAX;
        std::uniform_int_distribution<int32_t> value(-range, range);
        int32_t a[64];
        int32_t b[64];
        for (int i = 0; i < 64; ++i) a[i] = b[i] = (rng() % 4 == 0) ? value(rng) : 0;
        uint8_t fast[64];
        uint8_t plain[64];
        best_idct()(a, fast);
        idct_portable(b, plain);
        if (std::memcmp(fast, plain, 64) != 0 || std::memcmp(a, b, sizeof a) != 0)
            differs("the IDCT", round);
    }
    for (int round = 0; round < 500; ++round) {
        int16_t quantised[64];
        int16_t copy[64];
        int32_t factors[64];
        for (int i = 0; i < 64; ++i) {
            quantised[i] = copy[i] = int16_t(rng());
            factors[i] = round % 2 == 0 ? int32_t(rng() % 65536) : int32_t(rng());
        }
        int32_t fast[64];
        int32_t plain[64];
        best_dequantise()(quantised, factors, fast);
        dequantise_portable(copy, factors, plain);
        if (std::memcmp(fast, plain, sizeof fast) != 0 ||
            std::memcmp(quantised, copy, sizeof copy) != 0)
            differs("the dequantisation", round);
    }
    for (int round = 0; round < 300; ++round) {
        uint8_t samples[6 * 64];
        for (uint8_t& s : samples) s = uint8_t(rng());
        // The MCU layouts the decoder converts whole: 1x1, 2x1 and 2x2 luminance blocks.
        for (unsigned w = 1; w <= 2; ++w) {
            for (unsigned h = 1; h <= w; ++h) {
                const uint8_t* cb = samples + 64 * w * h;
                const uint8_t* cr = cb + 64;
                uint8_t fast[16 * 16 * 3];
                uint8_t plain[16 * 16 * 3];
                best_mcu_colour()(samples, w, h, cb, cr, fast);
                mcu_colour_portable(samples, w, h, cb, cr, plain);
                if (std::memcmp(fast, plain, 64 * w * h * 3) != 0)
                    differs("the colour conversion", round);
            }
        }
        uint8_t fast[64 * 3];
        uint8_t plain[64 * 3];
        best_grey_colour()(samples, fast);
        grey_colour_portable(samples, plain);
        if (std::memcmp(fast, plain, sizeof fast) != 0) differs("the greyscale conversion", round);
    }
    if (failures == 0) std::printf("every kernel gives the plain version's bytes\n");
    return failures == 0 ? 0 : 1;
}
