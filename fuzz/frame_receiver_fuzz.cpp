// The host's frame receiver fed whatever a device or a serial line might send. The bytes go in
// twice: as one stream, and as the HID input reports that carry them (64 data bytes each, the
// last one padded with zeros), the reply wait looking after every report as the transfer
// worker would. A plain model of the receiver says which bytes complete a frame and what that
// frame is; the receiver must agree byte for byte, and the reply wait must hand over exactly
// the last frame completed, with a length of at most 253, its end byte and its check byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "link/frame_link.h"

namespace {

struct Frame {
    std::vector<uint8_t> bytes;  // LEN high, LEN low, command and payload
};

// The receiver's rules written out once more, as plainly as they can be: completes a frame
// at the check byte that follows its end byte.
class Model {
public:
    std::optional<Frame> push(uint8_t b) {
        switch (m_state) {
            case kHunt:
                if (b == 0x02) m_state = kLenHigh;
                return std::nullopt;
            case kLenHigh:
                m_frame = {b};
                m_state = kLenLow;
                return std::nullopt;
            case kLenLow:
                m_frame.push_back(b);
                m_length = size_t{m_frame[0]} << 8 | b;
                m_state = m_length > 253 ? kHunt : m_length == 0 ? kEnd : kBody;
                return std::nullopt;
            case kBody:
                m_frame.push_back(b);
                if (m_frame.size() == m_length + 2) m_state = kEnd;
                return std::nullopt;
            case kEnd:
                if (b == 0x03) m_state = kCheck;
                return std::nullopt;  // anything else waits for the end byte
            case kCheck: {
                m_state = kHunt;
                uint8_t check = 0;
                for (uint8_t x : m_frame) check ^= x;
                if (b != check) return std::nullopt;
                return Frame{m_frame};
            }
        }
        return std::nullopt;
    }

private:
    enum State { kHunt, kLenHigh, kLenLow, kBody, kEnd, kCheck };
    State m_state = kHunt;
    size_t m_length = 0;
    std::vector<uint8_t> m_frame;
};

// The frame the reply wait hands over must be the one the model completed last.
void expect_reply(orvelo::FrameLink& link, const Frame& frame) {
    std::array<uint8_t, orvelo::kReplyBufferSize> reply{};
    if (link.WaitReply(reply.data(), 1.0f) != 1) std::abort();
    const size_t len = size_t{reply[0]} << 8 | reply[1];
    if (len > orvelo::kMaxReceiveLength || len + 2 != frame.bytes.size()) std::abort();
    if (std::memcmp(reply.data(), frame.bytes.data(), frame.bytes.size()) != 0) std::abort();
    if (link.m_rxReady.load() != 0) std::abort();  // taken
}

void feed_whole(const uint8_t* data, size_t size) {
    orvelo::FrameLink link;
    link.m_hidConnected = 1;  // the reply wait's HID branch; nothing is sent
    Model model;
    for (size_t i = 0; i < size; ++i) {
        const std::optional<Frame> frame = model.push(data[i]);
        if (link.ParseFrameByte(data[i]) != (frame ? 1 : 0)) std::abort();
        if (frame) expect_reply(link, *frame);
    }
}

void feed_reports(const uint8_t* data, size_t size) {
    orvelo::FrameLink link;
    link.m_hidConnected = 1;
    Model model;
    for (size_t at = 0; at < size; at += orvelo::kHidPiece) {
        std::array<uint8_t, orvelo::kHidPiece> report{};
        std::memcpy(report.data(), data + at, std::min(orvelo::kHidPiece, size - at));
        std::optional<Frame> last;
        for (uint8_t b : report) {
            if (std::optional<Frame> frame = model.push(b)) last = std::move(frame);
            link.ParseFrameByte(b);
        }
        if (last) {
            expect_reply(link, *last);
        } else if (link.m_rxReady.load() != 0) {
            std::abort();  // nothing completed in this report and nothing was pending
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    feed_whole(data, size);
    feed_reports(data, size);
    return 0;
}
