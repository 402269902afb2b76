/*
 * Compresses generated rows into a JPEG, either to an open file or to memory. Both public
 * functions run the same encode loop and differ only in the destination installed by their
 * callback. Each creates its row buffer before entering that loop, so the buffer is still released
 * normally after a libjpeg error.
 */
#include "picture/libjpeg_encoder.h"

#include <cstdlib>

#include "picture/libjpeg_jump_error.h"

namespace orvelo::test {

namespace {

void set_parameters(jpeg_compress_struct& cinfo, const JpegEncodeParams& params) {
    cinfo.image_width = params.width;
    cinfo.image_height = params.height;
    cinfo.input_components = params.components;
    cinfo.in_color_space = params.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Reads in_color_space, so that must be set first. It also resets quality, sampling and
    // restart interval, so the overrides have to follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, params.quality, TRUE);
    // Only component 0 changes; chroma keeps its default 1x1, so luma 2x2 gives 4:2:0 and 1x1
    // gives 4:4:4.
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
    // Must follow jpeg_create_compress, which clears the struct and sets up the memory manager
    // that destinations allocate from.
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
    // Widening before multiplying keeps the product out of 32-bit arithmetic.
    return std::vector<uint8_t>(static_cast<size_t>(params.width) * params.components);
}

}  // namespace

bool libjpeg_encode_to_file(std::FILE* file, const JpegEncodeParams& params, const RowFill& fill) {
    std::vector<uint8_t> row = row_buffer(params);
    return encode(params, fill, row,
                  [&](jpeg_compress_struct& cinfo) { jpeg_stdio_dest(&cinfo, file); });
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
    // Reached on success and failure alike; freeing a null buffer does nothing.
    std::free(buffer);
    return out;
}

}  // namespace orvelo::test
