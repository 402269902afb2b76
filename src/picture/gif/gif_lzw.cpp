#include "picture/gif/gif_lzw.h"

namespace orvelo {

namespace {
// A clear code of 4096 or more would leave no room for a single table entry.
constexpr int kLargestMinCodeSize = 11;
}  // namespace

void GifLzwDecoder::start(int minCodeSize, GifByteReader& reader) {
    m_reader = &reader;
    m_stackTop = 0;
    m_bits = 0;
    m_bitCount = 0;
    m_blockLeft = 0;
    m_dataDone = false;
    m_minCodeSize = minCodeSize;
    m_previousCode = -1;
    m_firstIndex = 0;
    // Every image starts as if a clear code had been read, whether or not its data has one.
    m_clearCode = -1;
}

int GifLzwDecoder::decode_next() {
    if (m_clearCode < 0) return restart_after_clear();
    const int code = next_code();
    if (code < 0) return kError;
    if (code == m_clearCode) return restart_after_clear();
    if (code == m_endCode) return kEndCode;
    return expand(code);
}

bool GifLzwDecoder::finish() {
    if (m_dataDone) return true;
    if (!m_reader->skip(static_cast<size_t>(m_blockLeft))) return false;
    m_blockLeft = 0;
    return m_reader->skip_sub_blocks();
}

int GifLzwDecoder::next_code() {
    while (m_bitCount < m_codeSize) {
        if (m_blockLeft == 0) {
            if (m_dataDone) return kError;
            const uint8_t length = m_reader->byte();
            if (m_reader->overrun()) return kError;
            if (length == 0) {
                m_dataDone = true;
                return kError;
            }
            m_blockLeft = length;
        }
        const uint8_t b = m_reader->byte();
        if (m_reader->overrun()) return kError;
        --m_blockLeft;
        m_bits |= static_cast<uint32_t>(b) << m_bitCount;
        m_bitCount += 8;
    }
    const int code = static_cast<int>(m_bits & ((1u << m_codeSize) - 1));
    m_bits >>= m_codeSize;
    m_bitCount -= m_codeSize;
    return code;
}

// The first code after a clear starts the table afresh and must be a literal.
int GifLzwDecoder::restart_after_clear() {
    if (m_minCodeSize > kLargestMinCodeSize) return kError;
    m_clearCode = 1 << m_minCodeSize;
    m_endCode = m_clearCode + 1;
    m_codeSize = m_minCodeSize + 1;
    m_codeLimit = 2 * m_clearCode;
    m_nextCode = m_clearCode + 2;
    m_stackTop = 0;
    for (int i = 0; i < m_clearCode; ++i) m_suffix[i] = static_cast<uint8_t>(i);

    int code;
    do {
        code = next_code();
    } while (code == m_clearCode);
    if (code < 0) return kError;
    if (code == m_endCode) return kEndCode;
    if (code > m_clearCode) return kError;  // the table holds nothing but the literals yet
    m_firstIndex = code;
    m_previousCode = code;
    return code;
}

// Pushes the indices of `code` (last one at the bottom) and returns the first of them.
int GifLzwDecoder::expand(int code) {
    if (code > m_nextCode) return kError;  // refers past the table
    const int thisCode = code;
    if (code == m_nextCode) {
        // The code being defined right now: the previous string plus its own first index.
        m_stack[m_stackTop++] = static_cast<uint8_t>(m_firstIndex);
        code = m_previousCode;
    }
    // Every entry's prefix is a smaller code, so the walk ends at a literal. In locals: the
    // stack's byte stores could alias the members, which would then be stored every step.
    uint8_t* const stack = m_stack.data();
    const uint8_t* const suffix = m_suffix.data();
    const int16_t* const prefix = m_prefix.data();
    const int endCode = m_endCode;
    int top = m_stackTop;
    while (code > endCode) {
        stack[top++] = suffix[code];
        code = prefix[code];
    }
    m_firstIndex = code;
    stack[top++] = static_cast<uint8_t>(code);
    m_stackTop = top;
    add_entry();
    m_previousCode = thisCode;
    return m_stack[--m_stackTop];
}

void GifLzwDecoder::add_entry() {
    if (m_nextCode >= kTableSize) return;  // a full table stays as it is until the next clear
    m_prefix[m_nextCode] = static_cast<int16_t>(m_previousCode);
    m_suffix[m_nextCode] = static_cast<uint8_t>(m_firstIndex);
    ++m_nextCode;
    if (m_nextCode == m_codeLimit && m_codeLimit < kTableSize) {
        m_codeLimit *= 2;
        ++m_codeSize;
    }
}

}  // namespace orvelo
