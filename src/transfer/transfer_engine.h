// The transfer worker: downloads one picture or firmware file at a time in acknowledged
// frames (start, 250-byte data frames alternating as the device says, end with the byte sum)
// and reports progress to the hub. Between requests it polls the serial port.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/frame_link.h"
#include "link/link_timeouts.h"
#include "platform/event.h"

namespace orvelo {

constexpr uint8_t CMD_FW_START = 0xF0;
constexpr uint8_t CMD_FW_DATA_A = 0xF1;
constexpr uint8_t CMD_FW_DATA_B = 0xF2;
constexpr uint8_t CMD_FW_END = 0xF3;
constexpr uint8_t CMD_PIC_START = 0xAA;
constexpr uint8_t CMD_PIC_DATA_A = 0xAB;
constexpr uint8_t CMD_PIC_DATA_B = 0xAC;
constexpr uint8_t CMD_PIC_END = 0xAD;

// The records the worker reports with: a firmware or a picture download's progress.
constexpr uint32_t CMY_MESSAGE_32 = 0x1100020;
constexpr uint32_t CMY_MESSAGE_33 = 0x1100021;
// Progress word carried by the transfer worker's records: stage in bits 16..19, number in 0..7.
constexpr uint32_t kProgressStarted = 0x10000;
constexpr uint32_t kProgressRunning = 0x20000;
constexpr uint32_t kProgressEnded = 0x30000;

constexpr uint8_t kTransferFirmware = 0;
constexpr uint8_t kTransferPicture = 1;
constexpr uint32_t kDataChunk = 250;  // with its framing exactly four HID reports
constexpr int kMaxTries = 3;
// The picture start frame carries the length in three bytes.
constexpr uint64_t kMaxPictureSize = (1u << 24) - 1;
constexpr uint32_t kLoadAddressLin = 0x1000;
constexpr uint32_t kLoadAddressImg = 0xF00000;

// Load address by the extension of the file's own name (the last path component), in any
// letter case: ".lin" gives 0x1000, ".img" 0xF00000; false for any other name.
bool firmware_load_address(const std::string& path, uint32_t& address);
// Percent of `done` in `total`, single precision, truncated; an empty file is complete.
uint32_t transfer_percent(uint32_t done, uint32_t total);

// How a download ended, beside the design's progress word (which carries only the result
// byte): the device's own verdict, or why the host gave up.
enum class TransferOutcome : uint8_t {
    Ok,            // the device answered the end frame with result 0
    DeviceFailed,  // the device answered the end frame with another result
    Refused,       // the device refused the picture start frame
    NoReply,       // a start, data or end frame went unanswered (or could not be sent)
    FileUnusable,  // the file could not be read, is too large, or has no load address
    Stopped,       // the program was closing
};

struct TransferEnd {
    uint8_t kind = 0;  // kTransferFirmware or kTransferPicture
    TransferOutcome outcome = TransferOutcome::NoReply;
    uint8_t result = 1;  // the progress word's result byte: 0 success, else failure
    bool ok() const { return outcome == TransferOutcome::Ok; }
};

// Where the worker's progress goes: a record to the main window, handled before it returns.
class TransferReporter {
public:
    virtual ~TransferReporter() = default;
    // Code CMY_MESSAGE_32 (firmware) or CMY_MESSAGE_33 (picture), value the progress word.
    virtual void report_progress(uint32_t code, uint32_t value) = 0;
};

class TransferEngine {
public:
    TransferEngine(FrameLink& link, TransferReporter& reporter);
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    void SetTimeouts(const LinkTimeouts& timeouts) { m_timeouts = timeouts; }

    // The request: written by the UI thread, then one m_hTransferEvent.Set() per request.
    // Writers hold m_requestLock; the worker copies the three fields under it when it wakes.
    uint8_t m_transferKind = 0;
    uint8_t m_pictureSlot = 0;
    std::string m_transferPath;
    std::mutex m_requestLock;
    AutoResetEvent m_hTransferEvent;

    // Writes the request and wakes the worker.
    void Queue(uint8_t kind, const std::string& path, uint8_t slot);
    // The worker's body: serves requests until the program exits or RequestStop.
    void TransferLoop();
    void DownloadFirmware(const std::string& path);
    void DownloadPicture(const std::string& path, uint8_t slot);
    // Ends TransferLoop; a download in progress stops at its next frame boundary.
    void RequestStop() { m_stopRequested = true; }

    // How the download whose end record is being handled ended; taken once. Empty for an end
    // record the worker did not send.
    std::optional<TransferEnd> TakeEnd();

private:
    bool Stopping() const;
    // Sends a frame whose reply will be awaited and waits for it; false when the frame could
    // not be sent or no reply came in time.
    bool Exchange(uint8_t command, const uint8_t* payload, uint16_t n, float timeout,
                  uint8_t* buffer);
    // Data frames until the file is acknowledged; false when a frame went unanswered three
    // times or the program is closing.
    bool SendData(const std::vector<uint8_t>& file, uint8_t commandA, uint8_t commandB,
                  uint32_t progressCode, uint8_t* buffer);
    // The end frame with the file's byte sum; the device's result byte, or nothing without a
    // reply.
    std::optional<uint8_t> SendEnd(const std::vector<uint8_t>& file, uint8_t command, float timeout,
                                   size_t resultByte, uint8_t* buffer);
    // Data frames and end frame of an accepted download, then its end report.
    void FinishDownload(uint8_t kind, const std::vector<uint8_t>& file, uint8_t* buffer);
    // Reports the end stage, with the outcome kept for the hub to take.
    void ReportEnd(uint8_t kind, TransferOutcome outcome, uint8_t result);

    FrameLink& m_link;
    TransferReporter& m_reporter;
    LinkTimeouts m_timeouts;
    std::atomic<bool> m_stopRequested{false};
    std::mutex m_endLock;
    std::optional<TransferEnd> m_end;
};

}  // namespace orvelo
