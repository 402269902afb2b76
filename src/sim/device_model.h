// The device's side of the frame protocol, without a link: bytes from the host go in, reply
// bytes come out. It keeps what a real device keeps (pictures, firmware, clock, display mode,
// icon mask, battery state) and has switches that make it misbehave in the ways a link or a
// device can. Every member is thread-safe: a transport feeds it on its own thread while tests
// flip switches and read the state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/device_clock.h"
#include "sim/device_screen.h"
#include "sim/sim_frames.h"

namespace orvelo::sim {

// Commands the device understands. The simulator writes these numbers itself and does not share
// the host's command table on purpose: it stands on the far side of the wire as an independent
// check of it, so a wrong number on the host shows up as a device that does not understand
// rather than as both ends agreeing on the same mistake.
enum Command : uint8_t {
    kCmdDisplayMode = 0x1C,  // 1 byte: kDisplayTime or kDisplayPictures
    kCmdIconMask = 0x1D,     // 2 bytes, low byte first
    kCmdClock = 0x1E,        // year - 2023, month, day, hour, minute, second
    kCmdBattery = 0x1F,      // 1 byte
    kCmdFormat = 0xA0,       // the byte kFormatMagic
    kCmdPicStart = 0xAA,     // slot, length (3 bytes)
    kCmdPicDataA = 0xAB,
    kCmdPicDataB = 0xAC,
    kCmdPicEnd = 0xAD,   // byte sum (4 bytes)
    kCmdFwStart = 0xF0,  // length (4 bytes), load address (4 bytes)
    kCmdFwDataA = 0xF1,
    kCmdFwDataB = 0xF2,
    kCmdFwEnd = 0xF3,  // byte sum (4 bytes)
};

// What the display toggle chooses; the device keeps other values but its screen does not change.
constexpr uint8_t kDisplayTime = 0;
constexpr uint8_t kDisplayPictures = 1;
// The format command's only payload: any other byte formats nothing.
constexpr uint8_t kFormatMagic = 0xFC;

// Second payload byte of the picture start reply (the first is the slot).
constexpr uint8_t kStartAccepted = 0;
constexpr uint8_t kStartRefused = 1;
// Result byte of the end replies.
constexpr uint8_t kResultOk = 0;
constexpr uint8_t kResultBadSum = 1;
constexpr uint8_t kResultBadLength = 2;            // fewer or more bytes than the start announced
constexpr uint8_t kResultNoTransfer = 3;           // no accepted start frame before the end frame
constexpr uint32_t kMaxFirmwareBytes = 16u << 20;  // a larger firmware start is refused

// How data frames are answered.
enum class DataReply {
    kEcho,          // with the frame's own command: the host alternates A, B, A, ...
    kFirstCommand,  // always 0xAB (picture) or 0xF1 (firmware), whatever came
};

struct StoredFirmware {
    std::vector<uint8_t> bytes;
    uint32_t loadAddress = 0;
};

// One received host frame, for tests that check what went over the link.
struct HostFrame {
    uint8_t command = 0;
    std::vector<uint8_t> payload;
};

enum class TransferKind { kNone, kPicture, kFirmware };

// The download in progress, or the last one.
struct TransferRecord {
    TransferKind kind = TransferKind::kNone;
    bool active = false;  // between an accepted start and its end frame
    uint8_t slot = 0;     // pictures
    uint32_t announcedLength = 0;
    uint32_t loadAddress = 0;  // firmware
    uint32_t bytesReceived = 0;
    uint32_t dataFrames = 0;        // new data frames taken
    uint32_t resends = 0;           // repeated data frames, answered again but not stored
    uint32_t resendMismatches = 0;  // repeats whose bytes differ from the frame they repeat
    bool overrun = false;           // more data came than the start announced
    std::optional<uint8_t> result;  // the result byte sent for the end frame
};

struct DeviceState {
    std::map<uint8_t, std::vector<uint8_t>> pictures;  // by slot (1, 2), only verified ones
    std::optional<StoredFirmware> firmware;            // the last verified firmware
    std::optional<DeviceClock> clock;  // as last set; the screen's clock runs on from it
    std::optional<uint8_t> displayMode;
    std::optional<uint16_t> iconMask;
    std::optional<uint8_t> battery;
    uint32_t formatCount = 0;
    TransferRecord transfer;

    uint32_t framesReceived = 0;  // valid host frames
    uint32_t framesRejected = 0;  // bad length, end byte or check byte
    uint32_t framesIgnored = 0;   // unknown command, wrong payload size
    uint32_t strayFrames = 0;     // data or end frames outside their download
    uint32_t repliesSent = 0;     // including corrupted ones
    uint32_t repliesDropped = 0;
    uint32_t repliesCorrupted = 0;
    bool vanished = false;  // the unplug switch fired
};

class DeviceModel {
public:
    DeviceModel() = default;
    virtual ~DeviceModel() = default;
    DeviceModel(const DeviceModel&) = delete;
    DeviceModel& operator=(const DeviceModel&) = delete;

