// The frame protocol: every exchange with the device, over HID or the serial port, is a frame
// 02 LENhi LENlo CMD payload 03 CHECK. Sending, receiving and waiting for a reply live here;
// the hub owns one, shared by the UI thread (one-shot commands, HID input) and the transfer
// worker.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "link/comm_port.h"

namespace orvelo {

constexpr uint8_t kFrameStart = 0x02;
constexpr uint8_t kFrameEnd = 0x03;
constexpr size_t kFrameBufferSize = 4096;
constexpr size_t kMaxSendPayload = kFrameBufferSize - 6;
constexpr uint16_t kMaxReceiveLength = 253;  // LEN of an accepted frame: command + 252 bytes
constexpr size_t kHidPiece = 64;
constexpr size_t kReplyBufferSize = 256;  // what a WaitReply destination must hold

// Writes the frame into `out` (n + 6 bytes) with the check byte of frames this program sends:
// XOR of the LEN bytes, command, payload and end byte. Returns the frame length.
size_t build_frame(uint8_t command, const uint8_t* payload, uint16_t n, uint8_t* out);

class FrameLink {
public:
    FrameLink() = default;
    virtual ~FrameLink() = default;
    FrameLink(const FrameLink&) = delete;
    FrameLink& operator=(const FrameLink&) = delete;

    // Sends one frame over HID while connected, else over an open serial port, else nowhere.
    // True when the whole frame left; false when there was no link, the payload was too long
    // or a report or the serial write failed.
    bool SendFrame(uint8_t command, const uint8_t* payload, uint16_t n);
    // One step of the receiver; 1 when this byte completes a valid frame.
    int ParseFrameByte(uint8_t b);
    // The steps of a run of bytes (a HID report's) under one hold of the receive lock, instead
    // of one per byte; a waiter is woken once at the end. Returns the frames completed.
    int ParseFrameBytes(const uint8_t* bytes, size_t n);
    // Waits up to `seconds` for a reply and copies LEN + 3 bytes of it to `destination`
    // (at least kReplyBufferSize bytes): [0..1] LEN, [2] command, [3..] payload. 1 or 0.
    int WaitReply(uint8_t* destination, float seconds);
    void ResetFrameParser();
    static uint32_t ByteSum(const uint8_t* bytes, uint32_t count);

    // Before a frame whose reply will be awaited: a reply left over from before (a late
    // answer in the serial buffer, or a completed frame nobody took) cannot be taken for
    // the answer to the next one.
    void ForgetPendingReply();
    // The idle worker's look at the serial port: whatever has arrived goes to the receiver.
    void PollSerial();

    CCommPort m_comm;
    std::atomic<uint32_t> m_hidConnected{0};
    std::atomic<uint32_t> m_rxReady{0};

protected:
    // One 64-byte piece of a frame to the first HID device listed; true when written.
    virtual bool WriteHidPiece(const uint8_t* piece);

private:
    int ParseLocked(uint8_t b);
    void CopyReplyLocked(uint8_t* destination) const;
    int WaitReplyHid(uint8_t* destination, float seconds);
    int WaitReplySerial(uint8_t* destination, float seconds);

    uint8_t m_rxCheck = 0;
    uint16_t m_rxState = 0;
    uint16_t m_rxLength = 0;
    std::array<uint8_t, kReplyBufferSize + 4> m_rxBuffer{};
    // The last frame completed, as m_rxBuffer held it at its check byte: a HID report can
    // carry the start of the next frame behind it, and that must not change the reply that
    // is waiting to be taken.
    std::array<uint8_t, kReplyBufferSize + 4> m_rxFrame{};

    std::mutex m_frameLock;  // one frame's bytes go out back to back
    std::mutex m_rxLock;     // the receiver state, m_rxBuffer and m_rxReady
    std::condition_variable m_rxCond;
    std::array<uint8_t, kFrameBufferSize> m_frameBuffer{};
};

}  // namespace orvelo
