// Helpers of the JPEG decoder tests: the test data's expectations, decoding into a transcript
// of emitted MCUs, and comparing pictures. libjpeg-turbo, the oracle, is in support/.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "picture/jpeg/jpeg_decoder.h"
#include "support/libjpeg_oracle.h"
#include "support/test_files.h"

namespace orvelo::test {

// Rows of MANIFEST.tsv: path relative to the test data folder -> value of its `expect` column.
std::map<std::string, std::string> manifest_expectations(const std::string& folderPrefix);

// Everything a decode handed to its emit callback, in order.
struct Transcript {
    JpegResult headers = DEC_OK;
    JpegResult result = DEC_OK;
    JpegRefusal refusal = JpegRefusal::None;
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<JpegRect> rects;
    std::vector<uint64_t> mcuHashes;  // one per emitted MCU: its rectangle and pixels
    std::vector<uint8_t> picture;     // assembled RGB picture at the decode's scale
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
    unsigned stopAfter = 0;  // emit returns 0 on this MCU (1-based); 0 never
};

enum class Decoder { Product, Reference };

struct DecodeOptions {
    uint8_t scale = 0;
    Decoder decoder = Decoder::Product;
    uint32_t poolSize = 32768;
    unsigned stopAfter = 0;
    bool assemble = true;  // build `picture` (grown MCU row by MCU row)
};

Transcript decode_bytes(const std::vector<uint8_t>& bytes, const DecodeOptions& options = {});

struct Difference {
    double psnr = 0;  // infinity for identical pictures
    int maxChannel = 0;
};
Difference compare_rgb(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace orvelo::test
