// libjpeg-turbo as the tests' oracle: it writes test pictures of any size, sampling and restart
// interval, and decodes pictures as the reference that the product's own decoder is compared
// with. Linked into tests only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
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

// A baseline JPEG written row by row, so even enormous pictures need little memory. False when
// libjpeg-turbo refused the parameters or the file could not be written.
bool libjpeg_encode_to_file(std::FILE* file, const JpegEncodeParams& params, const RowFill& fill);
bool write_test_jpeg(const std::string& path, const JpegEncodeParams& params, const RowFill& fill);
// The picture's bytes; empty when libjpeg-turbo refused the parameters.
std::vector<uint8_t> libjpeg_encode_to_memory(const JpegEncodeParams& params, const RowFill& fill);
// The same from `pixels` (width x height x components bytes); empty when they are too few.
std::vector<uint8_t> libjpeg_encode(const JpegEncodeParams& params,
                                    const std::vector<uint8_t>& pixels);

struct LibjpegPicture {
    bool ok = false;
    std::string error;  // libjpeg-turbo's message when it refused the file
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel
};

// libjpeg-turbo with the integer IDCT and plain (not fancy) upsampling, as RGB: the closest it
// comes to the device's own decoding.
LibjpegPicture libjpeg_decode(const std::vector<uint8_t>& bytes);
// libjpeg-turbo's decode with its default settings (integer IDCT, fancy upsampling), as RGB:
// what a picture viewer shows.
LibjpegPicture libjpeg_decode_file(const std::string& path);
// libjpeg-turbo's warnings while decoding `bytes` (0 for a clean file), -1 when it refuses it.
int libjpeg_warnings(const std::vector<uint8_t>& bytes);

}  // namespace orvelo::test
