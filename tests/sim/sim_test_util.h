// Plays the host against the device model directly: frames in, decoded replies out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/device_model.h"

namespace orvelo::sim::test {

using Bytes = std::vector<uint8_t>;

struct Reply {
    uint8_t command = 0;
    Bytes payload;
    bool operator==(const Reply&) const = default;
};

// Finds one device frame in `bytes` (skipping bytes before its start byte) and checks it by the
// device's rule; nullopt when there is none or its check byte is wrong.
inline std::optional<Reply> decode_reply(const Bytes& bytes) {
    size_t i = 0;
    while (i < bytes.size() && bytes[i] != kFrameStart) ++i;
    if (bytes.size() < i + 6) return std::nullopt;
    const size_t len = static_cast<size_t>(bytes[i + 1]) << 8 | bytes[i + 2];
    if (len == 0 || bytes.size() < i + len + 5 || bytes[i + 3 + len] != kFrameEnd) {
        return std::nullopt;
    }
    uint8_t check = 0;
    for (size_t k = i + 1; k < i + 3 + len; ++k) check ^= bytes[k];
    if (check != bytes[i + 4 + len]) return std::nullopt;
    return Reply{bytes[i + 3], Bytes(bytes.begin() + static_cast<ptrdiff_t>(i + 4),
                                     bytes.begin() + static_cast<ptrdiff_t>(i + 3 + len))};
}

// Sends one host frame; returns the raw replies.
inline std::vector<Bytes> exchange_raw(DeviceModel& device, uint8_t command,
                                       std::span<const uint8_t> payload) {
    Bytes frame = EncodeHostFrame(command, payload);
    return device.Feed(frame.data(), frame.size()).replies;
}

// Sends one host frame; returns its decoded reply, nullopt when none came (or it was bad).
inline std::optional<Reply> exchange(DeviceModel& device, uint8_t command,
                                     std::span<const uint8_t> payload = {}) {
    std::vector<Bytes> replies = exchange_raw(device, command, payload);
    if (replies.empty()) return std::nullopt;
    return decode_reply(replies.front());
}

inline Bytes le(uint32_t value, size_t width) {
    Bytes out;
    for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

inline uint32_t sum_of(const Bytes& data) {
    uint32_t sum = 0;
    for (uint8_t b : data) sum += b;
    return sum;
}

inline Bytes pattern(size_t size, uint8_t seed = 1) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 7);
    return data;
}

struct Download {
    bool started = false;
    std::optional<uint8_t> result;  // the end reply's result byte
};

// A well-behaved host: start, 250-byte frames alternating as the replies say, three tries
// per frame, end with the byte sum.
inline Download download(DeviceModel& device, TransferKind kind, const Bytes& data,
                         uint8_t slot = 2, uint32_t address = 0x1000) {
    const bool picture = kind == TransferKind::kPicture;
    Download d;
    Bytes start = picture ? Bytes{slot} : le(static_cast<uint32_t>(data.size()), 4);
    if (picture) {
        Bytes len = le(static_cast<uint32_t>(data.size()), 3);
        start.insert(start.end(), len.begin(), len.end());
    } else {
        Bytes addr = le(address, 4);
        start.insert(start.end(), addr.begin(), addr.end());
    }
    auto reply = exchange(device, picture ? kCmdPicStart : kCmdFwStart, start);
    if (!reply || (picture && (reply->payload.size() < 2 || reply->payload[1] != 0))) return d;
    d.started = true;
    const uint8_t first = picture ? kCmdPicDataA : kCmdFwDataA;
    const uint8_t second = picture ? kCmdPicDataB : kCmdFwDataB;
    bool toggle = false;
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(250, data.size() - pos);
        std::span<const uint8_t> chunk(data.data() + pos, n);
        std::optional<Reply> r;
        for (int tries = 0; tries < 3 && !r; ++tries) {
            r = exchange(device, toggle ? second : first, chunk);
        }
        if (!r) return d;
        if (r->command == first) toggle = true;
        if (r->command == second) toggle = false;
        pos += n;
    } while (pos < data.size());
    auto end = exchange(device, picture ? kCmdPicEnd : kCmdFwEnd, le(sum_of(data), 4));
    const size_t at = picture ? 1 : 0;
    if (end && end->payload.size() > at) d.result = end->payload[at];
    return d;
}

}  // namespace orvelo::sim::test
