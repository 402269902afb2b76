#include "picture/jpeg/jpeg_colour.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVELO_COLOUR_AVX2 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define ORVELO_COLOUR_WASM 1
#endif

namespace orvelo::jpeg_detail {

void chroma_offsets(const uint8_t* cbBlock, const uint8_t* crBlock, ChromaOffsets& o) {
    for (int i = 0; i < 64; ++i) {
        const int32_t cb = int32_t(cbBlock[i]) - 128;
        const int32_t cr = int32_t(crBlock[i]) - 128;
        o.r[i] = int16_t(1435 * cr / 1024);
        o.g[i] = int16_t((352 * cb + 731 * cr) / 1024);
        o.b[i] = int16_t(1814 * cb / 1024);
    }
}

void mcu_colour_portable(const uint8_t* luma, unsigned mcuWidth, unsigned mcuHeight,
                         const uint8_t* cb, const uint8_t* cr, uint8_t* out) {
    ChromaOffsets o;
    chroma_offsets(cb, cr, o);
    const unsigned hShift = mcuWidth - 1;
    const unsigned vShift = mcuHeight - 1;
    for (unsigned py = 0; py < 8 * mcuHeight; ++py) {
        const uint8_t* row = luma + (py >> 3) * mcuWidth * 64 + (py & 7) * 8;
        const unsigned chromaRow = (py >> vShift) * 8;
        for (unsigned px = 0; px < 8 * mcuWidth; ++px) {
            const int32_t y = row[(px >> 3) * 64 + (px & 7)];
            const unsigned c = chromaRow + (px >> hShift);
            *out++ = clamp_sample(y + o.r[c]);
            *out++ = clamp_sample(y - o.g[c]);
            *out++ = clamp_sample(y + o.b[c]);
        }
    }
}

void grey_colour_portable(const uint8_t* luma, uint8_t* out) {
    for (int i = 0; i < 64; ++i, out += 3) out[0] = out[1] = out[2] = luma[i];
}

#if ORVELO_COLOUR_AVX2 || ORVELO_COLOUR_WASM
// Byte shuffles that repeat each of 16 bytes three times, for the grey kernels of both
// instruction sets: kTriple[chunk] gives output bytes 16 chunk .. 16 chunk + 15 of the 48.
constexpr auto kTriple = [] {
    std::array<std::array<uint8_t, 16>, 3> m{};
    for (unsigned chunk = 0; chunk < 3; ++chunk)
        for (unsigned j = 0; j < 16; ++j) m[chunk][j] = uint8_t((16 * chunk + j) / 3);
    return m;
}();
#endif

#if ORVELO_COLOUR_AVX2

namespace {

#define ORVELO_AVX2 __attribute__((target("avx2")))

// pshufb masks that interleave 16 R, 16 G and 16 B bytes into 48 bytes R G B R G B ...:
// kInterleave[chunk][channel] picks, for each byte of output chunk `chunk`, the byte of that
// channel that belongs there (0x80: none).
constexpr auto kInterleave = [] {
    std::array<std::array<std::array<uint8_t, 16>, 3>, 3> m{};
    for (unsigned chunk = 0; chunk < 3; ++chunk)
        for (unsigned channel = 0; channel < 3; ++channel)
            for (unsigned j = 0; j < 16; ++j) {
                const unsigned g = 16 * chunk + j;
                m[chunk][channel][j] = g % 3 == channel ? uint8_t(g / 3) : 0x80;
            }
    return m;
}();

ORVELO_AVX2 inline __m128i interleave_chunk(__m128i r, __m128i g, __m128i b, unsigned chunk) {
    const auto mask = [&](unsigned channel) {
        return _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(kInterleave[chunk][channel].data()));
    };
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, mask(0)), _mm_shuffle_epi8(g, mask(1))),
                        _mm_shuffle_epi8(b, mask(2)));
}

