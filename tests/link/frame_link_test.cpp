/*
 * Checks how frames are built, parsed, sent and waited for over a HID or a serial link. A frame is
 * 0x02, a two-byte LEN (high byte first) counting command and payload, the command, the payload,
 * 0x03 and an XOR check byte. Frames sent include the end byte in that XOR; replies leave it out.
 * In the HID tests the test feeds received bytes to the parser and WaitReply hands over the
 * completed reply, whereas on the serial link WaitReply reads the port itself. Setting
 * m_hidConnected selects the HID branch without a device.
 */
#include "link/frame_link.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#if ORVELO_HAS_PTY
#include "support/pty_pair.h"
#endif

using namespace orvelo;
using Bytes = std::vector<uint8_t>;
#if ORVELO_HAS_PTY
using orvelo::test::PtyPair;
#endif

namespace {

Bytes frame_of(uint8_t command, const Bytes& payload) {
    // Six bytes surround the payload: start, two for LEN, command, end and check. The buffer is
    // then cut to the length build_frame returns.
    Bytes out(payload.size() + 6);
    out.resize(
        build_frame(command, payload.data(), static_cast<uint16_t>(payload.size()), out.data()));
    return out;
}

// Keeps the HID pieces instead of handing them to a device.
struct CapturingLink : FrameLink {
    // One entry for each attempt, refused ones included, so a test can count how often the link
    // tried.
    std::vector<Bytes> pieces;
    bool accept = true;  // false: every piece fails as on an unplugged device
    bool WriteHidPiece(const uint8_t* piece) override {
        pieces.emplace_back(piece, piece + 64);
        return accept;
    }
};

// Feeds bytes and returns the positions at which a frame completed.
std::vector<size_t> feed(FrameLink& link, const Bytes& bytes) {
    // The parser's state lives in the link, so a frame may be spread over several calls; positions
    // count from the start of each call.
    std::vector<size_t> done;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (link.ParseFrameByte(bytes[i])) done.push_back(i);
    return done;
}

}  // namespace

// The check byte is the XOR of everything between the start byte and itself. First case: 0x00 ^
// 0x02 ^ 0x1C ^ 0x01 ^ 0x03 = 0x1C. An empty payload still has LEN 1, for the command.
TEST(BuildFrame, WorkedExamples) {
    struct Case {
        uint8_t command;
        Bytes payload, frame;
    } cases[] = {
        {0x1C, {0x01}, {0x02, 0x00, 0x02, 0x1C, 0x01, 0x03, 0x1C}},
        {0xF0,
         {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00},
         {0x02, 0x00, 0x09, 0xF0, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x03, 0x1A}},
        {0x55, {}, {0x02, 0x00, 0x01, 0x55, 0x03, 0x57}},
    };
    for (const auto& c : cases) EXPECT_EQ(frame_of(c.command, c.payload), c.frame);
}

// The reply's check stops before the end byte: 0x00 ^ 0x02 ^ 0xF1 ^ 0x00 = 0xF3. The frame
// completes on that check byte, at position 6.
TEST(ParseFrameByte, AcceptsAReplyWithTheDeviceCheckRule) {
    FrameLink link;
    EXPECT_EQ(feed(link, {0x02, 0x00, 0x02, 0xF1, 0x00, 0x03, 0xF3}), std::vector<size_t>{6});
    EXPECT_EQ(link.m_rxReady.load(), 1u);
}

// Each bad beginning is followed at once by a good frame, which must complete on its last byte and
// be the only one that does. An oversized LEN has to be dropped as soon as it is read; otherwise
// the good frame would be swallowed as body bytes.
TEST(ParseFrameByte, DropsBadFramesWithoutDisturbingTheNext) {
    const Bytes good = {0x02, 0x00, 0x02, 0xF1, 0x00, 0x03, 0xF3};
    struct Case {
        const char* what;
        Bytes before;
    } cases[] = {
        {"noise before the start byte", {0x55, 0x03, 0xFF, 0x00}},
        {"our own check rule (end byte included)", {0x02, 0x00, 0x02, 0xF1, 0x00, 0x03, 0xF0}},
        {"LEN 254", {0x02, 0x00, 0xFE}},
        {"LEN 0x0100", {0x02, 0x01, 0x00}},
        {"bad check byte", {0x02, 0x00, 0x02, 0xF1, 0x00, 0x03, 0x00}},
    };
    for (const auto& c : cases) {
        FrameLink link;
        Bytes stream = c.before;
        stream.insert(stream.end(), good.begin(), good.end());
        EXPECT_EQ(feed(link, stream), std::vector<size_t>{stream.size() - 1}) << c.what;
    }
}

