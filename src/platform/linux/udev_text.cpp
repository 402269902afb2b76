#include "platform/linux/udev_text.h"

#include <cstdio>

namespace orvelo {

bool parse_hid_id(const char* text, uint16_t& vendor, uint16_t& product) {
    unsigned bus = 0, v = 0, p = 0;
    if (text == nullptr || std::sscanf(text, "%x:%x:%x", &bus, &v, &p) != 3) return false;
    if (v > 0xFFFF || p > 0xFFFF) return false;
    vendor = static_cast<uint16_t>(v);
    product = static_cast<uint16_t>(p);
    return true;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Only \x with two hex digits is an escape, as udev writes them: anything else ("\x2n", a
// sign or a space after the x) stays as it stands instead of eating the character after it.
std::string decode_udev_escapes(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = i + 3 < text.size() && text[i] == '\\' && text[i + 1] == 'x'
                             ? hex_value(text[i + 2])
                             : -1;
        const int low = high >= 0 ? hex_value(text[i + 3]) : -1;
        if (low >= 0) {
            out.push_back(static_cast<char>(high * 16 + low));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace orvelo
