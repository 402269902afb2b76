// Fixed tables of the JPEG decoder, shared by header parsing and picture decoding.
#pragma once

#include <array>
#include <cstdint>

namespace orvelo::jpeg_detail {

// Coding order -> raster position of the 64 coefficients of a block.
inline constexpr std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// The scaled IDCT's factors times 8192, raster order; folded into the quantisation values so
// that the transform itself needs only five multiplications per pass.
inline constexpr std::array<uint16_t, 64> kIdctScale = {
    8192,  11362, 10703, 9632,  8192,  6436, 4433, 2260,  //
    11362, 15760, 14846, 13361, 11362, 8927, 6149, 3134,  //
    10703, 14846, 13984, 12585, 10703, 8409, 5792, 2953,  //
    9632,  13361, 12585, 11326, 9632,  7568, 5213, 2657,  //
    8192,  11362, 10703, 9632,  8192,  6436, 4433, 2260,  //
    6436,  8927,  8409,  7568,  6436,  5057, 3483, 1775,  //
    4433,  6149,  5792,  5213,  4433,  3483, 2399, 1223,  //
    2260,  3134,  2953,  2657,  2260,  1775, 1223, 623,   //
};

// Sample byte of an intermediate value, through (value & 0x3FF): -512..-1 -> 0, 0..255 kept,
// 256..511 -> 255; values outside -512..511 wrap, as they only arise from damaged data.
inline constexpr std::array<uint8_t, 1024> kClip = [] {
    std::array<uint8_t, 1024> t{};
    for (unsigned i = 0; i < 1024; ++i) t[i] = i < 256 ? uint8_t(i) : i < 512 ? 255 : 0;
    return t;
}();

inline uint8_t clip(int32_t v) {
    return kClip[static_cast<uint32_t>(v) & 0x3FF];
}

// 32-bit arithmetic that wraps instead of overflowing: damaged data can drive coefficients
// far outside the range of real pictures, and the result must stay defined.
inline int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// n (1..16) received bits v as a coefficient: values below 2^(n-1) stand for negative ones,
// v - (2^n - 1). Branch-free, since the sign of a coefficient is anyone's guess.
inline int32_t extend(uint32_t v, uint32_t n) {
    const int32_t negative = int32_t(v >> (n - 1)) - 1;  // -1 when the top bit is clear
    return int32_t(v) + (negative & int32_t(1u - (1u << n)));
}

}  // namespace orvelo::jpeg_detail