TEST(ParseFrameByte, BodyBytesAreDataAndStrayBytesBeforeTheEndAreIgnored) {
    FrameLink link;
    // 0x02 inside the body is data; 0x77 0x02 after the body wait for the end byte.
    Bytes stream = {0x02, 0x00, 0x03, 0xAB, 0x02, 0x00, 0x77, 0x02, 0x03};
    // The two stray bytes stay out of the check: 0x03 ^ 0xAB ^ 0x02 = 0xAA.
    stream.push_back(0x00 ^ 0x03 ^ 0xAB ^ 0x02 ^ 0x00);
    EXPECT_EQ(feed(link, stream), std::vector<size_t>{stream.size() - 1});
    // Zero padding after a frame inside a HID report is ignored.
    EXPECT_TRUE(feed(link, Bytes(54, 0x00)).empty());
}

// Runs the same reports through the bulk parser and the single-byte parser and compares what
// WaitReply then hands over. In the noise case 0x02 0x00 0xFE is a start with a refused LEN, so
// the parser must be looking for a start byte again when the real frame begins.
TEST(ParseFrameBytes, CompletesWhatByteByByteParsingCompletes) {
    const Bytes reply = {0x02, 0x00, 0x03, 0xAA, 0x01, 0x00, 0x03, 0xA8};
    const Bytes other = {0x02, 0x00, 0x02, 0xAB, 0x00, 0x03, 0xA9};
    struct Case {
        const char* what;
        std::vector<Bytes> reports;  // fed one call each
        int frames;
        uint8_t command;  // of the reply handed over
    } cases[] = {
        {"one frame", {reply}, 1, 0xAA},
        {"noise, then a frame",
         {{0x55, 0x03, 0x02, 0x00, 0xFE, 0x03, 0x02, 0x00, 0x03, 0xAA, 0x01, 0x00, 0x03, 0xA8}},
         1,
         0xAA},
        {"a frame split over two reports",
         {{reply.begin(), reply.begin() + 3}, {reply.begin() + 3, reply.end()}},
         1,
         0xAA},
        {"two frames in one report: the second is the last completed",
         {[&] {
             // Both frames complete before anyone waits, so the later one replaces the earlier as
             // the pending reply.
             Bytes both = reply;
             both.insert(both.end(), other.begin(), other.end());
             return both;
         }()},
         2,
         0xAB},
        {"a frame, then the start of the next in the same report",
         {{0x02, 0x00, 0x03, 0xAA, 0x01, 0x00, 0x03, 0xA8, 0x02, 0x00, 0x05, 0xAC}},
         1,
         0xAA},
        {"a bad check byte", {{0x02, 0x00, 0x02, 0xF1, 0x00, 0x03, 0x00}}, 0, 0},
    };
    for (const Case& c : cases) {
        FrameLink bulk, single;
        // Without a link WaitReply would return 0 at once, even with a reply pending.
        bulk.m_hidConnected = single.m_hidConnected = 1;
        int frames = 0;
        for (const Bytes& report : c.reports) {
            frames += bulk.ParseFrameBytes(report.data(), report.size());
            feed(single, report);
        }
        EXPECT_EQ(frames, c.frames) << c.what;
        // Both buffers start zeroed, so a case without a frame reads command 0 and the full
        // comparison has defined bytes.
        uint8_t fromBulk[kReplyBufferSize] = {}, fromSingle[kReplyBufferSize] = {};
        EXPECT_EQ(bulk.WaitReply(fromBulk, 0.01f), c.frames != 0 ? 1 : 0) << c.what;
        single.WaitReply(fromSingle, 0.01f);
        // The reply is handed over without its start byte: LEN takes indexes 0 and 1, the command
        // index 2.
        EXPECT_EQ(fromBulk[2], c.command) << c.what;
        EXPECT_EQ(Bytes(fromBulk, fromBulk + kReplyBufferSize),
                  Bytes(fromSingle, fromSingle + kReplyBufferSize))
            << c.what;
    }
}

