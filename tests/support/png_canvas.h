// PNG files read back as the canvas they show, for tests of the programs that write them.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "picture/picture_canvas.h"
#include "platform/file/file.h"

namespace orvelo::test {

// A PNG read back as canvas words; false when it is not a 160 x 128 8-bit RGB PNG.
inline bool read_png_canvas(const std::string& path, PictureCanvas& canvas) {
    std::FILE* file = open_file(path, "rb");
    if (file == nullptr) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file)) {
        std::fclose(file);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    const bool ok = image.width == kCanvasWidth && image.height == kCanvasHeight &&
                    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    png_image_free(&image);
    std::fclose(file);
    if (!ok) return false;
    for (size_t i = 0; i < canvas.pixels.size(); ++i)
        canvas.pixels[i] =
            static_cast<uint32_t>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    return true;
}

}  // namespace orvelo::test
