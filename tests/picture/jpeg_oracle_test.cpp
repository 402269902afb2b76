// Every baseline test picture against libjpeg-turbo (integer IDCT, plain upsampling), and
// the product decoder against the plain bit-by-bit reference decoder, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "picture/jpeg_test_support.h"

namespace orvelo::testing {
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
    const std::vector<uint8_t> bytes = read_bytes(testdata_path(rel));
    ASSERT_FALSE(bytes.empty()) << rel;
    const Transcript ours = decode_bytes(bytes);
    if (expect == "decode-or-clean-refuse" && ours.result != DEC_OK) {
        // Legal but unusual pictures: a refusal must come before any pixel, with a reason.
        EXPECT_TRUE(ours.result == DEC_UNSUPPORTED || ours.result == DEC_BAD_DATA) << ours.result;
        EXPECT_TRUE(ours.rects.empty());
        EXPECT_NE(ours.refusal, JpegRefusal::None);
        EXPECT_NE(ours.refusal, JpegRefusal::BadEntropyData);
        std::printf("[ oracle   ] %-55s refused: %s\n", rel.c_str(),
                    std::string(jpeg_result_text(ours.result, ours.refusal)).c_str());
        return;
    }
    ASSERT_EQ(ours.result, DEC_OK) << jpeg_result_text(ours.result, ours.refusal);
    expect_exact_tiling(ours);
    const OraclePicture oracle = libjpeg_decode(bytes);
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
    const std::vector<uint8_t> bytes = read_bytes(testdata_path(rel));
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

}  // namespace
}  // namespace orvelo::testing
