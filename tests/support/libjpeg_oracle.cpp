#include "support/libjpeg_oracle.h"

// jpeglib.h needs <cstdio> first.
#include <jpeglib.h>
#include <cstdio>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "support/test_files.h"

namespace orvelo::test {

namespace {

// libjpeg-turbo's errors as a jump back to the caller's setjmp, with the message kept; its
// warnings are counted (by the standard emit_message) but never printed.
struct JumpError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jump_back(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JumpError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void keep_quiet(j_common_ptr) {}

// Makes `err` the error manager of a compress or decompress object; the caller then calls
// setjmp(err.jump) before the first libjpeg call that may fail.
template <typename Cinfo>
void use_jump_error(Cinfo& cinfo, JumpError& err) {
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jump_back;
    err.mgr.output_message = keep_quiet;
    err.message[0] = '\0';
}

void set_parameters(jpeg_compress_struct& cinfo, const JpegEncodeParams& params) {
    cinfo.image_width = params.width;
    cinfo.image_height = params.height;
    cinfo.input_components = params.components;
    cinfo.in_color_space = params.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, params.quality, TRUE);
    cinfo.comp_info[0].h_samp_factor = params.lumaH;
    cinfo.comp_info[0].v_samp_factor = params.lumaV;
    cinfo.restart_interval = params.restartInterval;
}

// setDest names where the bytes go. Nothing with a destructor is made in this frame after
// setjmp: libjpeg's longjmp back to it would skip the destructor.
bool encode(const JpegEncodeParams& params, const RowFill& fill, std::vector<uint8_t>& row,
            const std::function<void(jpeg_compress_struct&)>& setDest) {
    jpeg_compress_struct cinfo{};
    JumpError err{};
    use_jump_error(cinfo, err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    setDest(cinfo);
    set_parameters(cinfo, params);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        fill(cinfo.next_scanline, row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

std::vector<uint8_t> row_buffer(const JpegEncodeParams& params) {
    return std::vector<uint8_t>(static_cast<size_t>(params.width) * params.components);
}

enum class Upsampling { kPlain, kFancy };

// Decodes `bytes` into `out`; false (with libjpeg-turbo's message in `err`) when it refused
// them. `warnings` gets the number of warnings it gave. As in encode(), nothing with a
// destructor is made in this frame after setjmp.
bool decode(const std::vector<uint8_t>& bytes, Upsampling upsampling, LibjpegPicture& out,
            JumpError& err, int& warnings) {
    jpeg_decompress_struct cinfo{};
    use_jump_error(cinfo, err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = upsampling == Upsampling::kFancy ? TRUE : FALSE;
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
    warnings = static_cast<int>(err.mgr.num_warnings);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

LibjpegPicture decode_picture(const std::vector<uint8_t>& bytes, Upsampling upsampling) {
    LibjpegPicture out;
    JumpError err{};
    int warnings = 0;
    out.ok = decode(bytes, upsampling, out, err, warnings);
    if (!out.ok) out.error = err.message;
    return out;
}

}  // namespace

bool libjpeg_encode_to_file(std::FILE* file, const JpegEncodeParams& params, const RowFill& fill) {
    std::vector<uint8_t> row = row_buffer(params);
    return encode(params, fill, row,
                  [&](jpeg_compress_struct& cinfo) { jpeg_stdio_dest(&cinfo, file); });
}

bool write_test_jpeg(const std::string& path, const JpegEncodeParams& params, const RowFill& fill) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = libjpeg_encode_to_file(f, params, fill);
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> libjpeg_encode_to_memory(const JpegEncodeParams& params, const RowFill& fill) {
    std::vector<uint8_t> row = row_buffer(params);
    // libjpeg-turbo grows the buffer with malloc; it stays ours to free even after an error.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = encode(params, fill, row, [&](jpeg_compress_struct& cinfo) {
        jpeg_mem_dest(&cinfo, &buffer, &size);
    });
    std::vector<uint8_t> out;
    if (ok) out.assign(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> libjpeg_encode(const JpegEncodeParams& params,
                                    const std::vector<uint8_t>& pixels) {
    const size_t stride = size_t(params.width) * size_t(params.components);
    if (pixels.size() < stride * params.height) return {};
    return libjpeg_encode_to_memory(params, [&](uint32_t y, uint8_t* row) {
        std::memcpy(row, pixels.data() + y * stride, stride);
    });
}

LibjpegPicture libjpeg_decode(const std::vector<uint8_t>& bytes) {
    return decode_picture(bytes, Upsampling::kPlain);
}

LibjpegPicture libjpeg_decode_file(const std::string& path) {
    return decode_picture(read_file_bytes(path), Upsampling::kFancy);
}

int libjpeg_warnings(const std::vector<uint8_t>& bytes) {
    LibjpegPicture picture;
    JumpError err{};
    int warnings = 0;
    return decode(bytes, Upsampling::kPlain, picture, err, warnings) ? warnings : -1;
}

}  // namespace orvelo::test
