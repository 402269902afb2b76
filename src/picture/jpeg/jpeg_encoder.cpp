#include "picture/jpeg/jpeg_encoder.h"

// jpeglib.h needs the declarations of <cstdio> before it.
#include <jpeglib.h>

#include <csetjmp>

#include "platform/file/atomic_file.h"

namespace orvelo {

namespace {

constexpr int kQuality = 80;

// libjpeg's error exit ends the program; ours jumps back into run_encoder instead.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void on_error_exit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings would go to stderr of a program that has no console; the result is what counts.
void on_output_message(j_common_ptr) {}

void fill_scanline(const PictureCanvas& canvas, JDIMENSION y, JSAMPLE* Buff) {
    for (int x = 0; x < kCanvasWidth; ++x) {
        const uint32_t word = canvas.at(x, static_cast<int>(y));
        Buff[3 * x] = static_cast<JSAMPLE>(word >> 16);
        Buff[3 * x + 1] = static_cast<JSAMPLE>(word >> 8);
        Buff[3 * x + 2] = static_cast<JSAMPLE>(word);
    }
}

// The only frame that the error exit jumps back into: it holds nothing with a destructor, and
// nothing it changes after setjmp is read after the jump.
bool run_encoder(std::FILE* file, const PictureCanvas& canvas, jpeg_compress_struct& cinfo,
                 ErrorManager& jerr) {
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = on_error_exit;
    jerr.pub.output_message = on_output_message;
    if (setjmp(jerr.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = kCanvasWidth;
    cinfo.image_height = kCanvasHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPLE Buff[kCanvasWidth * 3];
    while (cinfo.next_scanline < cinfo.image_height) {
        fill_scanline(canvas, cinfo.next_scanline, Buff);
        JSAMPROW row_pointer[1] = {Buff};
        jpeg_write_scanlines(&cinfo, row_pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool encode_canvas_jpeg_stream(std::FILE* file, const PictureCanvas& canvas, std::string& error) {
    jpeg_compress_struct cinfo{};
    ErrorManager jerr{};
    if (run_encoder(file, canvas, cinfo, jerr)) return true;
    error = std::string("the JPEG encoder failed: ") + jerr.message;
    return false;
}

bool encode_canvas_jpeg(const std::string& fileName, const PictureCanvas& canvas,
                        OutputFailure& failure) {
    return replace_file_atomically(
        fileName,
        [&canvas](std::FILE* file, std::string& why) {
            return encode_canvas_jpeg_stream(file, canvas, why);
        },
        failure);
}

}  // namespace orvelo
