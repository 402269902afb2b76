// The 160 x 128 canvas as a PNG file, for looking at what the device will show.
#pragma once

#include <cstdio>
#include <string>

#include "picture/picture_canvas.h"
#include "platform/file/atomic_file.h"

namespace orvelo::cli {

// Writes an 8-bit RGB PNG of the canvas into an open file; on failure `error` says why.
bool write_canvas_png_stream(std::FILE* file, const PictureCanvas& canvas, std::string& error);

// Writes the PNG to `path` ("-" for standard output) as the outputs of orvelo-cli are written:
// a regular file is replaced as a whole or not at all (OutputSync::kDurable); on failure
// `error` says why in words.
bool write_canvas_png(const std::string& path, const PictureCanvas& canvas, std::string& error,
                      OutputSync sync = OutputSync::kDurable);

}  // namespace orvelo::cli
