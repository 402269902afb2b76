// libjpeg-turbo as a tool of the conversion tests: it writes test pictures of any size and
// decodes pictures for comparison. Never part of the product's decoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/libjpeg_encoder.h"

namespace orvelo::test {

// A baseline JPEG written row by row, so even enormous pictures need little memory.
bool write_test_jpeg(const std::string& path, const JpegEncodeParams& params, const RowFill& fill);

struct LibjpegPicture {
    bool ok = false;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel
};

// libjpeg-turbo's decode with its default settings (integer IDCT, fancy upsampling), as RGB.
LibjpegPicture libjpeg_decode_file(const std::string& path);

}  // namespace orvelo::test