TEST(WaitReply, HidBranchTakesAPendingReplyAtOnceAndClearsIt) {
    FrameLink link;
    link.m_hidConnected = 1;
    feed(link, {0x02, 0x00, 0x03, 0xAA, 0x01, 0x00, 0x03, 0xA8});
    uint8_t dest[kReplyBufferSize] = {};
    EXPECT_EQ(link.WaitReply(dest, 0.5f), 1);
    EXPECT_EQ(Bytes(dest, dest + 5), (Bytes{0x00, 0x03, 0xAA, 0x01, 0x00}));
    // Taking the reply clears the flag, so the second wait runs out instead of delivering the same
    // reply twice.
    EXPECT_EQ(link.m_rxReady.load(), 0u);
    EXPECT_EQ(link.WaitReply(dest, 0.05f), 0);
}

TEST(WaitReply, HidBranchHandsOverTheCompletedFrameWhateverFollowsItInTheReport) {
    // One report: a complete reply, then the start of the next frame (its LEN bytes and its
    // command) before the padding. The pending reply must stay the frame that completed.
    Bytes report = {0x02, 0x00, 0x03, 0xAA, 0x01, 0x00, 0x03, 0xA8, 0x02, 0x00, 0x05, 0xAC};
    report.resize(64, 0x00);
    FrameLink link;
    link.m_hidConnected = 1;
    // The second frame never completes: LEN 5 takes 0xAC and four zeros as its body, and the
    // remaining zeros are skipped while the parser waits for 0x03.
    EXPECT_EQ(feed(link, report), std::vector<size_t>{7});
    uint8_t dest[kReplyBufferSize] = {};
    ASSERT_EQ(link.WaitReply(dest, 0.5f), 1);
    EXPECT_EQ(Bytes(dest, dest + 5), (Bytes{0x00, 0x03, 0xAA, 0x01, 0x00}));
}

TEST(WaitReply, HidBranchWakesWhenAnotherThreadCompletesTheFrame) {
    FrameLink link;
    link.m_hidConnected = 1;
    std::thread ui([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        feed(link, {0x02, 0x00, 0x02, 0xAB, 0x00, 0x03, 0xA9});
    });
    uint8_t dest[kReplyBufferSize] = {};
    // The limit is far above the 20 ms delay, so a slow machine still passes. A failure here must
    // not leave the test early: destroying a thread that has not been joined ends the program.
    EXPECT_EQ(link.WaitReply(dest, 4.0f), 1);
    EXPECT_EQ(dest[2], 0xAB);
    ui.join();
}

