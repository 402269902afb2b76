// Frames as the device sees them: it reassembles what the host sends and encodes its replies.
// The two directions use different check rules: a host frame's check byte covers the end byte
// 0x03, a device frame's does not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvelo::sim {

constexpr uint8_t kFrameStart = 0x02;
constexpr uint8_t kFrameEnd = 0x03;
// The host builds frames in a 4096-byte buffer: LEN counts the command and at most 4090 bytes.
constexpr size_t kMaxHostFrameLen = 4091;

// 02, LEN hi, LEN lo, command, payload, 03, check = XOR of LEN, command and payload.
std::vector<uint8_t> EncodeDeviceFrame(uint8_t command, std::span<const uint8_t> payload);
// As the host sends it: the check byte also covers the end byte.
std::vector<uint8_t> EncodeHostFrame(uint8_t command, std::span<const uint8_t> payload);

// Reassembles host frames from a byte stream. Bytes outside a frame (noise, the zero padding
// of a HID report) are skipped; a frame with a bad length, end byte or check byte is rejected
// and the parser hunts for the next start byte.
class HostFrameParser {
public:
    enum class Step { kNone, kFrame, kRejected };

    Step Push(uint8_t byte);
    // Valid after Push returned kFrame, until the next Push.
    uint8_t command() const { return m_body[0]; }
    std::span<const uint8_t> payload() const { return {m_body.data() + 1, m_length - 1u}; }

private:
    enum class State { kHunt, kLenHigh, kLenLow, kBody, kEnd, kCheck };

    Step Hunt(uint8_t byte);

    State m_state = State::kHunt;
    size_t m_length = 0;
    size_t m_received = 0;
    uint8_t m_check = 0;
    std::array<uint8_t, kMaxHostFrameLen> m_body{};
};

}  // namespace orvelo::sim
