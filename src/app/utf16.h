// Paths travel in notification records as UTF-16 little-endian, as the window's file dialogs
// give them; the rest of the program speaks UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvelo {

// Up to `units` code units, ending early at a zero unit. Broken surrogates become U+FFFD.
std::string utf16le_to_utf8(const uint8_t* bytes, size_t units);
// Little-endian UTF-16 bytes of a UTF-8 text; invalid sequences become U+FFFD.
std::vector<uint8_t> utf8_to_utf16le(const std::string& utf8);

}  // namespace orvelo
