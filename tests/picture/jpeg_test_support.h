// Helpers of the JPEG decoder tests: pictures from the shared test data, decoding into a
// transcript of emitted MCUs, and libjpeg-turbo as the oracle.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "picture/jpeg/jpeg_decoder.h"
#include "picture/libjpeg_encoder.h"

namespace orvelo::testing {

std::string testdata_path(const std::string& relative);
std::vector<uint8_t> read_bytes(const std::string& path);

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
    size_t largestPictureBytes = 0;  // what the picture buffer ever held
    unsigned stopAfter = 0;          // emit returns 0 on this MCU (1-based); 0 never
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

// libjpeg-turbo with the integer IDCT and plain (not fancy) upsampling, as RGB.
struct OraclePicture {
    bool ok = false;
    std::string error;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};
OraclePicture libjpeg_decode(const std::vector<uint8_t>& bytes);
// libjpeg-turbo's warnings while decoding `bytes` (0 for a clean file), -1 when it refuses it.
int libjpeg_warnings(const std::vector<uint8_t>& bytes);

// A baseline JPEG written by libjpeg-turbo from `pixels` (width x height x components bytes).
std::vector<uint8_t> libjpeg_encode(const test::JpegEncodeParams& params,
                                    const std::vector<uint8_t>& pixels);

struct Difference {
    double psnr = 0;  // infinity for identical pictures
    int maxChannel = 0;
};
Difference compare_rgb(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace orvelo::testing
