/*
 * Checks how \x escapes in udev text are decoded and how vendor and product are taken from a HID
 * id string, malformed input included.
 */
#include "platform/linux/udev_text.h"

#include <gtest/gtest.h>

using namespace orvelo;

TEST(DecodeUdevEscapes, TwoHexDigitsAreOneByteAndAnythingElseStaysAsItIs) {
    struct Case {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"USB\\x20Serial\\x2fUART", "USB Serial/UART"},
        {"\\x41\\x4a", "AJ"},
        {"plain", "plain"},
        {"bad\\x2n", "bad\\x2n"},  // one digit: the n stays
        {"\\x-1z", "\\x-1z"},
        {"\\x 12", "\\x 12"},
        {"end\\x4", "end\\x4"},
        {"end\\x", "end\\x"},
        {"\\\\x41", "\\A"},
    };
    // In the last case the first backslash stays and the second opens the escape.
    for (const auto& c : cases) EXPECT_EQ(decode_udev_escapes(c.text), c.decoded) << c.text;
}

TEST(ParseHidId, TakesVendorAndProductAndLeavesThemAloneOtherwise) {
    uint16_t vendor = 1, product = 2;
    EXPECT_TRUE(parse_hid_id("0003:00001EA7:0000005A", vendor, product));
    EXPECT_EQ(vendor, 0x1EA7);
    EXPECT_EQ(product, 0x005A);
    // 00011EA7 does not fit 16 bits; cut down it would pass for 0x1EA7, so it has to be refused.
    for (const char* bad : {"0003:00001EA7", "0003:00011EA7:0000005A", "junk"}) {
        vendor = 1, product = 2;
        EXPECT_FALSE(parse_hid_id(bad, vendor, product)) << bad;
        EXPECT_EQ(vendor, 1);
        EXPECT_EQ(product, 2);
    }
    EXPECT_FALSE(parse_hid_id(nullptr, vendor, product));
}
