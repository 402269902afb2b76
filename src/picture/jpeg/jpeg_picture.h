// A whole decoded JPEG picture in memory, for callers that want the pixels rather than MCUs
// (inspection, dumps, tests). The pixel buffer grows with the MCU rows that actually arrive,
// so a damaged file that declares a huge size never gets that memory up front.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "picture/jpeg/jpeg_decoder.h"

namespace orvelo {

// Pool size the decoder is given by these helpers and by the picture conversion.
constexpr uint32_t kJpegPoolSize = 32768;

// Input from a byte buffer, for read callbacks: copies up to `count` bytes; with a null
// buffer skips `count` bytes, and a skip past the end reads as a short input (0).
struct JpegMemoryInput {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};
unsigned jpeg_memory_read(JpegMemoryInput& in, uint8_t* buffer, unsigned count);

struct JpegHeaderInfo {
    JpegResult result = DEC_OK;  // of jpeg_decoder_parse_headers
    JpegRefusal refusal = JpegRefusal::None;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t components = 0;
    uint8_t mcuWidth = 0;
    uint8_t mcuHeight = 0;
    uint16_t restartInterval = 0;
    std::string sampling;  // "greyscale", "4:4:4", "4:2:2", "4:2:0"; for a refused frame the
                           // declared factors ("1x1 2x2 2x2"); empty without a frame header
};

struct JpegPicture {
    JpegHeaderInfo header;
    JpegResult result = DEC_OK;  // of the whole decode: headers, then picture data
    JpegRefusal refusal = JpegRefusal::None;
    uint32_t width = 0;  // output size at the scale asked for
    uint32_t height = 0;
    std::vector<uint8_t> rgb;  // rows of width x 3 bytes, as far as they were decoded
    uint32_t rowsDecoded = 0;  // rows below this may be partly or wholly missing
};

// Decodes the JPEG file at `path`. `openFailed` is set when the file cannot be opened (or is no
// regular file, see picture_file.h); the result is then meaningless. Without `keepPixels` the
// picture is decoded to check it, and `rgb` stays empty.
JpegPicture jpeg_decode_file(const std::string& path, uint8_t scale, bool& openFailed,
                             bool keepPixels = true);

// The JPEG file at `path` decoded at full size into `out` as a binary PPM: the header first,
// then each row of MCUs as soon as it is complete, so that memory grows with the picture's
// width only, never with its height. The result is what jpeg_decode_file gives without
// pixels. A failed write ends the decoding with DEC_INTERRUPTED and `writeError` in words;
// unless the result is DEC_OK, what `out` holds is incomplete.
JpegPicture jpeg_decode_file_to_ppm(const std::string& path, std::FILE* out, bool& openFailed,
                                    std::string& writeError);

}  // namespace orvelo
