#include "picture/jpeg/jpeg_idct.h"

#include <cstring>

#include "picture/jpeg/jpeg_tables.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVELO_IDCT_AVX2 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define ORVELO_IDCT_WASM 1
#endif

namespace orvelo::jpeg_detail {

namespace {

// One pass over eight values; all arithmetic 32-bit, wrapping, shifts arithmetic.
inline void idct_pass(const int32_t s[8], int32_t o[8]) {
    const int32_t a = wrap_add(s[0], s[4]);
    const int32_t b = wrap_sub(s[0], s[4]);
    const int32_t d = wrap_add(s[2], s[6]);
    const int32_t c = wrap_sub(wrap_mul(wrap_sub(s[2], s[6]), 5792) >> 12, d);
    const int32_t e0 = wrap_add(a, d);
    const int32_t e3 = wrap_sub(a, d);
    const int32_t e1 = wrap_add(c, b);
    const int32_t e2 = wrap_sub(b, c);
    const int32_t p = wrap_sub(s[1], s[7]);
    const int32_t q = wrap_add(s[1], s[7]);
    const int32_t r = wrap_sub(s[5], s[3]);
    const int32_t u = wrap_add(s[5], s[3]);
    const int32_t z7 = wrap_add(u, q);
    int32_t z5 = wrap_mul(wrap_sub(q, u), 5792) >> 12;
    const int32_t t = wrap_mul(wrap_add(p, r), 7568) >> 12;
    int32_t z4 = wrap_sub(t, wrap_mul(p, 4433) >> 12);
    const int32_t z6 = wrap_sub(wrap_sub(t, wrap_mul(r, 10703) >> 12), z7);
    z5 = wrap_sub(z5, z6);
    z4 = wrap_sub(z4, z5);
    o[0] = wrap_add(e0, z7);
    o[7] = wrap_sub(e0, z7);
    o[1] = wrap_add(e1, z6);
    o[6] = wrap_sub(e1, z6);
    o[2] = wrap_add(e2, z5);
    o[5] = wrap_sub(e2, z5);
    o[3] = wrap_add(e3, z4);
    o[4] = wrap_sub(e3, z4);
}

}  // namespace

// A column or row whose AC terms are all zero comes out of a pass as eight copies of its
// first value, so it is filled without the arithmetic.
void idct_portable(int32_t* coef, uint8_t* out) {
    for (int col = 0; col < 8; ++col) {
        int32_t s[8];
        int32_t ac = 0;
        for (int k = 0; k < 8; ++k) s[k] = coef[col + 8 * k];
        for (int k = 1; k < 8; ++k) ac |= s[k];
        if (ac == 0) {
            for (int k = 1; k < 8; ++k) coef[col + 8 * k] = s[0];
            continue;
        }
        int32_t o[8];
        idct_pass(s, o);
        for (int k = 0; k < 8; ++k) coef[col + 8 * k] = o[k];
    }
    for (int row = 0; row < 8; ++row) {
        const int32_t* s = coef + 8 * row;
        uint8_t* dst = out + 8 * row;
        const int32_t ac = s[1] | s[2] | s[3] | s[4] | s[5] | s[6] | s[7];
        if (ac == 0) {
            std::memset(dst, clip(wrap_add(s[0], 32768) >> 8), 8);
            continue;
        }
        int32_t in[8];
        std::memcpy(in, s, sizeof in);
        in[0] = wrap_add(in[0], 32768);
        int32_t o[8];
        idct_pass(in, o);
        for (int k = 0; k < 8; ++k) dst[k] = clip(o[k] >> 8);
    }
    std::memset(coef, 0, 64 * sizeof(int32_t));
}

void dequantise_portable(int16_t* quantised, const int32_t* factors, int32_t* coefficients) {
    for (int i = 0; i < 64; ++i) coefficients[i] = wrap_mul(quantised[i], factors[i]) >> 8;
    std::memset(quantised, 0, 64 * sizeof(int16_t));
}

#if ORVELO_IDCT_AVX2

namespace {

// The same pass on eight columns (or rows) at once: lane i of v[k] is value k of line i.
// _mm256_mullo_epi32 keeps the low 32 bits of each product, which is the wrapping product.
#define ORVELO_AVX2 __attribute__((target("avx2")))

ORVELO_AVX2 inline __m256i mul_shift12(__m256i x, int factor) {
    return _mm256_srai_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(factor)), 12);
}

