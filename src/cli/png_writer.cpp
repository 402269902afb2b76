/*
 * Encodes the canvas through libpng, row by row, into an open stream. write_canvas_png passes that
 * encoder to write_output, which picks the file or standard output and supplies the stream. On an
 * error the handler saves libpng's words in PngErrors and jumps back into run_png_writer, which
 * frees its structures and returns false; write_canvas_png_stream then puts the words into
 * `error`.
 */
#include "cli/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "cli/outputs.h"

namespace orvelo::cli {

namespace {

// A plain array, so the handler allocates nothing and the jump skips no destructor; longer words
// are cut to fit.
struct PngErrors {
    char message[200];
};

// libpng's own handler prints and ends in a longjmp; ours keeps the words for the caller.
void on_png_error(png_structp png, png_const_charp text) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", text);
    // libpng requires that an error handler does not return.
    png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings to standard error.
void on_png_warning(png_structp, png_const_charp) {}

// Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0x123456 gives the bytes 0x12, 0x34,
// 0x56. The casts drop the higher bits.
void fill_row(const PictureCanvas& canvas, int y, png_byte* row) {
    for (int x = 0; x < kCanvasWidth; ++x) {
        const uint32_t word = canvas.at(x, y);
        row[3 * x] = static_cast<png_byte>(word >> 16);
        row[3 * x + 1] = static_cast<png_byte>(word >> 8);
        row[3 * x + 2] = static_cast<png_byte>(word);
    }
}

// The only frame libpng's error jumps back into: nothing here needs a destructor.
bool run_png_writer(std::FILE* file, const PictureCanvas& canvas, PngErrors& errors) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, on_png_error, on_png_warning);
    if (png == nullptr) {
        std::snprintf(errors.message, sizeof errors.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 at first; an error in a later libpng call returns here with 1. Both pointers
    // are set before it, so they are still valid for the cleanup.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kCanvasWidth, kCanvasHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte row[kCanvasWidth * 3];
    for (int y = 0; y < kCanvasHeight; ++y) {
        fill_row(canvas, y, row);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_canvas_png_stream(std::FILE* file, const PictureCanvas& canvas, std::string& error) {
    PngErrors errors{};
    if (run_png_writer(file, canvas, errors)) return true;
    error = std::string("the PNG encoder failed: ") + errors.message;
    return false;
}

bool write_canvas_png(const std::string& path, const PictureCanvas& canvas, std::string& error,
                      OutputSync sync) {
    return write_output(
        path,
        [&canvas](std::FILE* file, std::string& why) {
            return write_canvas_png_stream(file, canvas, why);
        },
        error, sync);
}

}  // namespace orvelo::cli
