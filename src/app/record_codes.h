// The notification records' codes, and where each goes. The pages, the dialog and the CLI
// send the codes defined here; the HID link and the transfer worker send their own, defined in
// their layers (link/hid_link.h, transfer/transfer_engine.h), and listed here with the rest.
#pragma once

#include <cstdint>

#include "link/hid_link.h"
#include "transfer/transfer_engine.h"

namespace orvelo {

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
constexpr uint32_t CMY_MESSAGE_100 = 0x1100064;
constexpr uint32_t CMY_MESSAGE_101 = 0x1100065;
constexpr uint32_t CMY_MESSAGE_102 = 0x1100066;
constexpr uint32_t CMY_MESSAGE_103 = 0x1100067;
constexpr uint32_t CMY_MESSAGE_105 = 0x1100069;

}  // namespace orvelo
