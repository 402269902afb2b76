/*
 * Converts text between UTF-8 and little-endian UTF-16 bytes, passing through one code point at a
 * time. Input that cannot be decoded does not stop a conversion: U+FFFD takes its place and
 * reading goes on. A zero unit ends the reading of UTF-16, while the bytes made from UTF-8 get no
 * terminator.
 */
#include "app/utf16.h"

namespace orvelo {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_utf16(std::vector<uint8_t>& out, char16_t unit) {
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>(unit >> 8));
}

// Decodes one UTF-8 sequence at s[i], advancing i; U+FFFD for anything malformed.
char32_t next_code_point(const std::string& s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    // A continuation byte (0x80 to 0xBF) also gets 0 here, which the next line tells apart from
    // ASCII.
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
    if (b0 >= 0x80 && extra == 0) return kReplacement;
    if (b0 >= 0xF8) return kReplacement;
    // Keeps the lead byte's payload bits. E2 82 AC has extra 2 and mask 0x0F, so c goes 0x2, 0x82,
    // 0x20AC.
    char32_t c = extra == 0 ? b0 : (b0 & (0x3F >> extra));
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so the next call starts with it: C3 41 gives U+FFFD
        // and then "A".
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return kReplacement;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
    return c;
}

}  // namespace

std::string utf16le_to_utf8(const uint8_t* bytes, size_t units) {
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        const auto u = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (u == 0) break;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const auto low = static_cast<char16_t>(bytes[2 * i + 2] | bytes[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i below
                // skips the low half.
                append_utf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
    return out;
}

std::vector<uint8_t> utf8_to_utf16le(const std::string& utf8) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = next_code_point(utf8, i);
        if (c >= 0x10000) {
            // The reverse split: 0x1F600 less 0x10000 is 0xF600, whose upper bits give D83D and
            // lower ten bits DE00.
            append_utf16(out, static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            append_utf16(out, static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            append_utf16(out, static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace orvelo