TEST(SendFrame, HidFramesGoOutIn64BytePiecesPaddedWithZeros) {
    // A frame is n + 6 bytes, rounded up to whole pieces of 64: 4090 gives 4096 bytes, exactly 64
    // pieces. 58 just fills one piece, and 59 spills a single byte into a second.
    struct Case {
        uint16_t n;
        size_t reports;
    } cases[] = {{4090, 64}, {250, 4}, {59, 2}, {58, 1}, {0, 1}};
    // One link, longest frame first: a short frame's padding must not be what a longer one
    // left in the frame buffer.
    CapturingLink link;
    link.m_hidConnected = 1;
    for (const auto& c : cases) {
        link.pieces.clear();
        Bytes payload(c.n, 0xA5);
        EXPECT_TRUE(link.SendFrame(0xAB, payload.data(), c.n));
        // Must stop the test on a mismatch, since the comparisons below rely on the joined pieces
        // being at least as long as the frame.
        ASSERT_EQ(link.pieces.size(), c.reports) << "payload " << c.n;
        Bytes wire;
        for (const auto& p : link.pieces) wire.insert(wire.end(), p.begin(), p.end());
        const Bytes frame = frame_of(0xAB, payload);
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), wire.begin()));
        EXPECT_TRUE(
            std::all_of(wire.begin() + frame.size(), wire.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST(SendFrame, AFailedPieceFailsTheFrameAndTheRestStaysHome) {
    CapturingLink link;
    link.m_hidConnected = 1;
    link.accept = false;
    const Bytes payload(250, 0x11);
    EXPECT_FALSE(link.SendFrame(0xAB, payload.data(), 250));
    // The 256-byte frame would need four pieces; sending ends at the first refusal.
    EXPECT_EQ(link.pieces.size(), 1u);
    EXPECT_FALSE(link.SendFrame(0xAB, payload.data(), kMaxSendPayload + 1));  // too long
}

TEST(SendFrame, WithNoLinkNothingGoesOutAndTheWaitEndsAtOnce) {
    CapturingLink link;
    EXPECT_FALSE(link.SendFrame(0x1C, nullptr, 0));
    EXPECT_TRUE(link.pieces.empty());
    uint8_t dest[kReplyBufferSize];
    EXPECT_EQ(link.WaitReply(dest, 10.0f), 0);  // would hang the test if it waited
}

#if ORVELO_HAS_PTY
// Covers the serial branch, where nothing here feeds the parser.
TEST(SerialLink, FrameGoesOnTheWireAndTheReplyIsCopiedOut) {
    PtyPair pty;
    FrameLink link;
    ASSERT_EQ(link.m_comm.Open(pty.path(), 115200), 1);
    const uint8_t payload[4] = {0x02, 0x10, 0x27, 0x00};
    EXPECT_TRUE(link.SendFrame(0xAA, payload, 4));
    // The frame goes out at its bare length, 4 + 6 = 10 bytes, with no padding to 64.
    EXPECT_EQ(pty.Receive(10), frame_of(0xAA, {0x02, 0x10, 0x27, 0x00}));
    // Noise, then the reply, then bytes of the same read that follow it.
    pty.Send({0xFF, 0x02, 0x00, 0x03, 0xAA, 0x02, 0x00, 0x03, 0xAB, 0x02, 0x00});
    uint8_t dest[kReplyBufferSize] = {};
    // WaitReply has to skip the 0xFF, stop at the check byte 0xAB and not let the trailing 0x02
    // 0x00 disturb the copy.
    ASSERT_EQ(link.WaitReply(dest, 2.0f), 1);
    EXPECT_EQ(Bytes(dest, dest + 5), (Bytes{0x00, 0x03, 0xAA, 0x02, 0x00}));
}
#endif  // ORVELO_HAS_PTY

#if ORVELO_HAS_PTY
TEST(SerialLink, WaitTimesOutWithoutAReplyAndEndsOnAVanishedPort) {
    PtyPair pty;
    FrameLink link;
    ASSERT_EQ(link.m_comm.Open(pty.path(), 115200), 1);
    uint8_t dest[kReplyBufferSize];
    EXPECT_EQ(link.WaitReply(dest, 0.05f), 0);
    pty.CloseMaster();
    // A vanished port gives the same 0 as a timeout, so a caller can't tell them apart by this
    // result.
    EXPECT_EQ(link.WaitReply(dest, 0.05f), 0);
    EXPECT_FALSE(link.SendFrame(0x1C, nullptr, 0));  // errors, no crash
}
#endif  // ORVELO_HAS_PTY

// The sum is 32 bits wide, not cut to a byte: 0xFF + 0x01 + 0x80 = 0x180. A null pointer is fine
// with length 0.
TEST(ByteSum, WrapsModulo2To32) {
    EXPECT_EQ(FrameLink::ByteSum(nullptr, 0), 0u);
    const uint8_t b[3] = {0xFF, 0x01, 0x80};
    EXPECT_EQ(FrameLink::ByteSum(b, 3), 0x180u);
    Bytes big(16843010, 0xFF);  // 0xFF * 16843010 = 2^32 + 0xFE
    EXPECT_EQ(FrameLink::ByteSum(big.data(), static_cast<uint32_t>(big.size())), 0xFEu);
}
