// Report lengths from a HID report descriptor, counted as the Windows HID library counts
// them: the longest report of each kind plus one byte for the report identifier, which is
// counted even by a device that numbers no reports. The descriptor comes from the device,
// so every read is bounds-checked and a damaged descriptor gives an error, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvelo {

struct HidReportLengths {
    bool valid = false;     // false: the descriptor is damaged; the lengths are then 0
    bool numbered = false;  // the device uses report identifiers
    uint16_t input = 0;     // 0 when the device has no report of that kind
    uint16_t output = 0;
    uint16_t feature = 0;
};

HidReportLengths parse_report_descriptor(const uint8_t* data, size_t size);

}  // namespace orvelo
