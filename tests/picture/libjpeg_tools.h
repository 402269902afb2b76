// libjpeg-turbo as a tool of the conversion tests: it writes test pictures of any size and
// decodes pictures for comparison. Never part of the product's decoding.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvelo::test {

struct TestJpegParams {
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 3;  // 1 greyscale or 3 YCbCr
    int lumaH = 2;       // luminance sampling factors
    int lumaV = 2;
    int quality = 90;
    unsigned restartInterval = 0;
};

// Row `y` as width x components bytes.
using RowFill = std::function<void(uint32_t y, uint8_t* row)>;

// A baseline JPEG written row by row, so even enormous pictures need little memory.
bool write_test_jpeg(const std::string& path, const TestJpegParams& params, const RowFill& fill);

struct LibjpegPicture {
    bool ok = false;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel
};

// libjpeg-turbo's decode with its default settings (integer IDCT, fancy upsampling), as RGB.
LibjpegPicture libjpeg_decode_file(const std::string& path);

}  // namespace orvelo::test
