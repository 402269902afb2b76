// The 160 x 128 canvas as a PNG file, for looking at what the device will show.
#pragma once

#include <string>

#include "picture/picture_canvas.h"

namespace orvelo::cli {

// Replaces `path` as a whole with an 8-bit RGB PNG of the canvas; on failure `error` says why
// in words and an earlier file is untouched.
bool write_canvas_png(const std::string& path, const PictureCanvas& canvas, std::string& error);

}  // namespace orvelo::cli
