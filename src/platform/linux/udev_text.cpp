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

std::string decode_udev_escapes(std::string_view text) {
    const std::string s(text);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned value = 0;
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
            std::sscanf(s.c_str() + i + 2, "%2x", &value) == 1) {
            out.push_back(static_cast<char>(value));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

}  // namespace orvelo
