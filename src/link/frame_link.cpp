/*
 * Builds command frames and sends them by HID, or by the serial port when HID is not connected,
 * and parses replies byte by byte. Completed replies land in m_rxFrame under m_rxLock. A HID wait
 * sleeps until another thread's parsing completes a frame, whereas a serial wait reads and parses
 * the port itself. A caller that wants the answer to a new request calls ForgetPendingReply before
 * sending, since a reply left over would satisfy the HID wait at once.
 */
#include "link/frame_link.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "link/hid_link.h"
#include "link/mtimer.h"
#include "platform/trace.h"

namespace orvelo {

namespace {
// Lies outside the counted states, which end at LEN + 3, so it cannot be mistaken for a position
// in the body.
constexpr uint16_t kStateEndByte = 0xFFFF;
constexpr int kSerialReadSize = 1024;
}  // namespace

// Needs room for n + 6 bytes at `out`. Command 0x1E with payload 05 01 gives start, 00 03, 1E, 05
// 01, end, check: 8 bytes. The XOR of 00 03 1E 05 01 is 0x19, and the last byte is that XOR
// kFrameEnd.
size_t build_frame(uint8_t command, const uint8_t* payload, uint16_t n, uint8_t* out) {
    // LEN counts the command as well as the payload; n = 65535 would wrap it to 0.
    const uint16_t len = static_cast<uint16_t>(n + 1);
    out[0] = kFrameStart;
    out[1] = static_cast<uint8_t>(len >> 8);
    out[2] = static_cast<uint8_t>(len & 0xFF);
    out[3] = command;
    if (n != 0) std::memcpy(out + 4, payload, n);
    uint8_t check = 0;
    for (size_t i = 1; i < size_t{n} + 4; ++i) check ^= out[i];
    out[n + 4] = kFrameEnd;
    out[n + 5] = static_cast<uint8_t>(check ^ kFrameEnd);
    return size_t{n} + 6;
}

bool FrameLink::SendFrame(uint8_t command, const uint8_t* payload, uint16_t n) {
    if (n > kMaxSendPayload) {
        trace("frame of %u bytes refused\r\n", static_cast<unsigned>(n));
        return false;
    }
    // Held for the whole frame: m_frameBuffer is shared, and the pieces of two senders must not
    // mix.
    std::lock_guard frame(m_frameLock);
    if (m_hidConnected.load() != 0) {
        const size_t size = build_frame(command, payload, n, m_frameBuffer.data());
        // The bytes after the frame in its last report go out as zeros.
        const size_t reports = (size + kHidPiece - 1) / kHidPiece;
        // A frame of kHidPiece + 1 bytes takes two reports, the second ending in kHidPiece - 1
        // zeros; without the fill, bytes of an earlier, longer frame would go out there.
        std::fill(m_frameBuffer.begin() + static_cast<ptrdiff_t>(size),
                  m_frameBuffer.begin() + static_cast<ptrdiff_t>(reports * kHidPiece), 0);
        for (size_t off = 0; off < size; off += kHidPiece) {
            // The rest of a frame whose piece was lost would only confuse the device.
            if (!WriteHidPiece(m_frameBuffer.data() + off)) return false;
        }
        return true;
    }
    if (m_comm.IsOpen()) {
        // A half-received frame would otherwise swallow the start of the reply as its own body.
        ResetFrameParser();
        const size_t size = build_frame(command, payload, n, m_frameBuffer.data());
        return m_comm.Write(m_frameBuffer.data(), static_cast<int>(size)) == 0;
    }
    return false;
}

bool FrameLink::WriteHidPiece(const uint8_t* piece) {
    return hid_link_write(0, static_cast<uint8_t>(kHidPiece), piece) == 1;
}

void FrameLink::ForgetPendingReply() {
    if (m_hidConnected.load() == 0 && m_comm.IsOpen()) {
        uint8_t stale[kSerialReadSize];
        // Empties the serial input first, so that an old reply still waiting there is not parsed
        // as the next one.
        while (m_comm.Read(stale, kSerialReadSize) > 0) {
        }
    }
    std::lock_guard lock(m_rxLock);
    m_rxReady = 0;
}

void FrameLink::PollSerial() {
    if (!m_comm.IsOpen()) return;
    uint8_t bytes[kSerialReadSize];
    const int n = m_comm.Read(bytes, kSerialReadSize);
    for (int i = 0; i < n; ++i) ParseFrameByte(bytes[i]);
}

int FrameLink::ParseFrameByte(uint8_t b) {
    int done;
    {
        std::lock_guard lock(m_rxLock);
        done = ParseLocked(b);
    }
    if (done) m_rxCond.notify_all();
    return done;
}

int FrameLink::ParseFrameBytes(const uint8_t* bytes, size_t n) {
    int frames = 0;
    {
        std::lock_guard lock(m_rxLock);
        for (size_t i = 0; i < n; ++i) frames += ParseLocked(bytes[i]);
    }
    // Once, with the lock released: a waiter woken earlier would find the lock still held for
    // the report's padding. The waiter takes the last frame completed, as it would had it been
    // slower than the parser byte by byte.
    if (frames != 0) m_rxCond.notify_all();
    return frames;
}

// Needs m_rxLock held. States: 0 seeks the start byte, 1 and 2 take LEN, 3 and up take the body,
// then the end marker and the check byte follow. Returns 1 on the byte that completes a frame.
int FrameLink::ParseLocked(uint8_t b) {
    uint16_t& s = m_rxState;
    if (s == 0) {
        if (b == kFrameStart) {
            m_rxCheck = 0;
            s = 1;
        }
    } else if (s == 1) {
        s = 2;
        m_rxCheck ^= b;
        m_rxLength = b;
        m_rxBuffer[0] = b;
    } else if (s == 2) {
        s = 3;
        m_rxCheck ^= b;
        m_rxBuffer[1] = b;
        // High byte first: 00 10 gives 16, and the body then fills m_rxBuffer[2] to [17].
        m_rxLength = static_cast<uint16_t>(m_rxLength * 256 + b);
        // Dropped before any body byte is stored, which keeps the writes below within the length
        // limit.
        if (m_rxLength > kMaxReceiveLength) s = 0;
    } else if (s != kStateEndByte && s - 3 < m_rxLength) {
        m_rxBuffer[s - 1] = b;
        m_rxCheck ^= b;
        ++s;
    } else if (s == kStateEndByte) {
        s = 0;
        if (b == m_rxCheck) {
            // Copied out because the next frame is parsed into m_rxBuffer; an untaken reply is
            // replaced by the newer one.
            m_rxFrame = m_rxBuffer;
            m_rxReady.store(1);
            return 1;
        }
    } else if (b == kFrameEnd) {
        s = kStateEndByte;
    }
    return 0;
}

void FrameLink::ResetFrameParser() {
    std::lock_guard lock(m_rxLock);
    m_rxState = 0;
}

void FrameLink::CopyReplyLocked(uint8_t* destination) const {
    const size_t len = size_t{m_rxFrame[0]} * 256 + m_rxFrame[1];
    // LEN was checked against 253 on receipt; LEN + 3 bytes always fit the destination.
    std::memcpy(destination, m_rxFrame.data(), std::min(len + 3, kReplyBufferSize));
}

int FrameLink::WaitReply(uint8_t* destination, float seconds) {
    return m_hidConnected.load() != 0 ? WaitReplyHid(destination, seconds)
                                      : WaitReplySerial(destination, seconds);
}

int FrameLink::WaitReplyHid(uint8_t* destination, float seconds) {
    MTimer timer(1);
    std::unique_lock lock(m_rxLock);
    for (;;) {
        const double left = seconds - timer.Elapsed();
        if (left <= 0) return 0;
        // Tested before sleeping, so a frame completed before this call is not missed; wait_for
        // gives up m_rxLock while it sleeps, which lets the parser in.
        if (m_rxReady.load() != 0) {
            CopyReplyLocked(destination);
            m_rxReady.store(0);
            return 1;
        }
        // Woken by the parser as soon as a frame completes, instead of polling every 1 ms.
        m_rxCond.wait_for(lock, std::chrono::duration<double>(left));
    }
}

int FrameLink::WaitReplySerial(uint8_t* destination, float seconds) {
    if (!m_comm.IsOpen()) return 0;
    MTimer timer(1);
    uint8_t bytes[kSerialReadSize];
    while (timer.Elapsed() < seconds) {
        const int n = m_comm.Read(bytes, kSerialReadSize);
        if (n == 0) {
            const double left = seconds - timer.Elapsed();
            // The added 1 keeps a remainder below 1 ms from becoming a zero wait. With 0.25 s left
            // this asks for 251 ms, but WaitReadable returns after 5 ms at the latest and the loop
            // tries again.
            m_comm.WaitReadable(static_cast<int>(std::clamp(left * 1000.0, 0.0, 1000.0)) + 1);
            continue;
        }
        for (int i = 0; i < n; ++i) {
            std::lock_guard lock(m_rxLock);
            if (ParseLocked(bytes[i])) {
                CopyReplyLocked(destination);
                return 1;
            }
        }
    }
    return 0;
}

// Adds modulo 2^32: three bytes of 0xFF give 765, and a count of 0 gives 0.
uint32_t FrameLink::ByteSum(const uint8_t* bytes, uint32_t count) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) sum += bytes[i];
    return sum;
}

}  // namespace orvelo
