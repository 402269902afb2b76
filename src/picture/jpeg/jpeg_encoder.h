// Encodes the 160 x 128 canvas as the device's picture: a baseline JFIF JPEG of quality 80 with
// libjpeg's default 2 x 2 luminance sampling and standard Huffman tables.
#pragma once

#include <cstdio>
#include <string>

#include "picture/picture_canvas.h"
#include "platform/file/output_failure.h"

namespace orvelo {

// Replaces `fileName` as a whole with the encoded canvas. On failure `failure` says why and the
// earlier file is untouched.
bool encode_canvas_jpeg(const std::string& fileName, const PictureCanvas& canvas,
                        OutputFailure& failure);

// Encodes into an open file. A libjpeg error comes back as false with libjpeg's own words in
// `error`; it never ends the program.
bool encode_canvas_jpeg_stream(std::FILE* file, const PictureCanvas& canvas, std::string& error);

}  // namespace orvelo
