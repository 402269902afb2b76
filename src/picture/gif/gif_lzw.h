// The LZW decoder of one GIF image: codes from the image's data sub-blocks in, strings of colour
// indices out, one code's string at a time.
//
// Every string a code stands for has been written out once already: a table entry is the
// previous code's string followed by the first index of the next, and both lie side by side
// in the output. So the decoder keeps the output since the last clear code, each entry is a
// start and a length in it, and a code is decoded by copying its string from there, never by
// walking a chain of prefixes. Once the table is full it no longer changes, and a code's
// string is handed out where it lies. The literal codes' strings are the first bytes of that
// output, so a literal is no special case.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/gif/gif_byte_reader.h"

namespace orvelo {

class GifLzwDecoder {
public:
    static constexpr int kEndCode = -2;  // the image's end code
    static constexpr int kError = -1;    // damaged codes, or the data ran out

    // Starts on the data that follows the image's LZW minimum code size byte. Literal codes
    // from `colourCount` up stand for colours the image has not got: damage.
    void start(int minCodeSize, int colourCount, GifByteReader& reader);

    // Decodes codes until at least `wanted` (1 or more) indices have come out since this call,
    // or the data ends, or a clear code follows some. Gives how many came out, with `indices`
    // at the first of them (valid until the next call), and `status` 0, or kEndCode or kError
    // for how the data ended after them. A code is read only while indices are wanted, so
    // what lies beyond the image's last pixel is never decoded.
    int decode(int wanted, const uint8_t*& indices, int& status);

    // Skips what is left of the image data up to its terminator; false when the file ends first.
    bool finish();

private:
    static constexpr int kTableSize = 4096;
    enum class Data { kMore, kDone, kCut };  // sub-blocks to come, terminator read, file ended

    int begin_table();
    int next_code();
    bool refill();
    bool next_block();
    void grow(size_t need);

    GifByteReader* m_reader = nullptr;
    const uint8_t* m_block = nullptr;  // the unread bytes of the current sub-block
    const uint8_t* m_blockEnd = nullptr;
    Data m_data = Data::kMore;
    uint64_t m_bits = 0;  // unread bits, lowest first
    int m_bitCount = 0;   // how many of m_bits are valid

    // Where each code's string starts in m_out and how long it is; 0 for a literal without a
    // colour (and for the clear and end codes).
    std::array<uint32_t, kTableSize> m_start{};
    std::array<uint16_t, kTableSize> m_length{};
    // The literals' strings, then the strings of the codes since the last clear code while the
    // table grows (up to m_used); once it is full, each call's strings are copied after those.
    // Room is kept for copies that run past a string's end.
    std::vector<uint8_t> m_out;
    uint32_t m_used = 0;
    uint32_t m_previousStart = 0;  // where the previous code's string was written
    uint32_t m_previousLength = 0;
    bool m_full = false;  // the table has all 4096 entries

    int m_minCodeSize = 0;
    int m_codeSize = 0;
    int m_clearCode = -1;  // -1: the next code starts the table afresh
    int m_endCode = 0;
    int m_nextCode = 0;
    int m_codeLimit = 0;
};

}  // namespace orvelo