ORVELO_AVX2 inline void idct_pass_avx2(__m256i v[8]) {
    const __m256i a = _mm256_add_epi32(v[0], v[4]);
    const __m256i b = _mm256_sub_epi32(v[0], v[4]);
    const __m256i d = _mm256_add_epi32(v[2], v[6]);
    const __m256i c = _mm256_sub_epi32(mul_shift12(_mm256_sub_epi32(v[2], v[6]), 5792), d);
    const __m256i e0 = _mm256_add_epi32(a, d);
    const __m256i e3 = _mm256_sub_epi32(a, d);
    const __m256i e1 = _mm256_add_epi32(c, b);
    const __m256i e2 = _mm256_sub_epi32(b, c);
    const __m256i p = _mm256_sub_epi32(v[1], v[7]);
    const __m256i q = _mm256_add_epi32(v[1], v[7]);
    const __m256i r = _mm256_sub_epi32(v[5], v[3]);
    const __m256i u = _mm256_add_epi32(v[5], v[3]);
    const __m256i z7 = _mm256_add_epi32(u, q);
    __m256i z5 = mul_shift12(_mm256_sub_epi32(q, u), 5792);
    const __m256i t = mul_shift12(_mm256_add_epi32(p, r), 7568);
    __m256i z4 = _mm256_sub_epi32(t, mul_shift12(p, 4433));
    const __m256i z6 = _mm256_sub_epi32(_mm256_sub_epi32(t, mul_shift12(r, 10703)), z7);
    z5 = _mm256_sub_epi32(z5, z6);
    z4 = _mm256_sub_epi32(z4, z5);
    v[0] = _mm256_add_epi32(e0, z7);
    v[7] = _mm256_sub_epi32(e0, z7);
    v[1] = _mm256_add_epi32(e1, z6);
    v[6] = _mm256_sub_epi32(e1, z6);
    v[2] = _mm256_add_epi32(e2, z5);
    v[5] = _mm256_sub_epi32(e2, z5);
    v[3] = _mm256_add_epi32(e3, z4);
    v[4] = _mm256_sub_epi32(e3, z4);
}

ORVELO_AVX2 inline void transpose8x8(__m256i v[8]) {
    __m256i t[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(v[i], v[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(v[i], v[i + 1]);
    }
    __m256i u[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
#pragma GCC unroll 8
    for (int i = 0; i < 4; ++i) {
        v[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        v[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

// clip(x >> 8) through the clip table's rule: the low 10 bits, 512..1023 -> 0, 256..511 ->
// 255. After zeroing 512..1023 the saturating packs give exactly the rest.
ORVELO_AVX2 inline __m256i clip_index(__m256i x) {
    const __m256i low10 = _mm256_and_si256(_mm256_srai_epi32(x, 8), _mm256_set1_epi32(0x3FF));
    const __m256i wraps = _mm256_cmpgt_epi32(low10, _mm256_set1_epi32(511));
    return _mm256_andnot_si256(wraps, low10);
}

ORVELO_AVX2 inline __m256i pack_rows(__m256i r0, __m256i r1, __m256i r2, __m256i r3) {
    const __m256i a = _mm256_packus_epi32(clip_index(r0), clip_index(r1));
    const __m256i b = _mm256_packus_epi32(clip_index(r2), clip_index(r3));
    // Per 128-bit lane the packs interleave four-sample halves of the rows; put them back.
    return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b),
                                       _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

ORVELO_AVX2 void idct_avx2(int32_t* coef, uint8_t* out) {
    __m256i v[8];
    const __m256i zero = _mm256_setzero_si256();
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coef + 8 * k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(coef + 8 * k), zero);
    }
    idct_pass_avx2(v);  // columns: lane = column
    transpose8x8(v);    // now lane = row, v[k] = value k of each row
    v[0] = _mm256_add_epi32(v[0], _mm256_set1_epi32(32768));
    idct_pass_avx2(v);  // rows
    transpose8x8(v);    // back to v[row] = the row's eight outputs
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pack_rows(v[0], v[1], v[2], v[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), pack_rows(v[4], v[5], v[6], v[7]));
}

ORVELO_AVX2 void dequantise_avx2(int16_t* quantised, const int32_t* factors,
                                 int32_t* coefficients) {
    const __m256i zero = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (int k = 0; k < 64; k += 16) {
        auto* q = reinterpret_cast<__m256i*>(quantised + k);
        const __m256i sixteen = _mm256_loadu_si256(q);
        _mm256_storeu_si256(q, zero);
        const __m256i low = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(sixteen));
        const __m256i high = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(sixteen, 1));
        const auto* f = reinterpret_cast<const __m256i*>(factors + k);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(coefficients + k),
                            _mm256_srai_epi32(_mm256_mullo_epi32(low, _mm256_loadu_si256(f)), 8));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(coefficients + k + 8),
            _mm256_srai_epi32(_mm256_mullo_epi32(high, _mm256_loadu_si256(f + 1)), 8));
    }
}

}  // namespace

