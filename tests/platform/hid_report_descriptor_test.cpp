/*
 * Feeds raw HID report descriptors to parse_report_descriptor and compares its verdict, the
 * numbering flag and the three report lengths. One test runs through a table of sound and damaged
 * descriptors; the other finds the limit for nested pushes. Lengths are in bytes and include the
 * identifier byte.
 */
#include "platform/hid/linux/hid_report_descriptor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvelo;

namespace {

struct Case {
    const char* what;
    std::vector<uint8_t> descriptor;
    bool valid;
    bool numbered;
    // 0 where no report of that kind exists, and in each row whose descriptor is refused.
    uint16_t input, output, feature;
};

// Two rows worked out: the bit fields have 3 + 5 + 1 = 9 bits, which fill 2 bytes, and the
// identifier byte makes 3. With push and pop, 2 fields of 16 bits and then 2 of 8 give 4 + 2
// bytes, so 7 in all.
const Case kCases[] = {
    {"64-byte input and output, unnumbered: 65 each as Windows counts them",
     {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02, 0x91, 0x02,
      0xC0},
     true,
     false,
     65,
     65,
     0},
    {"numbered reports: the longest one plus its identifier byte",
     {0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02,   // report 1: 8 bytes in
      0x85, 0x02, 0x95, 0x20, 0x81, 0x02, 0xB1, 0x02},  // report 2: 32 in, 32 feature
     true,
     true,
     33,
     0,
     33},
    {"bit fields add up and round to whole bytes",
     {0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x05, 0x95, 0x01, 0x81, 0x03, 0x75, 0x01, 0x95,
      0x01, 0x81, 0x02},
     true,
     false,
     3,
     0,
     0},
    {"push and pop restore the report size",
     {0x75, 0x08, 0x95, 0x02, 0xA4, 0x75, 0x10, 0x81, 0x02, 0xB4, 0x81, 0x02},
     true,
     false,
     7,
     0,
     0},
    {"a long item is stepped over",
     {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x01, 0x91, 0x02},
     true,
     false,
     0,
     2,
     0},
    {"empty descriptor: no reports", {}, true, false, 0, 0, 0},
    {"item cut short by the end", {0x75, 0x08, 0x96, 0x40}, false, false, 0, 0, 0},
    {"long item longer than the rest", {0xFE, 0x10, 0x00, 0x01}, false, false, 0, 0, 0},
    {"pop without push", {0xB4}, false, false, 0, 0, 0},
    {"report identifier 0 is reserved", {0x85, 0x00}, false, false, 0, 0, 0},
    {"sizes that would overflow",
     {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02},
     false,
     false,
     0,
     0,
     0},
};

}  // namespace

TEST(HidReportDescriptor, LengthsAndDamage) {
    for (const Case& c : kCases) {
        // Adds the row's description to a failure, which would otherwise not show the case.
        SCOPED_TRACE(c.what);
        HidReportLengths r = parse_report_descriptor(c.descriptor.data(), c.descriptor.size());
        EXPECT_EQ(r.valid, c.valid);
        EXPECT_EQ(r.numbered, c.numbered);
        EXPECT_EQ(r.input, c.input);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.feature, c.feature);
    }
}

TEST(HidReportDescriptor, DeepPushIsRefused) {
    // 17 pushes are one too many and 16 are accepted, even though none is popped again.
    std::vector<uint8_t> pushes(17, 0xA4);
    EXPECT_FALSE(parse_report_descriptor(pushes.data(), pushes.size()).valid);
    pushes.pop_back();
    EXPECT_TRUE(parse_report_descriptor(pushes.data(), pushes.size()).valid);
}
