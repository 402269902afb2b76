// libjpeg-turbo as the writer of test pictures: baseline JPEGs of any size, sampling and
// restart interval, row by row so that even enormous pictures need little memory. A tool of
// the tests only; the product never encodes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace orvelo::test {

struct JpegEncodeParams {
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 3;  // 1 greyscale or 3 YCbCr
    int lumaH = 2;       // luminance sampling factors
    int lumaV = 2;
    int quality = 90;
    unsigned restartInterval = 0;  // in MCUs
};

// Fills row `y` as width x components bytes.
using RowFill = std::function<void(uint32_t y, uint8_t* row)>;

// Writes the picture to `file`. False when libjpeg-turbo refused the parameters.
bool libjpeg_encode_to_file(std::FILE* file, const JpegEncodeParams& params, const RowFill& fill);
// The picture's bytes; empty when libjpeg-turbo refused the parameters.
std::vector<uint8_t> libjpeg_encode_to_memory(const JpegEncodeParams& params, const RowFill& fill);

}  // namespace orvelo::test
