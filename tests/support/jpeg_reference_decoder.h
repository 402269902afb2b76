// A plain JPEG picture decoder for the tests: bits taken one at a time, Huffman codes compared
// one by one, no lookup tables and no shortcuts. The product decoder must produce exactly
// what this one produces, MCU for MCU and byte for byte.
#pragma once

#include "picture/jpeg/jpeg_decoder.h"

namespace orvelo::test {

// Same contract as jpeg_decoder_decode, on a record filled by jpeg_decoder_parse_headers.
JpegResult reference_jpeg_decode(JpegDecoder* decoder, JpegEmitFn emit, uint8_t scale);

}  // namespace orvelo::test
