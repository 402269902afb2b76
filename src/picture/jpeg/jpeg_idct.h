// The JPEG decoder's inverse DCT: the scaled transform of Arai, Agui and Nakajima in 12-bit
// fixed point, columns first, then rows. Every implementation gives the same bytes.
#pragma once

#include <cstdint>

namespace orvelo::jpeg_detail {

// Turns 64 dequantised coefficients (raster order) into 64 samples, and leaves the
// coefficients all zero for the next block.
using IdctFn = void (*)(int32_t* coefficients, uint8_t* samples);

// The fastest implementation this processor runs.
IdctFn best_idct();
// Plain C++, for every processor.
void idct_portable(int32_t* coefficients, uint8_t* samples);

// Quantised coefficients (raster order) times their factors, scaled for the IDCT as the
// entropy decoder of the one-thread path scales them (product >> 8), into `coefficients`;
// leaves `quantised` all zero for the next block.
using DequantiseFn = void (*)(int16_t* quantised, const int32_t* factors, int32_t* coefficients);

DequantiseFn best_dequantise();
void dequantise_portable(int16_t* quantised, const int32_t* factors, int32_t* coefficients);

}  // namespace orvelo::jpeg_detail
