#include "picture/gif/gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace orvelo {

namespace {
// A clear code of 4096 or more would leave no room for a single table entry.
constexpr int kLargestMinCodeSize = 11;
// Strings are copied eight bytes at a time, so a copy may write up to seven bytes past its end.
constexpr size_t kCopyStep = 8;
// The output since a clear code rarely needs more; a damaged or contrived file can take it to
// about 8 MiB (4096 entries, each at most one index longer than the one before).
constexpr size_t kFirstOutputSize = size_t{1} << 16;
}  // namespace

void GifLzwDecoder::start(int minCodeSize, int colourCount, GifByteReader& reader) {
    m_reader = &reader;
    m_block = nullptr;
    m_blockEnd = nullptr;
    m_data = Data::kMore;
    m_bits = 0;
    m_bitCount = 0;
    m_minCodeSize = minCodeSize;
    // Every image starts as if a clear code had been read, whether or not its data has one.
    m_clearCode = -1;
    if (minCodeSize > kLargestMinCodeSize) return;
    const int literals = 1 << minCodeSize;
    if (m_out.size() < kFirstOutputSize) m_out.resize(kFirstOutputSize);
    for (int i = 0; i < literals; ++i) {
        m_out[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        m_start[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
        m_length[static_cast<size_t>(i)] = i < colourCount ? 1 : 0;
    }
    m_length[static_cast<size_t>(literals)] = 0;      // the clear code
    m_length[static_cast<size_t>(literals) + 1] = 0;  // the end code
}

int GifLzwDecoder::next_string(const uint8_t*& indices) {
    if (m_clearCode < 0) return restart(indices);
    const int code = next_code();
    if (code < 0) return kError;
    if (code >= m_nextCode || m_length[static_cast<size_t>(code)] == 0)
        return special(code, indices);
    const uint32_t length = m_length[static_cast<size_t>(code)];
    const uint32_t from = m_start[static_cast<size_t>(code)];
    if (m_full) {
        indices = m_out.data() + from;
        return static_cast<int>(length);
    }
    const uint32_t at = copy(from, length);
    add_entry(m_previousStart, m_previousLength + 1);
    m_previousStart = at;
    m_previousLength = length;
    indices = m_out.data() + at;
    return static_cast<int>(length);
}

// The clear and end codes, literals without a colour, and codes not (yet) in the table.
int GifLzwDecoder::special(int code, const uint8_t*& indices) {
    if (code == m_clearCode) return restart(indices);
    if (code == m_endCode) return kEndCode;
    if (code != m_nextCode || m_full) return kError;
    // The code being defined right now: the previous string plus its own first index.
    const uint32_t length = m_previousLength + 1;
    const uint32_t at = copy(m_previousStart, m_previousLength);
    m_out[at + m_previousLength] = m_out[at];
    m_used = at + length;
    add_entry(m_previousStart, length);
    m_previousStart = at;
    m_previousLength = length;
    indices = m_out.data() + at;
    return static_cast<int>(length);
}

// The first code after a clear starts the table afresh and must be a literal.
int GifLzwDecoder::restart(const uint8_t*& indices) {
    if (m_minCodeSize > kLargestMinCodeSize) return kError;
    m_clearCode = 1 << m_minCodeSize;
    m_endCode = m_clearCode + 1;
    m_codeSize = m_minCodeSize + 1;
    m_codeLimit = 2 * m_clearCode;
    m_nextCode = m_clearCode + 2;
    m_used = static_cast<uint32_t>(m_clearCode);  // the literals' strings stay
    m_full = false;

    int code;
    do {
        code = next_code();
    } while (code == m_clearCode);
    if (code < 0) return kError;
    if (code == m_endCode) return kEndCode;
    // The table holds nothing but the literals yet.
    if (code > m_clearCode || m_length[static_cast<size_t>(code)] == 0) return kError;
    m_previousStart = copy(static_cast<uint32_t>(code), 1);
    m_previousLength = 1;
    indices = m_out.data() + m_previousStart;
    return 1;
}

// Writes the `length` indices at `from` at the end of the output, with room for one more, and
// gives where. Every string in the table ends before the output does, so a step of the copy
// never reads what an earlier step of it wrote, except past the string's end.
uint32_t GifLzwDecoder::copy(uint32_t from, uint32_t length) {
    const uint32_t at = m_used;
    const size_t need = size_t{at} + length + 1 + kCopyStep;
    if (m_out.size() < need) m_out.resize(std::max(need, 2 * m_out.size()));
    uint8_t* const out = m_out.data();
    for (uint32_t i = 0; i < length; i += kCopyStep)
        std::memcpy(out + at + i, out + from + i, kCopyStep);
    m_used = at + length;
    return at;
}

void GifLzwDecoder::add_entry(uint32_t start, uint32_t length) {
    m_start[static_cast<size_t>(m_nextCode)] = start;
    m_length[static_cast<size_t>(m_nextCode)] = static_cast<uint16_t>(length);
    ++m_nextCode;
    if (m_nextCode == m_codeLimit && m_codeLimit < kTableSize) {
        m_codeLimit *= 2;
        ++m_codeSize;
    }
    // A full table stays as it is until the next clear code.
    m_full = m_nextCode == kTableSize;
}

int GifLzwDecoder::next_code() {
    if (m_bitCount < m_codeSize && !refill()) return kError;
    const int code = static_cast<int>(m_bits & ((uint64_t{1} << m_codeSize) - 1));
    m_bits >>= m_codeSize;
    m_bitCount -= m_codeSize;
    return code;
}

// Tops the bits up from the sub-blocks; false when the data ends before a whole code.
bool GifLzwDecoder::refill() {
    while (m_bitCount <= 56) {
        if (m_block == m_blockEnd && !next_block()) break;
        m_bits |= uint64_t{*m_block++} << m_bitCount;
        m_bitCount += 8;
    }
    return m_bitCount >= m_codeSize;
}

// The next sub-block with data in it. The zero-length one ends the data, and so does the end
// of the file (a sub-block cut short is read as far as it goes).
bool GifLzwDecoder::next_block() {
    while (m_data == Data::kMore) {
        if (m_reader->remaining() == 0) {
            m_data = Data::kCut;
            break;
        }
        size_t length = m_reader->byte();
        if (length == 0) {
            m_data = Data::kDone;
            break;
        }
        const size_t wanted = length;
        m_block = m_reader->take(length);
        m_blockEnd = m_block + length;
        if (length < wanted) m_data = Data::kCut;
        if (length > 0) return true;
    }
    return false;
}

bool GifLzwDecoder::finish() {
    switch (m_data) {
        case Data::kDone:
            return true;
        case Data::kCut:
            return false;
        case Data::kMore:
            break;
    }
    return m_reader->skip_sub_blocks();
}

}  // namespace orvelo
