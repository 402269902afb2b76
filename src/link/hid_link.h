// The HID link: finds the device among the HID interfaces, reads its input reports on
// threads of its own and reports to the notification window; two plain entries.
#pragma once

#include <cstdint>

#include "platform/notify.h"

namespace orvelo {

constexpr uint16_t kDeviceVendorId = 0x1EA7;
constexpr uint16_t kDeviceProductId = 0x005A;

// Stores the notification window; enable != 0 creates the one HidLink (kept if it exists),
// enable == 0 stops and destroys it. Returns 0.
int hid_link_enable(WindowHandle window, uint8_t enable, uint16_t vendorId, uint16_t productId,
                    const wchar_t* name);
// Writes one output report of `length` (1..64) data bytes to the device listed at `device`.
int hid_link_write(uint8_t device, uint8_t length, const uint8_t* data);

}  // namespace orvelo
