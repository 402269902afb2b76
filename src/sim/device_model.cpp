/*
 * Plays the device's end of the link: host bytes go into Feed and encoded replies come out. The
 * parser cuts the bytes into frames, and HandleFrame passes each to a handler that updates the
 * state and may queue a reply. A transfer is a start frame, data frames under two commands, and an
 * end frame that checks length and sum before the bytes are stored. Fault settings alter the
 * replies or end the connection. One mutex guards settings, state, session and log; screen changes
 * are collected under it and run after its release.
 */
#include "sim/device_model.h"

#include <algorithm>

namespace orvelo::sim {
namespace {

// Bytes a real line picks up between frames; none of them starts a frame.
constexpr uint8_t kNoise[] = {0x00, 0xFF, 0x55, 0x03, 0xAB, 0x13};

// Lowest byte first: 0x34 0x12 reads as 0x1234. The callers check the payload size beforehand, as
// nothing here does; width may be at most 4.
uint32_t read_le(std::span<const uint8_t> bytes, size_t offset, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

// Wraps modulo 2^32, the width of the sum in the end frame.
uint32_t byte_sum(const std::vector<uint8_t>& bytes) {
    uint32_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    return sum;
}

uint8_t first_data_command(TransferKind kind) {
    return kind == TransferKind::kPicture ? kCmdPicDataA : kCmdFwDataA;
}

uint8_t second_data_command(TransferKind kind) {
    return kind == TransferKind::kPicture ? kCmdPicDataB : kCmdFwDataB;
}

// The command the host will use for its next new frame, worked out the way the host does it
// from the reply it gets: a first-command reply moves it to the second and back; any other
// reply leaves it where it was.
uint8_t next_expected(TransferKind kind, uint8_t received, uint8_t reply) {
    if (reply == first_data_command(kind)) return second_data_command(kind);
    if (reply == second_data_command(kind)) return first_data_command(kind);
    return received;
}

}  // namespace

// Asked once for each reply the window could hit. With skip 2 and count 3 the first two replies
// pass, the next three are hit, and the window is then spent.
bool DeviceModel::Window::Take() {
    if (count == 0) return false;
    if (skip > 0) {
        --skip;
        return false;
    }
    --count;
    return true;
}

void DeviceModel::DropReplies(uint32_t count, uint32_t after) {
    std::lock_guard lock(m_mutex);
    // Replaces a window still running; `after` counts replies from this moment on.
    m_drop = {after, count};
}

void DeviceModel::CorruptReplies(uint32_t count, uint32_t after) {
    std::lock_guard lock(m_mutex);
    m_corrupt = {after, count};
}

void DeviceModel::SetNoise(bool on) {
    std::lock_guard lock(m_mutex);
    m_noise = on;
}

void DeviceModel::SetDataReply(DataReply mode) {
    std::lock_guard lock(m_mutex);
    m_dataReply = mode;
}

void DeviceModel::SetRefuseStart(bool on) {
    std::lock_guard lock(m_mutex);
    m_refuseStart = on;
}

// Overrides only the result that is reported. OnEnd still verifies the transfer, and nullopt lets
// the verified result through.
void DeviceModel::SetEndResult(std::optional<uint8_t> result) {
    std::lock_guard lock(m_mutex);
    m_endResult = result;
}

void DeviceModel::UnplugAfterDataFrames(std::optional<uint32_t> frames) {
    std::lock_guard lock(m_mutex);
    m_unplugAfter = frames;
}

void DeviceModel::SetAnswerOneShots(bool on) {
    std::lock_guard lock(m_mutex);
    m_answerOneShots = on;
}

// Restores the fault settings alone: counters, log, stored data and a transfer under way are kept,
// and a vanished device stays vanished.
void DeviceModel::ResetFaults() {
    std::lock_guard lock(m_mutex);
    m_drop = {};
    m_corrupt = {};
    m_noise = false;
    m_dataReply = DataReply::kEcho;
    m_refuseStart = false;
    m_endResult.reset();
    m_unplugAfter.reset();
    m_answerOneShots = false;
}

DeviceState DeviceModel::State() const {
    std::lock_guard lock(m_mutex);
    DeviceState state = m_state;
    // The live transfer record is kept in the session, so it is copied into the snapshot here.
    state.transfer = m_session.record;
    return state;
}

std::vector<HostFrame> DeviceModel::ReceivedFrames() const {
    std::lock_guard lock(m_mutex);
    // In a full log m_logNext is the place of the oldest frame, so the part from there on goes
    // first and the newer frames stored before it follow.
    std::vector<HostFrame> frames(m_log.begin() + static_cast<ptrdiff_t>(m_logNext), m_log.end());
    frames.insert(frames.end(), m_log.begin(), m_log.begin() + static_cast<ptrdiff_t>(m_logNext));
    return frames;
}

DeviceModel::Output DeviceModel::Feed(const uint8_t* data, size_t size) {
    Output out;
    std::unique_lock lock(m_mutex);
    // Once the device has vanished, the rest of this buffer and later ones are dropped unparsed.
    for (size_t i = 0; i < size && !m_state.vanished; ++i) {
        switch (m_parser.Push(data[i])) {
            case HostFrameParser::Step::kFrame:
                HandleFrame(m_parser.command(), m_parser.payload(), out);
                break;
            case HostFrameParser::Step::kRejected:
                ++m_state.framesRejected;
                break;
            case HostFrameParser::Step::kNone:
                break;
        }
    }
    // The screen changes before the end frame is answered, as on the device, but outside the
    // lock: drawing a GIF's first frame must not hold up State() callers.
    std::vector<std::function<void()>> changes = std::move(m_screenChanges);
    m_screenChanges.clear();
    lock.unlock();
    for (const auto& change : changes) change();
    return out;
}

void DeviceModel::LogFrame(uint8_t command, std::span<const uint8_t> payload) {
    HostFrame frame{command, {payload.begin(), payload.end()}};
    // Grows up to kFrameLogLimit and then becomes a ring: each new frame overwrites the oldest,
    // and m_logNext moves on, back to 0 after the last place.
    if (m_log.size() < kFrameLogLimit) {
        m_log.push_back(std::move(frame));
    } else {
        m_log[m_logNext] = std::move(frame);
        m_logNext = (m_logNext + 1) % kFrameLogLimit;
    }
}

void DeviceModel::HandleFrame(uint8_t command, std::span<const uint8_t> payload, Output& out) {
    ++m_state.framesReceived;
    LogFrame(command, payload);
    // The transfer handlers see to their own replies and return from inside the switch; only other
    // commands reach the one-shot code below.
    switch (command) {
        case kCmdPicStart:
            return OnPictureStart(payload, out);
        case kCmdPicDataA:
        case kCmdPicDataB:
            return OnData(TransferKind::kPicture, command, payload, out);
        case kCmdPicEnd:
            return OnEnd(TransferKind::kPicture, payload, out);
        case kCmdFwStart:
            return OnFirmwareStart(payload, out);
        case kCmdFwDataA:
        case kCmdFwDataB:
            return OnData(TransferKind::kFirmware, command, payload, out);
        case kCmdFwEnd:
            return OnEnd(TransferKind::kFirmware, payload, out);
        default:
            break;
    }
    // False stands for an unknown command as well as a known one with a wrong length or a wrong
    // format value. Such a frame is counted and logged but gets no reply.
    if (!HandleOneShot(command, payload)) {
        ++m_state.framesIgnored;
        return;
    }
    if (m_answerOneShots) {
        const uint8_t ok[] = {0x00};
        Reply(command, ok, out);
    }
}

bool DeviceModel::HandleOneShot(uint8_t command, std::span<const uint8_t> p) {
    switch (command) {
        case kCmdDisplayMode:
            if (p.size() != 1) return false;
            m_state.displayMode = p[0];
            // Any mode byte is recorded, but only these two values change the screen.
            if (p[0] == kDisplayTime || p[0] == kDisplayPictures)
                m_screenChanges.push_back(
                    [this, time = p[0] == kDisplayTime] { m_screen.ShowTime(time); });
            return true;
        case kCmdIconMask:
            if (p.size() != 2) return false;
            m_state.iconMask = static_cast<uint16_t>(read_le(p, 0, 2));
            return true;
        case kCmdClock:
            if (p.size() != 6) return false;
            m_state.clock = DeviceClock{2023 + p[0], p[1], p[2], p[3], p[4], p[5]};
            // The clock is copied and the moment taken now, because the change runs after the lock
            // is released. Passing the moment of receipt keeps that delay out of the time shown.
            m_screenChanges.push_back(
                [this, clock = *m_state.clock, at = std::chrono::steady_clock::now()] {
                    m_screen.SetClock(clock, at);
                });
            return true;
        case kCmdBattery:
            if (p.size() != 1) return false;
            m_state.battery = p[0];
            return true;
        case kCmdFormat:
            if (p.size() != 1 || p[0] != kFormatMagic) return false;
            ++m_state.formatCount;
            // Only pictures are erased; stored firmware and a transfer under way stay as they are.
            m_state.pictures.clear();
            m_screenChanges.push_back([this] { m_screen.Blank(); });
            return true;
        default:
            return false;
    }
}

void DeviceModel::OnPictureStart(std::span<const uint8_t> payload, Output& out) {
    const uint8_t slot = payload.empty() ? 0 : payload[0];
    // Any start frame ends the transfer before it, even when the new one is refused. The record
    // still keeps kind and slot, so State() shows the attempt.
    m_session = {};
    m_session.record.kind = TransferKind::kPicture;
    m_session.record.slot = slot;
    const bool valid = payload.size() == 4 && (slot == 1 || slot == 2);
    // Three length bytes follow the slot, so a picture can announce at most 0xFFFFFF bytes.
    if (valid) m_session.record.announcedLength = read_le(payload, 1, 3);
    const bool accept = valid && !m_refuseStart;
    m_session.record.active = accept;
    m_session.expected = kCmdPicDataA;
    const uint8_t reply[] = {slot, accept ? kStartAccepted : kStartRefused};
    Reply(kCmdPicStart, reply, out);
}

void DeviceModel::OnFirmwareStart(std::span<const uint8_t> payload, Output& out) {
    m_session = {};
    m_session.record.kind = TransferKind::kFirmware;
    if (m_refuseStart) return;  // the host does not read this reply, so silence is the refusal
    if (payload.size() == 8) {
        m_session.record.announcedLength = read_le(payload, 0, 4);
        m_session.record.loadAddress = read_le(payload, 4, 4);
        // Four length bytes could announce almost 4 GiB, hence the limit; exactly
        // kMaxFirmwareBytes is still accepted.
        m_session.record.active = m_session.record.announcedLength <= kMaxFirmwareBytes;
    }
    m_session.expected = kCmdFwDataA;
    const uint8_t reply[] = {m_session.record.active ? kStartAccepted : kStartRefused};
    Reply(kCmdFwStart, reply, out);
}

void DeviceModel::OnData(TransferKind kind, uint8_t command, std::span<const uint8_t> payload,
                         Output& out) {
    // A setting of 0 unplugs at the next data frame, unanswered. With 2, the second frame is still
    // handled and its reply queued before the count-down below reaches 0. Repeated and stray
    // frames count too.
    if (m_unplugAfter && *m_unplugAfter == 0) return Vanish(out);
    const uint8_t replyCommand =
        m_dataReply == DataReply::kFirstCommand ? first_data_command(kind) : command;
    if (!m_session.record.active || m_session.record.kind != kind) {
        ++m_state.strayFrames;
    } else {
        TakeData(command, replyCommand, payload);
    }
    // Stray and repeated frames are acknowledged like new ones; the difference shows only in the
    // counters.
    const uint8_t ok[] = {0x00};
    Reply(replyCommand, ok, out);
    if (m_unplugAfter && --*m_unplugAfter == 0) Vanish(out);
}

void DeviceModel::TakeData(uint8_t command, uint8_t replyCommand,
                           std::span<const uint8_t> payload) {
    TransferRecord& rec = m_session.record;
    if (command != m_session.expected) {
        // The host sends a frame again only when our reply did not reach it.
        ++rec.resends;
        // A repeat is compared in length and content with the last frame taken, and is never added
        // to the data. Before any frame has been taken there is nothing to match, so it counts as
        // a mismatch.
        const bool same = rec.dataFrames > 0 &&
                          std::equal(payload.begin(), payload.end(), m_session.lastChunk.begin(),
                                     m_session.lastChunk.end());
        if (!same) ++rec.resendMismatches;
        return;
    }
    // Cannot wrap below zero, as take never lets bytes outgrow announcedLength. With 10 announced
    // and 8 held, a frame of 4 adds 2 and sets overrun, without which Verify would find the length
    // correct.
    const size_t room = rec.announcedLength - m_session.bytes.size();
    const size_t take = std::min(room, payload.size());
    if (take < payload.size()) rec.overrun = true;
    m_session.bytes.insert(m_session.bytes.end(), payload.begin(),
                           payload.begin() + static_cast<ptrdiff_t>(take));
    // Kept whole, including what did not fit, because a repeat is compared with what the host
    // sent.
    m_session.lastChunk.assign(payload.begin(), payload.end());
    rec.bytesReceived = static_cast<uint32_t>(m_session.bytes.size());
    ++rec.dataFrames;
    // Follows the command in the reply, not the one received. Under DataReply::kFirstCommand every
    // reply carries the first command, so after the first frame the second command stays expected.
    m_session.expected = next_expected(rec.kind, command, replyCommand);
}

// The first failing check decides: a transfer that is both short and wrong in its sum reports
// kResultBadLength.
uint8_t DeviceModel::Verify(TransferKind kind, std::span<const uint8_t> payload) const {
    const TransferRecord& rec = m_session.record;
    if (!rec.active || rec.kind != kind) return kResultNoTransfer;
    if (rec.overrun || m_session.bytes.size() != rec.announcedLength) return kResultBadLength;
    if (payload.size() != 4 || read_le(payload, 0, 4) != byte_sum(m_session.bytes)) {
        return kResultBadSum;
    }
    return kResultOk;
}

void DeviceModel::OnEnd(TransferKind kind, std::span<const uint8_t> payload, Output& out) {
    const uint8_t verified = Verify(kind, payload);
    const uint8_t result = m_endResult.value_or(verified);
    if (verified == kResultNoTransfer) {
        ++m_state.strayFrames;
    } else {
        // Both must be good: a forced success on a bad transfer is reported but stores nothing,
        // and a forced failure leaves a good one unstored.
        if (verified == kResultOk && result == kResultOk) Store();
        // The transfer is over whatever the result, so a further end frame verifies as
        // kResultNoTransfer until a new start is accepted.
        m_session.record.active = false;
        m_session.record.result = result;
    }
    if (kind == TransferKind::kPicture) {
        const uint8_t slot = verified == kResultNoTransfer ? 0 : m_session.record.slot;
        const uint8_t reply[] = {slot, result};
        Reply(kCmdPicEnd, reply, out);
    } else {
        const uint8_t reply[] = {result};
        Reply(kCmdFwEnd, reply, out);
    }
}

void DeviceModel::Store() {
    if (m_session.record.kind == TransferKind::kPicture) {
        auto& stored = m_state.pictures[m_session.record.slot];
        stored = std::move(m_session.bytes);
        // The screen gets a copy of its own, since it draws after the lock is released, when
        // m_state.pictures may already have changed.
        m_screenChanges.push_back([this, picture = std::make_shared<const std::vector<uint8_t>>(
                                             stored)] { m_screen.Show(picture); });
    } else {
        m_state.firmware = StoredFirmware{std::move(m_session.bytes), m_session.record.loadAddress};
    }
    // The record's bytesReceived still tells the size after the bytes have moved out.
    m_session.bytes.clear();
}

void DeviceModel::Reply(uint8_t command, std::span<const uint8_t> payload, Output& out) {
    // Asked before the corrupt window, so a dropped reply uses up none of that window's skip or
    // count.
    if (m_drop.Take()) {
        ++m_state.repliesDropped;
        return;
    }
    std::vector<uint8_t> frame = EncodeDeviceFrame(command, payload);
    if (m_corrupt.Take()) {
        // XOR with a non-zero value always changes the byte. It is done before the noise goes on,
        // so the damage lands in the frame itself.
        frame.back() ^= 0x5A;
        ++m_state.repliesCorrupted;
    }
    if (m_noise) {
        frame.insert(frame.begin(), std::begin(kNoise), std::end(kNoise));
        frame.insert(frame.end(), std::begin(kNoise), std::end(kNoise));
    }
    ++m_state.repliesSent;
    out.replies.push_back(std::move(frame));
}

// Replies queued earlier in the same Feed call stay in out beside the unplug flag; the vanished
// flag stops Feed before its next byte.
void DeviceModel::Vanish(Output& out) {
    m_state.vanished = true;
    m_unplugAfter.reset();
    out.unplug = true;
}

}  // namespace orvelo::sim