IdctFn best_idct() {
    static const IdctFn best = __builtin_cpu_supports("avx2") ? idct_avx2 : idct_portable;
    return best;
}

DequantiseFn best_dequantise() {
    static const DequantiseFn best =
        __builtin_cpu_supports("avx2") ? dequantise_avx2 : dequantise_portable;
    return best;
}

#elif ORVELO_IDCT_WASM

namespace {

// WebAssembly's vectors hold four 32-bit lanes: each of the eight values of a pass is two
// vectors, lines 0-3 and lines 4-7, and the pass runs on each half. i32x4.mul keeps the low
// 32 bits of each product, which is the wrapping product.
struct Half {
    v128_t v[8];
};

inline v128_t mul_shift12(v128_t x, int32_t factor) {
    return wasm_i32x4_shr(wasm_i32x4_mul(x, wasm_i32x4_splat(factor)), 12);
}

inline void idct_pass_wasm(v128_t* v) {
    const v128_t a = wasm_i32x4_add(v[0], v[4]);
    const v128_t b = wasm_i32x4_sub(v[0], v[4]);
    const v128_t d = wasm_i32x4_add(v[2], v[6]);
    const v128_t c = wasm_i32x4_sub(mul_shift12(wasm_i32x4_sub(v[2], v[6]), 5792), d);
    const v128_t e0 = wasm_i32x4_add(a, d);
    const v128_t e3 = wasm_i32x4_sub(a, d);
    const v128_t e1 = wasm_i32x4_add(c, b);
    const v128_t e2 = wasm_i32x4_sub(b, c);
    const v128_t p = wasm_i32x4_sub(v[1], v[7]);
    const v128_t q = wasm_i32x4_add(v[1], v[7]);
    const v128_t r = wasm_i32x4_sub(v[5], v[3]);
    const v128_t u = wasm_i32x4_add(v[5], v[3]);
    const v128_t z7 = wasm_i32x4_add(u, q);
    v128_t z5 = mul_shift12(wasm_i32x4_sub(q, u), 5792);
    const v128_t t = mul_shift12(wasm_i32x4_add(p, r), 7568);
    v128_t z4 = wasm_i32x4_sub(t, mul_shift12(p, 4433));
    const v128_t z6 = wasm_i32x4_sub(wasm_i32x4_sub(t, mul_shift12(r, 10703)), z7);
    z5 = wasm_i32x4_sub(z5, z6);
    z4 = wasm_i32x4_sub(z4, z5);
    v[0] = wasm_i32x4_add(e0, z7);
    v[7] = wasm_i32x4_sub(e0, z7);
    v[1] = wasm_i32x4_add(e1, z6);
    v[6] = wasm_i32x4_sub(e1, z6);
    v[2] = wasm_i32x4_add(e2, z5);
    v[5] = wasm_i32x4_sub(e2, z5);
    v[3] = wasm_i32x4_add(e3, z4);
    v[4] = wasm_i32x4_sub(e3, z4);
}

inline void transpose4x4(v128_t* m) {
    const v128_t t0 = wasm_i32x4_shuffle(m[0], m[1], 0, 4, 1, 5);
    const v128_t t1 = wasm_i32x4_shuffle(m[0], m[1], 2, 6, 3, 7);
    const v128_t t2 = wasm_i32x4_shuffle(m[2], m[3], 0, 4, 1, 5);
    const v128_t t3 = wasm_i32x4_shuffle(m[2], m[3], 2, 6, 3, 7);
    m[0] = wasm_i64x2_shuffle(t0, t2, 0, 2);
    m[1] = wasm_i64x2_shuffle(t0, t2, 1, 3);
    m[2] = wasm_i64x2_shuffle(t1, t3, 0, 2);
    m[3] = wasm_i64x2_shuffle(t1, t3, 1, 3);
}

// lo.v[k] and hi.v[k] are values 0-3 and 4-7 of line k; afterwards, of column k. The four
// 4 x 4 blocks are transposed in place and the two off the diagonal change places.
inline void transpose8x8(Half& lo, Half& hi) {
    transpose4x4(lo.v);
    transpose4x4(lo.v + 4);
    transpose4x4(hi.v);
    transpose4x4(hi.v + 4);
    for (int k = 0; k < 4; ++k) {
        const v128_t t = lo.v[4 + k];
        lo.v[4 + k] = hi.v[k];
        hi.v[k] = t;
    }
}

// clip(x >> 8) through the clip table's rule, as the AVX2 version does it: the low 10 bits,
// 512..1023 -> 0, and the saturating narrowings give 256..511 -> 255.
inline v128_t clip_index(v128_t x) {
    const v128_t low10 = wasm_v128_and(wasm_i32x4_shr(x, 8), wasm_i32x4_splat(0x3FF));
    return wasm_v128_andnot(low10, wasm_i32x4_gt(low10, wasm_i32x4_splat(511)));
}

void idct_wasm(int32_t* coef, uint8_t* out) {
    // Rows of the block in lo/hi: lane = column, so the first pass works on the columns.
    Half lo;
    Half hi;
    const v128_t zero = wasm_i32x4_splat(0);
    for (int k = 0; k < 8; ++k) {
        lo.v[k] = wasm_v128_load(coef + 8 * k);
        hi.v[k] = wasm_v128_load(coef + 8 * k + 4);
        wasm_v128_store(coef + 8 * k, zero);
        wasm_v128_store(coef + 8 * k + 4, zero);
    }
    idct_pass_wasm(lo.v);
    idct_pass_wasm(hi.v);
    transpose8x8(lo, hi);  // now lane = row
    const v128_t bias = wasm_i32x4_splat(32768);
    lo.v[0] = wasm_i32x4_add(lo.v[0], bias);
    hi.v[0] = wasm_i32x4_add(hi.v[0], bias);
    idct_pass_wasm(lo.v);
    idct_pass_wasm(hi.v);
    transpose8x8(lo, hi);  // back to the rows' eight outputs
    for (int row = 0; row < 8; row += 2) {
        const v128_t first = wasm_u16x8_narrow_i32x4(clip_index(lo.v[row]), clip_index(hi.v[row]));
        const v128_t second =
            wasm_u16x8_narrow_i32x4(clip_index(lo.v[row + 1]), clip_index(hi.v[row + 1]));
        wasm_v128_store(out + 8 * row, wasm_u8x16_narrow_i16x8(first, second));
    }
}

void dequantise_wasm(int16_t* quantised, const int32_t* factors, int32_t* coefficients) {
    const v128_t zero = wasm_i32x4_splat(0);
    for (int k = 0; k < 64; k += 8) {
        const v128_t eight = wasm_v128_load(quantised + k);
        wasm_v128_store(quantised + k, zero);
        const v128_t low = wasm_i32x4_extend_low_i16x8(eight);
        const v128_t high = wasm_i32x4_extend_high_i16x8(eight);
        wasm_v128_store(coefficients + k,
                        wasm_i32x4_shr(wasm_i32x4_mul(low, wasm_v128_load(factors + k)), 8));
        wasm_v128_store(coefficients + k + 4,
                        wasm_i32x4_shr(wasm_i32x4_mul(high, wasm_v128_load(factors + k + 4)), 8));
    }
}

}  // namespace

// A page given WebAssembly's vector instructions has them all: there is nothing to ask.
IdctFn best_idct() {
    return idct_wasm;
}

DequantiseFn best_dequantise() {
    return dequantise_wasm;
}

#else

IdctFn best_idct() {
    return idct_portable;
}

DequantiseFn best_dequantise() {
    return dequantise_portable;
}

#endif

}  // namespace orvelo::jpeg_detail
