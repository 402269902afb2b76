// Every baseline test picture against libjpeg-turbo (integer IDCT, plain upsampling), and
// the product decoder against the plain bit-by-bit reference decoder, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/texts/picture_words.h"
#include "picture/jpeg/jpeg_picture.h"
#include "picture/jpeg_test_support.h"

namespace orvelo::test {
namespace {

// Measured over the baseline pictures: the lowest PSNR was 44.55 dB (flower, 4:4:4) and the
// largest channel difference 4. The decoder's fixed-point IDCT and truncating colour
// conversion are not libjpeg's, so a few levels of difference are expected; more would mean
// a real fault (a wrong table, a scrambled block).
constexpr double kMinPsnr = 44.0;
constexpr int kMaxChannelDifference = 4;

std::vector<std::string> files_in(const std::string& prefix) {
    std::vector<std::string> files;
    for (const auto& [path, expect] : manifest_expectations(prefix)) files.push_back(path);
    return files;
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Each pixel of the picture is covered by exactly one emitted rectangle at full size.
void expect_exact_tiling(const Transcript& t) {
    std::vector<uint8_t> covered(size_t(t.width) * t.height, 0);
    for (const JpegRect& r : t.rects) {
        ASSERT_LE(r.left, r.right);
        ASSERT_LE(r.top, r.bottom);
        ASSERT_LT(r.right, t.width);
        ASSERT_LT(r.bottom, t.height);
        for (unsigned y = r.top; y <= r.bottom; ++y)
            for (unsigned x = r.left; x <= r.right; ++x) ++covered[size_t(y) * t.width + x];
    }
    for (size_t i = 0; i < covered.size(); ++i)
        ASSERT_EQ(covered[i], 1) << "pixel " << i % t.width << "," << i / t.width;
}

class BaselinePicture : public ::testing::TestWithParam<std::string> {};

TEST_P(BaselinePicture, MatchesLibjpegWithinMeasuredBound) {
    const std::string rel = GetParam();
    const std::string expect = manifest_expectations(rel).at(rel);
    const std::vector<uint8_t> bytes = read_file_bytes(testdata_path(rel));
    ASSERT_FALSE(bytes.empty()) << rel;
    const Transcript ours = decode_bytes(bytes);
    if (expect == "decode-or-clean-refuse" && ours.result != DEC_OK) {
        // Legal but unusual pictures: a refusal must come before any pixel, with a reason.
        EXPECT_TRUE(ours.result == DEC_UNSUPPORTED || ours.result == DEC_BAD_DATA) << ours.result;
        EXPECT_TRUE(ours.rects.empty());
        EXPECT_NE(ours.refusal, JpegRefusal::None);
        EXPECT_NE(ours.refusal, JpegRefusal::BadEntropyData);
        std::printf(
            "[ oracle   ] %-55s refused: %s\n", rel.c_str(),
            std::string(jpeg_result_words(ours.result, ours.refusal, Language::kEnglish)).c_str());
        return;
    }
    ASSERT_EQ(ours.result, DEC_OK)
        << jpeg_result_words(ours.result, ours.refusal, Language::kEnglish);
    expect_exact_tiling(ours);
    const LibjpegPicture oracle = libjpeg_decode(bytes);
    ASSERT_TRUE(oracle.ok) << oracle.error;
    ASSERT_EQ(oracle.width, ours.pictureWidth);
    ASSERT_EQ(oracle.height, ours.pictureHeight);
    ASSERT_EQ(oracle.rgb.size(), ours.picture.size());
    const Difference diff = compare_rgb(ours.picture, oracle.rgb);
    std::printf("[ oracle   ] %-55s PSNR %6.2f dB, max channel difference %d\n", rel.c_str(),
                diff.psnr, diff.maxChannel);
    EXPECT_GE(diff.psnr, kMinPsnr);
    EXPECT_LE(diff.maxChannel, kMaxChannelDifference);
}

INSTANTIATE_TEST_SUITE_P(Jpeg, BaselinePicture, ::testing::ValuesIn(files_in("jpeg/baseline/")),
                         test_name);

// Lookup-table Huffman decoding, the buffered bit input and the IDCT shortcuts must not change
// a single output byte, nor the result code on damaged input, at any scale.
class SameAsReference : public ::testing::TestWithParam<std::string> {};

TEST_P(SameAsReference, AtEveryScale) {
    const std::string rel = GetParam();
    const std::vector<uint8_t> bytes = read_file_bytes(testdata_path(rel));
    const bool large = rel.find("/large/") != std::string::npos;
    for (uint8_t scale = 0; scale <= 3; ++scale) {
        if (large && scale > 0) break;  // one full-size pass of the big pictures is enough
        SCOPED_TRACE("scale " + std::to_string(scale));
        DecodeOptions options;
        options.scale = scale;
        options.assemble = false;
        const Transcript fast = decode_bytes(bytes, options);
        options.decoder = Decoder::Reference;
        const Transcript plain = decode_bytes(bytes, options);
        EXPECT_EQ(fast.result, plain.result);
        ASSERT_EQ(fast.mcuHashes.size(), plain.mcuHashes.size());
        for (size_t i = 0; i < fast.mcuHashes.size(); ++i)
            ASSERT_EQ(fast.mcuHashes[i], plain.mcuHashes[i]) << "MCU " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Jpeg, SameAsReference, ::testing::ValuesIn(files_in("jpeg/")), test_name);

// Any marker may be preceded by 0xFF fill bytes. Whatever bit of its last byte the picture
// data ends on, fill bytes before the end-of-image marker, before each restart marker and
// before every marker of the headers must neither change a pixel nor turn into an error: the
// bit-by-bit reference and libjpeg-turbo (without a single warning) read these files, and so
// must the decoder.

struct FillKind {
    const char* name;
    int components;
    int lumaH;
    int lumaV;
    unsigned restartInterval;
    int quality;  // 0: a different one for each picture
};

// Padding bits after the last code (0 to 7): what the decoder's bit buffer still holds when
// the last MCU is done, since it has then taken every byte up to the end-of-image marker.
int padding_bits(const std::vector<uint8_t>& bytes) {
    JpegMemoryInput in{bytes.data(), bytes.size(), 0};
    std::vector<uint8_t> pool(kJpegPoolSize);
    JpegDecoder d;
    const auto read = [](JpegDecoder* dec, uint8_t* buffer, unsigned count) {
        return jpeg_memory_read(*static_cast<JpegMemoryInput*>(dec->device), buffer, count);
    };
    const auto keep = [](JpegDecoder*, const uint8_t*, const JpegRect&) { return 1; };
    if (jpeg_decoder_parse_headers(&d, read, pool.data(), kJpegPoolSize, &in) != DEC_OK ||
        jpeg_decoder_decode(&d, keep, 0) != DEC_OK || d.bitCount > 7)
        return -1;
    return int(d.bitCount);
}

// Pictures of random noise, one for each bit offset at which the picture data can end.
std::vector<std::vector<uint8_t>> pictures_ending_at_every_bit(const FillKind& kind) {
    std::vector<std::vector<uint8_t>> found(8);
    std::mt19937 rng(unsigned(kind.components * 100 + kind.lumaH * 10 + kind.lumaV));
    for (int attempt = 0; attempt < 400; ++attempt) {
        test::JpegEncodeParams params;
        params.width = 9 + uint32_t(rng() % 40);
        params.height = 7 + uint32_t(rng() % 30);
        params.components = kind.components;
        params.lumaH = kind.lumaH;
        params.lumaV = kind.lumaV;
        params.quality = kind.quality != 0 ? kind.quality : 50 + int(rng() % 50);
        params.restartInterval = kind.restartInterval;
        std::vector<uint8_t> pixels(size_t(params.width) * params.height * kind.components);
        for (uint8_t& p : pixels) p = uint8_t(rng());
        std::vector<uint8_t> bytes = libjpeg_encode(params, pixels);
        const int padding = padding_bits(bytes);
        if (padding >= 0 && found[size_t(padding)].empty()) found[size_t(padding)] = bytes;
        if (std::none_of(found.begin(), found.end(), [](const auto& f) { return f.empty(); }))
            break;
    }
    return found;
}

// Where fill bytes go: before the end-of-image marker only, before the restart markers of the
// picture data too, or before every marker after the start of the image, the headers' too.
enum class FillAt { kEnd, kRestarts, kEveryMarker };

const char* fill_at_words(FillAt at) {
    switch (at) {
        case FillAt::kEnd:
            return " before the end";
        case FillAt::kRestarts:
            return " before the restarts and the end";
        case FillAt::kEveryMarker:
            return " before every marker";
    }
    return "";
}

// Offsets of the headers' markers after the start of the image, up to the scan header's.
std::vector<size_t> header_markers(const std::vector<uint8_t>& bytes) {
    std::vector<size_t> at;
    for (size_t i = 2; i + 4 <= bytes.size() && bytes[i] == 0xFF;) {
        at.push_back(i);
        if (bytes[i + 1] == 0xDA) break;
        i += 2 + (size_t(bytes[i + 2]) << 8 | bytes[i + 3]);
    }
    return at;
}

// `fill` bytes 0xFF inserted before the markers that `at` names.
std::vector<uint8_t> with_fill_bytes(const std::vector<uint8_t>& bytes, size_t fill, FillAt at) {
    std::vector<uint8_t> out;
    const std::vector<size_t> headers = header_markers(bytes);
    const size_t dataStart = headers.empty() ? bytes.size() : headers.back();
    for (size_t i = 0; i < bytes.size(); ++i) {
        const bool marker = i > dataStart && bytes[i] == 0xFF && i + 1 < bytes.size();
        const bool eoi = marker && bytes[i + 1] == 0xD9;
        const bool rst = marker && (bytes[i + 1] & 0xF8) == 0xD0;
        const bool header = std::find(headers.begin(), headers.end(), i) != headers.end();
        if (eoi || (rst && at != FillAt::kEnd) || (header && at == FillAt::kEveryMarker))
            out.insert(out.end(), fill, 0xFF);
        out.push_back(bytes[i]);
    }
    return out;
}

class FillBytes : public ::testing::TestWithParam<FillKind> {};

TEST_P(FillBytes, BeforeMarkersChangeNothingAtAnyBitOffset) {
    const FillKind kind = GetParam();
    const std::vector<std::vector<uint8_t>> pictures = pictures_ending_at_every_bit(kind);
    for (size_t padding = 0; padding < pictures.size(); ++padding) {
        SCOPED_TRACE("picture data ends with " + std::to_string(padding) + " padding bits");
        const std::vector<uint8_t>& original = pictures[padding];
        ASSERT_FALSE(original.empty()) << "no picture ends there";
        const Transcript plain = decode_bytes(original, {.assemble = false});
        ASSERT_EQ(plain.result, DEC_OK);
        for (size_t fill : {size_t(1), size_t(2), size_t(7)}) {
            for (FillAt at : {FillAt::kEnd, FillAt::kRestarts, FillAt::kEveryMarker}) {
                if (at == FillAt::kRestarts && kind.restartInterval == 0) continue;
                SCOPED_TRACE(std::to_string(fill) + " fill bytes" + fill_at_words(at));
                const std::vector<uint8_t> filled = with_fill_bytes(original, fill, at);
                ASSERT_EQ(libjpeg_warnings(filled), 0);
                for (Decoder decoder : {Decoder::Product, Decoder::Reference}) {
                    const Transcript t =
                        decode_bytes(filled, {.decoder = decoder, .assemble = false});
                    EXPECT_EQ(t.result, DEC_OK)
                        << jpeg_result_words(t.result, t.refusal, Language::kEnglish);
                    EXPECT_EQ(t.mcuHashes, plain.mcuHashes);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jpeg, FillBytes,
    ::testing::Values(FillKind{"greyscale", 1, 1, 1, 0, 0}, FillKind{"s420", 3, 2, 2, 0, 0},
                      FillKind{"s422", 3, 2, 1, 0, 0}, FillKind{"s444", 3, 1, 1, 0, 0},
                      FillKind{"greyscale_restarts", 1, 1, 1, 3, 0},
                      FillKind{"s420_restarts", 3, 2, 2, 1, 0},
                      // Noise at the finest quantisation: long codes up
                      // to the last coefficient, so that some intervals
                      // end where the bit buffer has not yet seen the
                      // marker.
                      FillKind{"s444_finest_restarts", 3, 1, 1, 1, 100}),
    [](const ::testing::TestParamInfo<FillKind>& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace orvelo::test