// 16 pixels from 16 Y values and their 16 offsets of each kind (all int16).
ORVELO_AVX2 inline void store16(__m256i y, __m256i ro, __m256i go, __m256i bo, uint8_t* out) {
    const __m256i rg = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(_mm256_add_epi16(y, ro), _mm256_sub_epi16(y, go)), 0xD8);
    const __m256i bb = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(_mm256_add_epi16(y, bo), _mm256_setzero_si256()), 0xD8);
    const __m128i r = _mm256_castsi256_si128(rg);
    const __m128i g = _mm256_extracti128_si256(rg, 1);
    const __m128i b = _mm256_castsi256_si128(bb);
    auto* dst = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(dst, interleave_chunk(r, g, b, 0));
    _mm_storeu_si128(dst + 1, interleave_chunk(r, g, b, 1));
    _mm_storeu_si128(dst + 2, interleave_chunk(r, g, b, 2));
}

ORVELO_AVX2 inline __m256i load16(const int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Eight offsets, each for two neighbouring pixels.
ORVELO_AVX2 inline __m256i load8_doubled(const int16_t* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm256_set_m128i(_mm_unpackhi_epi16(x, x), _mm_unpacklo_epi16(x, x));
}

// x / 1024 rounded toward zero, as C's integer division does.
ORVELO_AVX2 inline __m256i div1024(__m256i x) {
    const __m256i bias = _mm256_and_si256(_mm256_srai_epi32(x, 31), _mm256_set1_epi32(1023));
    return _mm256_srai_epi32(_mm256_add_epi32(x, bias), 10);
}

// (cb, cr) pairs times (low, high) factors, summed, divided, packed back to 16 samples.
ORVELO_AVX2 inline __m256i offsets16(__m256i lo, __m256i hi, int16_t cbFactor, int16_t crFactor) {
    const __m256i f =
        _mm256_set1_epi32(int32_t(uint32_t(uint16_t(crFactor)) << 16 | uint16_t(cbFactor)));
    return _mm256_packs_epi32(div1024(_mm256_madd_epi16(lo, f)), div1024(_mm256_madd_epi16(hi, f)));
}

ORVELO_AVX2 void chroma_offsets_avx2(const uint8_t* cbBlock, const uint8_t* crBlock,
                                     ChromaOffsets& o) {
    const __m256i half = _mm256_set1_epi16(128);
    for (int i = 0; i < 64; i += 16) {
        const __m256i cb = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cbBlock + i))),
            half);
        const __m256i cr = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(crBlock + i))),
            half);
        // Samples 0-3 and 8-11 in `lo`, 4-7 and 12-15 in `hi`: packing them again per 128-bit
        // lane restores the order 0..15.
        const __m256i lo = _mm256_unpacklo_epi16(cb, cr);
        const __m256i hi = _mm256_unpackhi_epi16(cb, cr);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o.r + i), offsets16(lo, hi, 0, 1435));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o.g + i), offsets16(lo, hi, 352, 731));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o.b + i), offsets16(lo, hi, 1814, 0));
    }
}

ORVELO_AVX2 void mcu_colour_avx2(const uint8_t* luma, unsigned mcuWidth, unsigned mcuHeight,
                                 const uint8_t* cb, const uint8_t* cr, uint8_t* out) {
    ChromaOffsets o;
    chroma_offsets_avx2(cb, cr, o);
    if (mcuWidth == 1) {
        // 8 x 8 with one chroma pair per pixel: two rows of the block make 16 pixels.
        for (unsigned i = 0; i < 64; i += 16, out += 48) {
            const __m256i y =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + i)));
            store16(y, load16(o.r + i), load16(o.g + i), load16(o.b + i), out);
        }
        return;
    }
    for (unsigned py = 0; py < 8 * mcuHeight; ++py, out += 48) {
        const uint8_t* row = luma + (py >> 3) * 128 + (py & 7) * 8;
        const __m256i y = _mm256_cvtepu8_epi16(
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 64))));
        const unsigned c = (py >> (mcuHeight - 1)) * 8;
        store16(y, load8_doubled(o.r + c), load8_doubled(o.g + c), load8_doubled(o.b + c), out);
    }
}

