// The text udev hands over about a device, read without udev itself: the HID identifiers and
// the escaped hardware names. Kept apart so that they can be tested and fuzzed on their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvelo {

// "0003:00001EA7:0000005A" (a hid device's HID_ID): bus, vendor, product in hexadecimal.
// False, leaving both untouched, when the text is missing (null) or does not have that form,
// or a number does not fit 16 bits.
bool parse_hid_id(const char* text, uint16_t& vendor, uint16_t& product);

// udev's hardware names; the "_ENC" forms keep spaces and other bytes as \xHH.
std::string decode_udev_escapes(std::string_view text);

}  // namespace orvelo
