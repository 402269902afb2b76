// What the decoder tests lean on libjpeg-turbo for: that a clean picture decodes without a
// warning and a damaged one is counted as warned about (a count that stayed 0 would let every
// "no warning" check pass unseen), that refusals come back with libjpeg-turbo's words, and
// that what it writes it reads back.
#include "support/libjpeg_oracle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/test_files.h"

namespace orvelo::test {
namespace {

// A 32 x 32 colour picture, 4:2:0, with a restart marker after every MCU.
std::vector<uint8_t> small_picture() {
    JpegEncodeParams params{.width = 32, .height = 32, .restartInterval = 1};
    return libjpeg_encode_to_memory(params, [](uint32_t y, uint8_t* row) {
        for (uint32_t x = 0; x < 32 * 3; ++x) row[x] = static_cast<uint8_t>(x * 5 + y * 9);
    });
}

TEST(LibjpegOracle, CountsWarningsOfDamagedPictures) {
    const std::vector<uint8_t> clean = small_picture();
    ASSERT_FALSE(clean.empty());
    EXPECT_EQ(libjpeg_warnings(clean), 0);

    // Bytes that belong to no marker between the start of the image and the next marker:
    // libjpeg-turbo reads on, with a warning about the extraneous data.
    std::vector<uint8_t> extraneous = clean;
    extraneous.insert(extraneous.begin() + 2, {0x12, 0x34});
    EXPECT_GT(libjpeg_warnings(extraneous), 0);

    // Cut off before its end: premature end of data, a warning too.
    const std::vector<uint8_t> cut(clean.begin(), clean.end() - 40);
    EXPECT_GT(libjpeg_warnings(cut), 0);
}

TEST(LibjpegOracle, RefusalsComeBackWithLibjpegsWords) {
    const std::vector<uint8_t> notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    EXPECT_EQ(libjpeg_warnings(notJpeg), -1);
    const LibjpegPicture refused = libjpeg_decode(notJpeg);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error, "");
    EXPECT_FALSE(libjpeg_decode({}).ok);
    EXPECT_FALSE(libjpeg_decode_file(testdata_path("no such picture.jpg")).ok);
}

TEST(LibjpegOracle, ReadsBackWhatItWrote) {
    const std::vector<uint8_t> grey(16 * 8, 200);
    const std::vector<uint8_t> bytes =
        libjpeg_encode({.width = 16, .height = 8, .components = 1, .lumaH = 1, .lumaV = 1}, grey);
    const LibjpegPicture picture = libjpeg_decode(bytes);
    ASSERT_TRUE(picture.ok) << picture.error;
    EXPECT_EQ(picture.width, 16u);
    EXPECT_EQ(picture.height, 8u);
    ASSERT_EQ(picture.rgb.size(), 16u * 8 * 3);
    for (uint8_t level : picture.rgb) EXPECT_NEAR(level, 200, 1);
    // Fewer pixels than the size asks for are no picture.
    EXPECT_TRUE(libjpeg_encode({.width = 16, .height = 9, .components = 1}, grey).empty());
}

}  // namespace
}  // namespace orvelo::test
