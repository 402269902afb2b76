#include "transfer/transfer_engine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/notify.h"
#include "platform/process_flags.h"
#include "platform/trace.h"

namespace orvelo {

namespace {

constexpr float kStartTimeoutPicture = 4.0f;
constexpr float kEndTimeoutPicture = 4.0f;
constexpr float kStartTimeoutFirmware = 1.0f;
constexpr float kEndTimeoutFirmware = 1.0f;
constexpr float kDataTimeout = 2.0f;
constexpr size_t kWorkBufferSize = 1024;
constexpr uint32_t kFailed = kProgressEnded + 1;

// Reads the whole file; false when it cannot be opened or read, or exceeds `maxSize`.
bool read_file(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > maxSize) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size)) || size == 0;
}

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
    const std::string ext = upper(std::filesystem::path(path).extension().string());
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
    if (total == 0) return 100;
    return static_cast<uint32_t>(static_cast<float>(done) / static_cast<float>(total) * 100.0f);
}

bool TransferEngine::Stopping() const {
    return m_stopRequested.load() || g_exitRequested.load() != 0;
}

void TransferEngine::TransferLoop() {
    while (!Stopping()) {
        if (m_hTransferEvent.Wait(std::chrono::milliseconds(10))) {
            uint8_t kind, slot;
            std::string path;
            {
                std::lock_guard lock(m_requestLock);
                kind = m_transferKind;
                slot = m_pictureSlot;
                path = m_transferPath;
            }
            m_busy = true;
            if (kind == kTransferFirmware) DownloadFirmware(path);
            if (kind == kTransferPicture) DownloadPicture(path, slot);
            m_busy = false;
        }
        PollSerial();
    }
}

void TransferEngine::PollSerial() {
    if (!m_comm.IsOpen()) return;
    uint8_t bytes[kWorkBufferSize];
    const int n = m_comm.Read(bytes, static_cast<int>(kWorkBufferSize));
    for (int i = 0; i < n; ++i) ParseFrameByte(bytes[i]);
}

void TransferEngine::SendAwaited(uint8_t command, const uint8_t* payload, uint16_t n) {
    if (m_hidConnected.load() == 0 && m_comm.IsOpen()) {
        // A late answer to an earlier frame may still wait in the port's buffer.
        uint8_t stale[kWorkBufferSize];
        while (m_comm.Read(stale, static_cast<int>(kWorkBufferSize)) > 0) {
        }
    }
    {
        std::lock_guard lock(m_rxLock);
        m_rxReady = 0;
    }
    SendFrame(command, payload, n);
}

bool TransferEngine::SendData(const std::vector<uint8_t>& file, uint8_t commandA, uint8_t commandB,
                              uint32_t progressCode, uint8_t* buffer) {
    const auto length = static_cast<uint32_t>(file.size());
    uint32_t position = 0, remaining = length;
    int toggle = 0, tries = 0;
    do {
        if (Stopping()) return false;
        const uint32_t n = std::min(remaining, kDataChunk);
        if (n != 0) std::memcpy(buffer, file.data() + position, n);
        SendAwaited(toggle == 1 ? commandB : commandA, buffer, static_cast<uint16_t>(n));
        if (WaitReply(buffer, kDataTimeout)) {
            tries = 0;
            if (buffer[2] == commandA) toggle = 1;
            if (buffer[2] == commandB) toggle = 0;
            position += n;
            remaining -= n;
        } else if (++tries >= kMaxTries) {
            return false;
        }
        report_progress(progressCode, kProgressRunning + transfer_percent(position, length));
    } while (remaining != 0);
    return true;
}

uint32_t TransferEngine::SendEnd(const std::vector<uint8_t>& file, uint8_t command, float timeout,
                                 size_t resultByte, uint8_t* buffer) {
    const uint32_t sum = ByteSum(file.data(), static_cast<uint32_t>(file.size()));
    trace("gLocal_Buff1[3] = %x\r\n", sum);
    put_le(buffer, sum, 4);
    SendAwaited(command, buffer, 4);
    return WaitReply(buffer, timeout) ? buffer[resultByte] : 1;
}

void TransferEngine::DownloadPicture(const std::string& path, uint8_t slot) {
    std::vector<uint8_t> file;
    uint8_t buffer[kWorkBufferSize] = {};
    if (!read_file(path, kMaxPictureSize, file)) {
        // A missing or oversized picture is a failure the user must see, not silence.
        trace("picture file not usable: %s\r\n", path.c_str());
        report_progress(CMY_MESSAGE_33, kFailed);
        return;
    }
    buffer[0] = slot;
    put_le(buffer + 1, static_cast<uint32_t>(file.size()), 3);
    report_progress(CMY_MESSAGE_33, kProgressStarted);
    SendAwaited(CMD_PIC_START, buffer, 4);
    trace("aaaaa\r\n");
    if (!WaitReply(buffer, kStartTimeoutPicture) || buffer[4] != 0) {
        report_progress(CMY_MESSAGE_33, kFailed);
        return;
    }
    uint32_t result = 1;
    if (SendData(file, CMD_PIC_DATA_A, CMD_PIC_DATA_B, CMY_MESSAGE_33, buffer)) {
        // The picture end reply carries the result in its second payload byte.
        result = SendEnd(file, CMD_PIC_END, kEndTimeoutPicture, 4, buffer);
        trace("gLocal_Buff1[4]=%d\r\n", result);
    }
    report_progress(CMY_MESSAGE_33, kProgressEnded + result);
}

void TransferEngine::DownloadFirmware(const std::string& path) {
    std::vector<uint8_t> file;
    uint8_t buffer[kWorkBufferSize] = {};
    uint32_t address = 0;
    if (!firmware_load_address(path, address) || !read_file(path, UINT32_MAX, file)) {
        trace("firmware file not usable: %s\r\n", path.c_str());
        report_progress(CMY_MESSAGE_32, kFailed);
        return;
    }
    put_le(buffer, static_cast<uint32_t>(file.size()), 4);
    put_le(buffer + 4, address, 4);
    SendAwaited(CMD_FW_START, buffer, 8);
    if (!WaitReply(buffer, kStartTimeoutFirmware)) {
        report_progress(CMY_MESSAGE_32, kFailed);
        return;
    }
    report_progress(CMY_MESSAGE_32, kProgressStarted);
    uint32_t result = 1;
    if (SendData(file, CMD_FW_DATA_A, CMD_FW_DATA_B, CMY_MESSAGE_32, buffer)) {
        result = SendEnd(file, CMD_FW_END, kEndTimeoutFirmware, 3, buffer);
    }
    report_progress(CMY_MESSAGE_32, kProgressEnded + result);
}

}  // namespace orvelo
