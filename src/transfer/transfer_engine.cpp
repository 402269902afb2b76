/*
 * Carries out picture and firmware downloads on a worker loop. Queue leaves a request and sets the
 * event; TransferLoop copies the request and runs the download to its end before it polls the
 * serial port again. A download checks its file, exchanges a start frame, then shares
 * FinishDownload for the data and end frames. One stack buffer serves as both outgoing payload and
 * incoming reply, so whatever is needed from a reply must be read before the next payload is
 * built. Every download finishes through ReportEnd, whichever way it went.
 */
#include "transfer/transfer_engine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/file/file.h"
#include "platform/notify.h"
#include "platform/process_flags.h"
#include "platform/trace.h"

namespace orvelo {

namespace {

constexpr size_t kWorkBufferSize = 1024;

// Reads the whole file; false when it cannot be opened or read, or exceeds `maxSize`.
bool read_file(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& out) {
    WholeFile whole = read_whole_file(path, maxSize);
    if (whole.result != ReadWholeResult::kRead) return false;
    out = std::move(whole.bytes);
    return true;
}

// Least significant byte first: 70000 (0x011170) in three bytes is 70 11 01. Higher bytes are
// dropped, so the caller must bound the value.
void put_le(uint8_t* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

bool firmware_load_address(const std::string& path, uint32_t& address) {
    // Only the file's own name counts: "kernel.linux/fw.img" is an .img file, and a ".lin"
    // or ".img" earlier in "fw.lin.img" is part of the name, not its extension.
    const std::string ext = upper(path_to_utf8(path_from_utf8(path).extension()));
    if (ext == ".LIN") {
        address = kLoadAddressLin;
    } else if (ext == ".IMG") {
        address = kLoadAddressImg;
    } else {
        return false;
    }
    return true;
}

uint32_t transfer_percent(uint32_t done, uint32_t total) {
    // Avoids dividing zero by zero when an empty file is reported.
    if (total == 0) return 100;
    return static_cast<uint32_t>(static_cast<float>(done) / static_cast<float>(total) * 100.0f);
}

TransferEngine::TransferEngine(FrameLink& link, TransferReporter& reporter)
    : m_link(link), m_reporter(reporter) {}

bool TransferEngine::Stopping() const {
    return m_stopRequested.load() || g_exitRequested.load() != 0;
}

void TransferEngine::Queue(uint8_t kind, const std::string& path, uint8_t slot) {
    {
        // There is one request slot, not a list: a request queued before the worker has copied the
        // previous one replaces it. The fields are complete before the event is set, so the woken
        // worker sees kind, path and slot of the same request.
        std::lock_guard lock(m_requestLock);
        m_transferKind = kind;
        m_transferPath = path;
        if (kind == kTransferPicture) m_pictureSlot = slot;
    }
    m_hTransferEvent.Set();
}

std::optional<TransferEnd> TransferEngine::TakeEnd() {
    std::lock_guard lock(m_endLock);
    return std::exchange(m_end, std::nullopt);
}

void TransferEngine::TransferLoop() {
    while (!Stopping()) {
        // The 10 ms limit is what keeps the serial port polled and the stop flags checked while no
        // request comes.
        if (m_hTransferEvent.Wait(std::chrono::milliseconds(10))) {
            uint8_t kind, slot;
            std::string path;
            {
                // Copied so that the lock is not held during the download and the UI thread can
                // queue meanwhile.
                std::lock_guard lock(m_requestLock);
                kind = m_transferKind;
                slot = m_pictureSlot;
                path = m_transferPath;
            }
            if (kind == kTransferFirmware) DownloadFirmware(path);
            if (kind == kTransferPicture) DownloadPicture(path, slot);
        }
        m_link.PollSerial();
    }
}

void TransferEngine::ReportEnd(uint8_t kind, TransferOutcome outcome, uint8_t result) {
    {
        // The outcome must be in place before the report, because the record is handled inside
        // report_progress and TakeEnd is called from there. The lock is dropped first, since
        // TakeEnd takes the same one.
        std::lock_guard lock(m_endLock);
        m_end = TransferEnd{kind, outcome, result};
    }
    m_reporter.report_progress(kind == kTransferFirmware ? CMY_MESSAGE_32 : CMY_MESSAGE_33,
                               kProgressEnded + result);
    // Not taken by the hub (no window handled the record): it must not be mistaken later
    // for the outcome of another download.
    std::lock_guard lock(m_endLock);
    m_end.reset();
}

bool TransferEngine::Exchange(uint8_t command, const uint8_t* payload, uint16_t n, float timeout,
                              uint8_t* buffer) {
    // Must come before the send: a late answer to an earlier frame would otherwise pass for this
    // one's, and clearing after the send could discard the real answer.
    m_link.ForgetPendingReply();
    // A frame that could not leave gets no answer: waiting for one would only cost time.
    if (!m_link.SendFrame(command, payload, n)) return false;
    return m_link.WaitReply(buffer, timeout) == 1;
}

// Sends 250-byte chunks, each only after the previous one was answered. The command echoed in the
// reply picks the next one: an answer to A selects B, and the reverse. A file of 600 bytes goes as
// 250, 250 and 100, reported as 41, 83 and 100 percent.
bool TransferEngine::SendData(const std::vector<uint8_t>& file, uint8_t commandA, uint8_t commandB,
                              uint32_t progressCode, uint8_t* buffer) {
    const auto length = static_cast<uint32_t>(file.size());
    uint32_t position = 0, remaining = length;
    int toggle = 0, tries = 0;
    // The body runs at least once, so an empty file still sends one data frame without payload.
    do {
        if (Stopping()) return false;
        const uint32_t n = std::min(remaining, kDataChunk);
        // Copied anew on every attempt, because the buffer is also where replies are written.
        if (n != 0) std::memcpy(buffer, file.data() + position, n);
        if (Exchange(toggle == 1 ? commandB : commandA, buffer, static_cast<uint16_t>(n),
                     m_timeouts.data, buffer)) {
            tries = 0;
            if (buffer[2] == commandA) toggle = 1;
            if (buffer[2] == commandB) toggle = 0;
            position += n;
            remaining -= n;
        } else if (++tries >= kMaxTries) {
            return false;
        }
        m_reporter.report_progress(progressCode,
                                   kProgressRunning + transfer_percent(position, length));
    } while (remaining != 0);
    return true;
}

// The reply overwrites the sum in the buffer. resultByte indexes the whole reply, where byte 2 is
// the command and the payload starts at byte 3.
std::optional<uint8_t> TransferEngine::SendEnd(const std::vector<uint8_t>& file, uint8_t command,
                                               float timeout, size_t resultByte, uint8_t* buffer) {
    const uint32_t sum = FrameLink::ByteSum(file.data(), static_cast<uint32_t>(file.size()));
    trace("gLocal_Buff1[3] = %x\r\n", sum);
    put_le(buffer, sum, 4);
    if (!Exchange(command, buffer, 4, timeout, buffer)) return std::nullopt;
    return buffer[resultByte];
}

void TransferEngine::DownloadPicture(const std::string& path, uint8_t slot) {
    std::vector<uint8_t> file;
    uint8_t buffer[kWorkBufferSize] = {};
    if (!read_file(path, kMaxPictureSize, file)) {
        // A missing or oversized picture is a failure the user must see, not silence.
        trace("picture file not usable: %s\r\n", path.c_str());
        ReportEnd(kTransferPicture, TransferOutcome::FileUnusable, 1);
        return;
    }
    buffer[0] = slot;
    // The size limit given to read_file guarantees that the length fits these three bytes.
    put_le(buffer + 1, static_cast<uint32_t>(file.size()), 3);
    m_reporter.report_progress(CMY_MESSAGE_33, kProgressStarted);
    const bool answered = Exchange(CMD_PIC_START, buffer, 4, m_timeouts.pictureStart, buffer);
    trace("aaaaa\r\n");
    // buffer[4] is looked at only after an answer; without one the buffer still holds the request.
    if (!answered || buffer[4] != 0) {
        ReportEnd(kTransferPicture, answered ? TransferOutcome::Refused : TransferOutcome::NoReply,
                  1);
        return;
    }
    FinishDownload(kTransferPicture, file, buffer);
}

void TransferEngine::DownloadFirmware(const std::string& path) {
    std::vector<uint8_t> file;
    uint8_t buffer[kWorkBufferSize] = {};
    uint32_t address = 0;
    // The name is checked first, so a file without a load address is never read. The UINT32_MAX
    // limit keeps the size within the four bytes sent below.
    if (!firmware_load_address(path, address) || !read_file(path, UINT32_MAX, file)) {
        trace("firmware file not usable: %s\r\n", path.c_str());
        ReportEnd(kTransferFirmware, TransferOutcome::FileUnusable, 1);
        return;
    }
    put_le(buffer, static_cast<uint32_t>(file.size()), 4);
    put_le(buffer + 4, address, 4);
    // Any reply accepts the start; unlike for a picture, no result byte is examined. Progress is
    // also reported as started only after this answer, where a picture reports it before asking.
    if (!Exchange(CMD_FW_START, buffer, 8, m_timeouts.firmwareStart, buffer)) {
        ReportEnd(kTransferFirmware, TransferOutcome::NoReply, 1);
        return;
    }
    m_reporter.report_progress(CMY_MESSAGE_32, kProgressStarted);
    FinishDownload(kTransferFirmware, file, buffer);
}

void TransferEngine::FinishDownload(uint8_t kind, const std::vector<uint8_t>& file,
                                    uint8_t* buffer) {
    const bool picture = kind == kTransferPicture;
    const uint32_t code = picture ? CMY_MESSAGE_33 : CMY_MESSAGE_32;
    if (!SendData(file, picture ? CMD_PIC_DATA_A : CMD_FW_DATA_A,
                  picture ? CMD_PIC_DATA_B : CMD_FW_DATA_B, code, buffer)) {
        // SendData returns false both for a closing program and for missing answers; asking
        // Stopping() again tells them apart.
        ReportEnd(kind, Stopping() ? TransferOutcome::Stopped : TransferOutcome::NoReply, 1);
        return;
    }
    // The picture end reply carries the result in its second payload byte, the firmware
    // end reply in its first.
    const std::optional<uint8_t> result =
        picture ? SendEnd(file, CMD_PIC_END, m_timeouts.pictureEnd, 4, buffer)
                : SendEnd(file, CMD_FW_END, m_timeouts.firmwareEnd, 3, buffer);
    if (picture) trace("gLocal_Buff1[4]=%d\r\n", result.value_or(1));
    if (!result) {
        ReportEnd(kind, TransferOutcome::NoReply, 1);
        return;
    }
    // The device's own code goes into the progress word: result 5 is reported as 0x30005.
    ReportEnd(kind, *result == 0 ? TransferOutcome::Ok : TransferOutcome::DeviceFailed, *result);
}

}  // namespace orvelo
