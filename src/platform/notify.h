// The notification record and its synchronous road to the main window: every component
// reports to the hub with a NotifyRecord that is handled on the UI thread while the sender
// waits, in place of SendMessageW(WM_NOTIFY).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvelo {

// Handle of a window that receives records (0 = none), as carried in word 0 of a record.
using WindowHandle = uint32_t;

// The codes a record carries belong to its senders and receivers: each layer defines its own
// (the HID link's, the transfer worker's), and app/record_codes.h lists them all with where
// they go.

// 1024 bytes of 32-bit little-endian words: [0] target window, [1] -1, [2] code, [3] -1,
// [4] code or -1, [5] payload length or progress word, payload from byte 24.
struct NotifyRecord {
    static constexpr size_t kSize = 1024;
    static constexpr size_t kPayloadOffset = 24;
    static constexpr size_t kMaxPayload = kSize - kPayloadOffset;

    std::array<uint8_t, kSize> bytes{};

    uint32_t word(size_t index) const;
    void set_word(size_t index, uint32_t value);
    uint32_t code() const { return word(2); }
    const uint8_t* payload() const { return bytes.data() + kPayloadOffset; }
    // Payload bytes a receiver may read: the declared length, never past the record.
    size_t payload_size() const;
};

// Fills a record as notify_main_window sends it. False (record untouched) when the payload
// does not fit the record's 1000 bytes.
bool make_notify_record(NotifyRecord& rec, WindowHandle target, uint32_t code, const void* payload,
                        size_t length);
// A progress record as report_progress sends it: no payload, the value in word 5.
NotifyRecord make_progress_record(WindowHandle target, uint32_t code, uint32_t value);

class NotifyTarget {
public:
    virtual ~NotifyTarget() = default;
    virtual intptr_t OnNotify(const NotifyRecord& rec) = 0;
};

WindowHandle register_window(NotifyTarget* target);
void unregister_window(WindowHandle handle);

// Delivers the record to the window named in its word 0, on the UI thread, and returns the
// window's result once it has been handled. 0 when there is no such window or the UI thread
// no longer takes records.
intptr_t send_notify(const NotifyRecord& rec);

// Builds and sends a record; a payload over 1000 bytes is refused (-1, nothing sent).
intptr_t notify_main_window(WindowHandle target, uint32_t code, const void* payload,
                            uint16_t length);

}  // namespace orvelo