// Each sample three times, 16 pixels (48 bytes) at a time.
ORVELO_AVX2 void grey_colour_avx2(const uint8_t* luma, uint8_t* out) {
    const auto mask = [](unsigned chunk) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTriple[chunk].data()));
    };
    const __m128i m0 = mask(0);
    const __m128i m1 = mask(1);
    const __m128i m2 = mask(2);
    for (int i = 0; i < 64; i += 16, out += 48) {
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + i));
        auto* dst = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(dst, _mm_shuffle_epi8(y, m0));
        _mm_storeu_si128(dst + 1, _mm_shuffle_epi8(y, m1));
        _mm_storeu_si128(dst + 2, _mm_shuffle_epi8(y, m2));
    }
}

}  // namespace

McuColourFn best_mcu_colour() {
    static const McuColourFn best =
        __builtin_cpu_supports("avx2") ? mcu_colour_avx2 : mcu_colour_portable;
    return best;
}

GreyColourFn best_grey_colour() {
    static const GreyColourFn best =
        __builtin_cpu_supports("avx2") ? grey_colour_avx2 : grey_colour_portable;
    return best;
}

#elif ORVELO_COLOUR_WASM

namespace {

// Swizzle masks that interleave 16 R, 16 G and 16 B bytes into 48 bytes R G B R G B ...:
// kInterleave[chunk][channel] picks, for each byte of output chunk `chunk`, the byte of that
// channel that belongs there (0x80, out of range: none, which a swizzle makes zero).
constexpr auto kInterleave = [] {
    std::array<std::array<std::array<uint8_t, 16>, 3>, 3> m{};
    for (unsigned chunk = 0; chunk < 3; ++chunk)
        for (unsigned channel = 0; channel < 3; ++channel)
            for (unsigned j = 0; j < 16; ++j) {
                const unsigned g = 16 * chunk + j;
                m[chunk][channel][j] = g % 3 == channel ? uint8_t(g / 3) : 0x80;
            }
    return m;
}();

inline v128_t interleave_chunk(v128_t r, v128_t g, v128_t b, unsigned chunk) {
    const auto mask = [&](unsigned channel) {
        return wasm_v128_load(kInterleave[chunk][channel].data());
    };
    return wasm_v128_or(
        wasm_v128_or(wasm_i8x16_swizzle(r, mask(0)), wasm_i8x16_swizzle(g, mask(1))),
        wasm_i8x16_swizzle(b, mask(2)));
}

// Eight of the 16 pixels' values in each half (int16): Y, and the offsets of each kind.
struct Sixteen {
    v128_t lo;
    v128_t hi;
};

// 16 pixels; the saturating narrowing clamps to 0..255 as clamp_sample does.
inline void store16(Sixteen y, Sixteen ro, Sixteen go, Sixteen bo, uint8_t* out) {
    const v128_t r =
        wasm_u8x16_narrow_i16x8(wasm_i16x8_add(y.lo, ro.lo), wasm_i16x8_add(y.hi, ro.hi));
    const v128_t g =
        wasm_u8x16_narrow_i16x8(wasm_i16x8_sub(y.lo, go.lo), wasm_i16x8_sub(y.hi, go.hi));
    const v128_t b =
        wasm_u8x16_narrow_i16x8(wasm_i16x8_add(y.lo, bo.lo), wasm_i16x8_add(y.hi, bo.hi));
    wasm_v128_store(out, interleave_chunk(r, g, b, 0));
    wasm_v128_store(out + 16, interleave_chunk(r, g, b, 1));
    wasm_v128_store(out + 32, interleave_chunk(r, g, b, 2));
}

inline Sixteen load16(const int16_t* p) {
    return {wasm_v128_load(p), wasm_v128_load(p + 8)};
}

// Eight offsets, each for two neighbouring pixels.
inline Sixteen load8_doubled(const int16_t* p) {
    const v128_t x = wasm_v128_load(p);
    return {wasm_i16x8_shuffle(x, x, 0, 0, 1, 1, 2, 2, 3, 3),
            wasm_i16x8_shuffle(x, x, 4, 4, 5, 5, 6, 6, 7, 7)};
}

// x / 1024 rounded toward zero, as C's integer division does.
inline v128_t div1024(v128_t x) {
    const v128_t bias = wasm_v128_and(wasm_i32x4_shr(x, 31), wasm_i32x4_splat(1023));
    return wasm_i32x4_shr(wasm_i32x4_add(x, bias), 10);
}

// (cb cbFactor + cr crFactor) / 1024 for eight samples, from (cb, cr) pairs in `lo` (samples
// 0-3) and `hi` (4-7).
inline v128_t offsets8(v128_t lo, v128_t hi, int16_t cbFactor, int16_t crFactor) {
    const v128_t f = wasm_i16x8_make(cbFactor, crFactor, cbFactor, crFactor, cbFactor, crFactor,
                                     cbFactor, crFactor);
    return wasm_i16x8_narrow_i32x4(div1024(wasm_i32x4_dot_i16x8(lo, f)),
                                   div1024(wasm_i32x4_dot_i16x8(hi, f)));
}

void chroma_offsets_wasm(const uint8_t* cbBlock, const uint8_t* crBlock, ChromaOffsets& o) {
    const v128_t half = wasm_i16x8_splat(128);
    for (int i = 0; i < 64; i += 8) {
        const v128_t cb = wasm_i16x8_sub(wasm_u16x8_load8x8(cbBlock + i), half);
        const v128_t cr = wasm_i16x8_sub(wasm_u16x8_load8x8(crBlock + i), half);
        const v128_t lo = wasm_i16x8_shuffle(cb, cr, 0, 8, 1, 9, 2, 10, 3, 11);
        const v128_t hi = wasm_i16x8_shuffle(cb, cr, 4, 12, 5, 13, 6, 14, 7, 15);
        wasm_v128_store(o.r + i, offsets8(lo, hi, 0, 1435));
        wasm_v128_store(o.g + i, offsets8(lo, hi, 352, 731));
        wasm_v128_store(o.b + i, offsets8(lo, hi, 1814, 0));
    }
}

void mcu_colour_wasm(const uint8_t* luma, unsigned mcuWidth, unsigned mcuHeight, const uint8_t* cb,
                     const uint8_t* cr, uint8_t* out) {
    ChromaOffsets o;
    chroma_offsets_wasm(cb, cr, o);
    if (mcuWidth == 1) {
        // 8 x 8 with one chroma pair per pixel: two rows of the block make 16 pixels.
        for (unsigned i = 0; i < 64; i += 16, out += 48) {
            const Sixteen y = {wasm_u16x8_load8x8(luma + i), wasm_u16x8_load8x8(luma + i + 8)};
            store16(y, load16(o.r + i), load16(o.g + i), load16(o.b + i), out);
        }
        return;
    }
    for (unsigned py = 0; py < 8 * mcuHeight; ++py, out += 48) {
        const uint8_t* row = luma + (py >> 3) * 128 + (py & 7) * 8;
        const Sixteen y = {wasm_u16x8_load8x8(row), wasm_u16x8_load8x8(row + 64)};
        const unsigned c = (py >> (mcuHeight - 1)) * 8;
        store16(y, load8_doubled(o.r + c), load8_doubled(o.g + c), load8_doubled(o.b + c), out);
    }
}

// Each sample three times, 16 pixels (48 bytes) at a time.
void grey_colour_wasm(const uint8_t* luma, uint8_t* out) {
    const v128_t m0 = wasm_v128_load(kTriple[0].data());
    const v128_t m1 = wasm_v128_load(kTriple[1].data());
    const v128_t m2 = wasm_v128_load(kTriple[2].data());
    for (int i = 0; i < 64; i += 16, out += 48) {
        const v128_t y = wasm_v128_load(luma + i);
        wasm_v128_store(out, wasm_i8x16_swizzle(y, m0));
        wasm_v128_store(out + 16, wasm_i8x16_swizzle(y, m1));
        wasm_v128_store(out + 32, wasm_i8x16_swizzle(y, m2));
    }
}

}  // namespace

// A page given WebAssembly's vector instructions has them all: there is nothing to ask.
McuColourFn best_mcu_colour() {
    return mcu_colour_wasm;
}

GreyColourFn best_grey_colour() {
    return grey_colour_wasm;
}

#else

McuColourFn best_mcu_colour() {
    return mcu_colour_portable;
}

GreyColourFn best_grey_colour() {
    return grey_colour_portable;
}

#endif

}  // namespace orvelo::jpeg_detail
