/*
 * Opens files by path for the shared encoder and for a decoder that produces packed RGB. The
 * decoder fills the caller's picture directly, so after a failure its size and pixels may be
 * partly set and only ok tells whether they count.
 */
#include "picture/libjpeg_tools.h"

#include <cstdio>

#include "picture/libjpeg_jump_error.h"

namespace orvelo::test {

namespace {

bool decode(std::FILE* f, LibjpegPicture& out) {
    jpeg_decompress_struct cinfo{};
    JumpError err{};
    use_jump_error(cinfo, err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Has to sit between reading the header, which picks a default, and starting decompression; it
    // makes greyscale files yield three bytes a pixel too.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = cinfo.output_width;
    out.height = cinfo.output_height;
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &out.rgb[static_cast<size_t>(cinfo.output_scanline) * out.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

bool write_test_jpeg(const std::string& path, const JpegEncodeParams& params, const RowFill& fill) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = libjpeg_encode_to_file(f, params, fill);
    // fclose comes first so the file is closed even when encoding failed.
    return std::fclose(f) == 0 && ok;
}

LibjpegPicture libjpeg_decode_file(const std::string& path) {
    LibjpegPicture out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    out.ok = decode(f, out);
    std::fclose(f);
    return out;
}

}  // namespace orvelo::test
