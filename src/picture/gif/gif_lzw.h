// The LZW decoder of one GIF image: codes from the image's data sub-blocks in, colour indices
// out, one at a time, with fixed tables and a fixed expansion stack (no allocation).
#pragma once

#include <array>
#include <cstdint>

#include "picture/gif/gif_byte_reader.h"

namespace orvelo {

class GifLzwDecoder {
public:
    static constexpr int kEndCode = -2;  // the image's end code
    static constexpr int kError = -1;    // damaged codes, or the data ran out

    // Starts on the data that follows the image's LZW minimum code size byte.
    void start(int minCodeSize, GifByteReader& reader);

    // Next colour index (0 .. clear code - 1), kEndCode or kError.
    int next_index() { return m_stackTop > 0 ? m_stack[--m_stackTop] : decode_next(); }

    // Skips what is left of the image data up to its terminator; false when the file ends first.
    bool finish();

private:
    static constexpr int kTableSize = 4096;

    int decode_next();
    int next_code();
    int restart_after_clear();
    int expand(int code);
    void add_entry();

    GifByteReader* m_reader = nullptr;
    std::array<int16_t, kTableSize> m_prefix{};
    std::array<uint8_t, kTableSize> m_suffix{};
    // A code expands to at most one index per table entry, so the stack never overflows.
    std::array<uint8_t, kTableSize> m_stack{};
    int m_stackTop = 0;

    uint32_t m_bits = 0;      // unread bits, lowest first
    int m_bitCount = 0;       // how many of m_bits are valid
    int m_blockLeft = 0;      // bytes of the current sub-block not yet taken
    bool m_dataDone = false;  // the zero-length sub-block has been read

    int m_minCodeSize = 0;
    int m_codeSize = 0;
    int m_clearCode = 0;
    int m_endCode = 0;
    int m_nextCode = 0;
    int m_codeLimit = 0;
    int m_firstIndex = 0;
    int m_previousCode = -1;
};

}  // namespace orvelo
