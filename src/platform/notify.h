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

// The records and where they go. Every one is handled by CorveloHub::OnNotify on the UI thread;
// the second line of each entry is the hub's handler and its effect.
//
// code                sent by                              payload
// CMY_MESSAGE_0       firmware dialog "open"               port index
//                     OnOpenPort: opens the listed serial port; pane 0 says how it went
// CMY_MESSAGE_1       firmware dialog "close"              one unused byte
//                     CloseSerialPort: pane 0 "port is close"
// CMY_MESSAGE_2       firmware dialog "send", CLI          the file's path in UTF-16
//                     OnQueueFirmware: queues the download; without a link, OnRequestDropped
// CMY_MESSAGE_16      picture page "send file", CLI        slot: 1 power-on, 2 picture loop
//                     OnQueuePicture: queues "jpg.bin" of the current folder
// CMY_MESSAGE_32, 33  transfer worker (firmware, picture)  none; progress word in word 5
//                     OnProgress: pane 2 and the bar; at the end OnTransferEnded
// CMY_MESSAGE_100     test page icon buttons, CLI          icon mask, 2 bytes little-endian
//                     command 29
// CMY_MESSAGE_101     test page battery buttons, CLI       battery state byte
//                     command 31
// CMY_MESSAGE_102     picture page "reset", test page, CLI none
//                     command 160: the device formats its picture storage
// CMY_MESSAGE_103     picture page "sync time", CLI        none
//                     command 30 with the local time
// CMY_MESSAGE_105     picture page "picture or time"       none
//                     command 28, the display toggle flipped
// HID_NOTIFY_CONNECT  HID link's monitor thread            devices taken, key slots
//                     OnHidConnect: pane 0 and the link state
// HID_NOTIFY_DATA     HID link's reader threads            slot, 0, 0, 0, 64 report bytes
//                     OnHidData: the 64 bytes into the frame receiver (link/hid_link.h has
//                     the layout's constants)
//
// After commands 28-31 and 160, HubView::OnCommandSent says whether their frame left.
constexpr uint32_t CMY_MESSAGE_0 = 0x1100000;
constexpr uint32_t CMY_MESSAGE_1 = 0x1100001;
constexpr uint32_t CMY_MESSAGE_2 = 0x1100002;
constexpr uint32_t CMY_MESSAGE_16 = 0x1100010;
constexpr uint32_t CMY_MESSAGE_32 = 0x1100020;
constexpr uint32_t CMY_MESSAGE_33 = 0x1100021;
constexpr uint32_t CMY_MESSAGE_100 = 0x1100064;
constexpr uint32_t CMY_MESSAGE_101 = 0x1100065;
constexpr uint32_t CMY_MESSAGE_102 = 0x1100066;
constexpr uint32_t CMY_MESSAGE_103 = 0x1100067;
constexpr uint32_t CMY_MESSAGE_105 = 0x1100069;
constexpr uint32_t HID_NOTIFY_CONNECT = 0x100000E;
constexpr uint32_t HID_NOTIFY_DATA = 0x100000F;

// Progress word carried by the transfer worker's records: stage in bits 16..19, number in 0..7.
constexpr uint32_t kProgressStarted = 0x10000;
constexpr uint32_t kProgressRunning = 0x20000;
constexpr uint32_t kProgressEnded = 0x30000;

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
