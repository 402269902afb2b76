/*
 * Checks the conversion between UTF-8 and little-endian UTF-16 both ways, with lengths counted in
 * 16-bit units.
 */
#include "app/utf16.h"

#include <gtest/gtest.h>

using namespace orvelo;

TEST(Utf16, RoundTripsPathsAndStopsAtTheFirstZeroUnit) {
    const std::string path = "/home/李/固件 v2/\xF0\x9F\x98\x80.img";  // includes a surrogate pair
    std::vector<uint8_t> wide = utf8_to_utf16le(path);
    EXPECT_EQ(utf16le_to_utf8(wide.data(), wide.size() / 2), path);
    // Byte 4 is where the third unit starts, so the zero lands right after "/h".
    wide.insert(wide.begin() + 4, {0, 0});
    EXPECT_EQ(utf16le_to_utf8(wide.data(), wide.size() / 2), "/h");
}

TEST(Utf16, BrokenInputBecomesReplacementCharacters) {
    const uint8_t lone[4] = {0x00, 0xD8, 0x41, 0x00};  // high surrogate, then 'A'
    EXPECT_EQ(utf16le_to_utf8(lone, 2),
              "\xEF\xBF\xBD"
              "A");
    // U+FFFD, low byte first.
    EXPECT_EQ(utf8_to_utf16le("\xFF"), (std::vector<uint8_t>{0xFD, 0xFF}));
}
