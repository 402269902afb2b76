/*
 * Encodes frames for both directions and parses the host's byte stream one byte at a time. Push
 * takes each byte through start, two length bytes, body, end byte and check byte, keeping a
 * running XOR and the body in the parser between calls. Hunt looks for a start byte, both between
 * frames and where an end byte was expected.
 */
#include "sim/sim_frames.h"

namespace orvelo::sim {
namespace {

// With command 0x1F and payload 0x50, LEN is 00 02 and the XOR is 02 ^ 1F ^ 50 = 4D. A device
// frame ends 03 4D, a host frame 03 4E.
std::vector<uint8_t> encode(uint8_t command, std::span<const uint8_t> payload, bool checkEnd) {
    const size_t len = payload.size() + 1;
    std::vector<uint8_t> frame;
    frame.reserve(payload.size() + 6);
    frame.push_back(kFrameStart);
    frame.push_back(static_cast<uint8_t>(len >> 8));
    frame.push_back(static_cast<uint8_t>(len & 0xFF));
    frame.push_back(command);
    frame.insert(frame.end(), payload.begin(), payload.end());
    uint8_t check = 0;
    for (size_t i = 1; i < frame.size(); ++i) check ^= frame[i];
    frame.push_back(kFrameEnd);
    if (checkEnd) check ^= kFrameEnd;
    frame.push_back(check);
    return frame;
}

}  // namespace

std::vector<uint8_t> EncodeDeviceFrame(uint8_t command, std::span<const uint8_t> payload) {
    return encode(command, payload, false);
}

std::vector<uint8_t> EncodeHostFrame(uint8_t command, std::span<const uint8_t> payload) {
    return encode(command, payload, true);
}

HostFrameParser::Step HostFrameParser::Hunt(uint8_t byte) {
    if (byte == kFrameStart) {
        m_check = 0;
        m_state = State::kLenHigh;
    }
    return Step::kNone;
}

HostFrameParser::Step HostFrameParser::Push(uint8_t byte) {
    switch (m_state) {
        case State::kHunt:
            return Hunt(byte);
        case State::kLenHigh:
            m_check ^= byte;
            m_length = static_cast<size_t>(byte) << 8;
            m_state = State::kLenLow;
            return Step::kNone;
        case State::kLenLow:
            m_check ^= byte;
            m_length |= byte;
            m_received = 0;
            // A zero length would leave no command byte and make payload() wrap below zero; a
            // longer one would run past m_body.
            if (m_length == 0 || m_length > kMaxHostFrameLen) {
                m_state = State::kHunt;
                return Step::kRejected;
            }
            m_state = State::kBody;
            return Step::kNone;
        case State::kBody:
            m_check ^= byte;
            m_body[m_received++] = byte;
            // Only the count ends the body, so 0x02 and 0x03 inside it are plain data.
            if (m_received == m_length) m_state = State::kEnd;
            return Step::kNone;
        case State::kEnd:
            if (byte != kFrameEnd) {
                // A start byte here may begin the next frame; anything else is skipped.
                m_state = State::kHunt;
                Hunt(byte);
                return Step::kRejected;
            }
            m_check ^= byte;
            m_state = State::kCheck;
            return Step::kNone;
        case State::kCheck:
            m_state = State::kHunt;
            return byte == m_check ? Step::kFrame : Step::kRejected;
    }
    return Step::kNone;
}

}  // namespace orvelo::sim