    // --- Fault switches. Counts start at the call; each call replaces the previous setting.

    // Lets `after` replies through, then swallows the next `count` (a lost reply).
    void DropReplies(uint32_t count, uint32_t after = 0);
    // Same counting; those replies go out with a wrong check byte.
    void CorruptReplies(uint32_t count, uint32_t after = 0);
    // Surrounds every reply with bytes the host must skip (never a start byte 0x02).
    void SetNoise(bool on);
    // Which command answers a data frame (kFirstCommand: a device that never alternates).
    // A repeated frame is recognised by its command: the device works out from its own reply
    // which command the host's next new frame must carry. With kFirstCommand the host's new
    // frames and its repeats carry the same command, so after a lost reply the repeat is
    // stored as new data, as on a device that answers this way.
    void SetDataReply(DataReply mode);
    // Picture starts are answered "refused"; firmware starts get no reply at all.
    void SetRefuseStart(bool on);
    // End frames are answered with this result byte whatever arrived; data is stored only when
    // it is 0 and the download verified. nullopt: the honest result.
    void SetEndResult(std::optional<uint8_t> result);
    // Answers `frames` more data frames, then vanishes: the transport unplugs and every later
    // byte is ignored. 0: vanishes at the next data frame without answering it.
    void UnplugAfterDataFrames(std::optional<uint32_t> frames);
    // Answers one-shot commands (1C, 1D, 1E, 1F, A0) with their own command and payload 00;
    // by default they get no reply.
    void SetAnswerOneShots(bool on);
    // All switches off.
    void ResetFaults();

    // --- Inspection.

    DeviceState State() const;
    // The valid host frames received, oldest first; only the last kFrameLogLimit are kept.
    std::vector<HostFrame> ReceivedFrames() const;
    static constexpr size_t kFrameLogLimit = 4096;

    // --- The device's screen, as the device shows it: its clock while the display toggle says
    // time, else the last picture stored (white before any, black after a format). At power-on
    // it shows the pictures side.

    PictureCanvas Screen() const { return m_screen.Current(); }
    // Called on the device's own threads with every new look of its screen (a picture stored,
    // the toggle, a format, each frame of a GIF and each second of the clock; those two move
    // only while a listener is set). Once it returns, the old listener is not called again;
    // never call it from a listener.
    void SetScreenListener(DeviceScreen::Listener listener) {
        m_screen.SetListener(std::move(listener));
    }

    // --- Transport side.

    struct Output {
        std::vector<std::vector<uint8_t>> replies;  // in order; each starts a new report
        bool unplug = false;                        // the device vanished after these replies
    };
    // Takes bytes as they arrive from the host and returns what the device sends back.
    Output Feed(const uint8_t* data, size_t size);

private:
    struct Window {  // "let `skip` through, then take `count`"
        uint32_t skip = 0, count = 0;
        bool Take();
    };
    struct Session {
        TransferRecord record;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> lastChunk;
        uint8_t expected = 0;  // command of the next new data frame
    };

    void HandleFrame(uint8_t command, std::span<const uint8_t> payload, Output& out);
    bool HandleOneShot(uint8_t command, std::span<const uint8_t> payload);
    void OnPictureStart(std::span<const uint8_t> payload, Output& out);
    void OnFirmwareStart(std::span<const uint8_t> payload, Output& out);
    void OnData(TransferKind kind, uint8_t command, std::span<const uint8_t> payload, Output& out);
    void TakeData(uint8_t command, uint8_t replyCommand, std::span<const uint8_t> payload);
    void OnEnd(TransferKind kind, std::span<const uint8_t> payload, Output& out);
    uint8_t Verify(TransferKind kind, std::span<const uint8_t> payload) const;
    void Store();
    void Reply(uint8_t command, std::span<const uint8_t> payload, Output& out);
    void Vanish(Output& out);
    void LogFrame(uint8_t command, std::span<const uint8_t> payload);

    mutable std::mutex m_mutex;
    HostFrameParser m_parser;
    DeviceState m_state;
    Session m_session;
    std::vector<HostFrame> m_log;
    size_t m_logNext = 0;  // ring position once the log is full

    Window m_drop, m_corrupt;
    bool m_noise = false;
    DataReply m_dataReply = DataReply::kEcho;
    bool m_refuseStart = false;
    std::optional<uint8_t> m_endResult;
    std::optional<uint32_t> m_unplugAfter;
    bool m_answerOneShots = false;

    // What the bytes just fed do to the screen, in the order they arrived; run outside the lock.
    std::vector<std::function<void()>> m_screenChanges;
    DeviceScreen m_screen;
};

}  // namespace orvelo::sim
