/*
 * Checks the frame encoders for both directions against fixed bytes, then feeds the host frame
 * parser one byte at a time and counts what it finds and refuses. A frame is 0x02, a big-endian
 * length that counts command and payload, the command, the payload, 0x03 and an XOR check byte.
 * The host's check takes in the end byte and the device's leaves it out, so the same body gets
 * different check bytes in each direction.
 */
#include "sim/sim_frames.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvelo::sim;
using Bytes = std::vector<uint8_t>;

TEST(SimFrames, EncodersFollowEachDirectionsCheckRule) {
    const Bytes fwStart = {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00};
    EXPECT_EQ(EncodeHostFrame(0xF0, fwStart), (Bytes{0x02, 0x00, 0x09, 0xF0, 0x00, 0x10, 0x00, 0x00,
                                                     0x00, 0x00, 0xF0, 0x00, 0x03, 0x1A}));
    // 0x02 ^ 0x1C ^ 0x01 is 0x1F, and the end byte 0x03 makes it 0x1C.
    EXPECT_EQ(EncodeHostFrame(0x1C, Bytes{0x01}),
              (Bytes{0x02, 0x00, 0x02, 0x1C, 0x01, 0x03, 0x1C}));
    EXPECT_EQ(EncodeDeviceFrame(0xF1, Bytes{0x00}),
              (Bytes{0x02, 0x00, 0x02, 0xF1, 0x00, 0x03, 0xF3}));
    // With no payload the length is 1, for the command alone.
    EXPECT_EQ(EncodeDeviceFrame(0x42, {}), (Bytes{0x02, 0x00, 0x01, 0x42, 0x03, 0x43}));
}

namespace {

struct ParseCase {
    const char* name;
    Bytes stream;
    int frames;    // complete frames found
    int rejected;  // frames refused
};

}  // namespace

TEST(HostFrameParser, FindsFramesAndRejectsBadOnes) {
    const Bytes good = {0x02, 0x00, 0x02, 0x1C, 0x01, 0x03, 0x1C};
    auto with = [&](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Where a good frame follows a bad one, it must still be found: the parser recovers by itself.
    // A byte refused as an end byte can itself be the next start byte.
    const ParseCase cases[] = {
        {"plain", good, 1, 0},
        {"noise and HID padding around it", with({{0x55, 0x03, 0x00}, good, Bytes(57, 0)}), 1, 0},
        {"two in a row", with({good, good}), 2, 0},
        {"device check rule (end byte left out)", {0x02, 0x00, 0x02, 0x1C, 0x01, 0x03, 0x1F}, 0, 1},
        {"wrong end byte", {0x02, 0x00, 0x02, 0x1C, 0x01, 0x04, 0x1B}, 0, 1},
        {"wrong end byte that starts the next frame", with({{0x02, 0x00, 0x02, 0x1C, 0x01}, good}),
         1, 1},
        {"LEN 0", with({{0x02, 0x00, 0x00}, good}), 1, 1},
        {"LEN over the host's buffer", with({{0x02, 0x0F, 0xFD}, good}), 1, 1},
        {"start byte inside the body is data", {0x02, 0x00, 0x02, 0x1C, 0x02, 0x03, 0x1F}, 1, 0},
    };
    for (const ParseCase& c : cases) {
        HostFrameParser parser;
        int frames = 0, rejected = 0;
        for (uint8_t b : c.stream) {
            auto step = parser.Push(b);
            frames += step == HostFrameParser::Step::kFrame;
            rejected += step == HostFrameParser::Step::kRejected;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(rejected, c.rejected) << c.name;
    }
}

TEST(HostFrameParser, TakesTheLongestHostFrame) {
    // 4090 payload bytes make a length of 4091 and a frame of 4096 bytes in all.
    const Bytes payload(4090, 0xA5);
    const Bytes frame = EncodeHostFrame(0xAB, payload);
    HostFrameParser parser;
    HostFrameParser::Step last{};
    // Only the step of the final byte is kept, so the frame must be complete exactly on its check
    // byte.
    for (uint8_t b : frame) last = parser.Push(b);
    ASSERT_EQ(last, HostFrameParser::Step::kFrame);
    EXPECT_EQ(parser.command(), 0xAB);
    EXPECT_EQ(Bytes(parser.payload().begin(), parser.payload().end()), payload);
}
