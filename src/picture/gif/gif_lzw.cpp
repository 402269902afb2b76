#include "picture/gif/gif_lzw.h"

#include <algorithm>
#include <bit>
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

uint64_t load_little_endian(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}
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

int GifLzwDecoder::decode(int wanted, const uint8_t*& indices, int& status) {
    status = 0;
    uint32_t first = m_used;
    if (m_clearCode < 0) {
        status = begin_table();
        if (status != 0) {
            indices = m_out.data();
            return 0;
        }
        first = m_used - 1;
    }
    // The loop keeps the decoder's state in locals: the output's byte stores could alias the
    // members, which would then be reloaded every step.
    uint32_t goal = first + static_cast<uint32_t>(wanted);
    uint32_t at = m_used;  // while the table grows, m_used follows the strings written
    uint32_t used = m_used;
    uint64_t bits = m_bits;
    int bitCount = m_bitCount;
    int codeSize = m_codeSize;
    int nextCode = m_nextCode;
    int codeLimit = m_codeLimit;
    bool full = m_full;
    uint32_t previousStart = m_previousStart;
    uint32_t previousLength = m_previousLength;
    const uint8_t* block = m_block;
    const uint8_t* blockEnd = m_blockEnd;
    uint8_t* out = m_out.data();
    size_t room = m_out.size();
    const auto save = [&] {
        m_used = used;
        m_bits = bits;
        m_bitCount = bitCount;
        m_codeSize = codeSize;
        m_nextCode = nextCode;
        m_codeLimit = codeLimit;
        m_full = full;
        m_previousStart = previousStart;
        m_previousLength = previousLength;
        m_block = block;
    };

    while (at < goal) {
        if (bitCount < codeSize) {
            if (blockEnd - block >= 8) {
                // Whole bytes up to 63 bits, from one unaligned load.
                const uint64_t word = load_little_endian(block);
                const int bytes = (63 - bitCount) >> 3;
                bits |= (word & ((uint64_t{1} << (8 * bytes)) - 1)) << bitCount;
                block += bytes;
                bitCount += 8 * bytes;
            } else {
                save();
                const bool filled = refill();
                bits = m_bits;
                bitCount = m_bitCount;
                block = m_block;
                blockEnd = m_blockEnd;
                if (!filled) {
                    status = kError;
                    break;
                }
            }
        }
        const int code = static_cast<int>(bits & ((uint64_t{1} << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;

        uint32_t length = 0;
        if (code < nextCode && m_length[static_cast<size_t>(code)] != 0) {
            length = m_length[static_cast<size_t>(code)];
            const uint32_t from = m_start[static_cast<size_t>(code)];
            if (at + length + 1 + kCopyStep > room) {
                grow(size_t{at} + length + 1 + kCopyStep);
                out = m_out.data();
                room = m_out.size();
            }
            // Every string in the table ends before `at`, so a step never reads what an
            // earlier step of this copy wrote, except past the string's end.
            for (uint32_t i = 0; i < length; i += kCopyStep)
                std::memcpy(out + at + i, out + from + i, kCopyStep);
        } else if (code == nextCode && !full) {
            // The code being defined right now: the previous string plus its own first index.
            length = previousLength + 1;
            if (at + length + 1 + kCopyStep > room) {
                grow(size_t{at} + length + 1 + kCopyStep);
                out = m_out.data();
                room = m_out.size();
            }
            for (uint32_t i = 0; i < previousLength; i += kCopyStep)
                std::memcpy(out + at + i, out + previousStart + i, kCopyStep);
            out[at + previousLength] = out[at];
        } else if (code == m_endCode) {
            status = kEndCode;
            break;
        } else if (code != m_clearCode) {
            status = kError;  // past the table, or a literal without a colour
            break;
        } else if (at != first) {
            m_clearCode = -1;  // what came before the clear code goes out first
            break;
        } else {
            save();
            status = begin_table();
            if (status != 0) return 0;
            first = m_used - 1;
            goal = first + static_cast<uint32_t>(wanted);
            at = used = m_used;
            bits = m_bits;
            bitCount = m_bitCount;
            codeSize = m_codeSize;
            nextCode = m_nextCode;
            codeLimit = m_codeLimit;
            full = m_full;
            previousStart = m_previousStart;
            previousLength = m_previousLength;
            block = m_block;
            blockEnd = m_blockEnd;
            out = m_out.data();
            room = m_out.size();
            continue;
        }
        if (!full) {
            // The new entry: the previous string and this one's first index, side by side.
            m_start[static_cast<size_t>(nextCode)] = previousStart;
            m_length[static_cast<size_t>(nextCode)] = static_cast<uint16_t>(previousLength + 1);
            ++nextCode;
            if (nextCode == codeLimit && codeLimit < kTableSize) {
                codeLimit *= 2;
                ++codeSize;
            }
            // A full table stays as it is until the next clear code.
            full = nextCode == kTableSize;
            previousStart = at;
            previousLength = length;
            used = at + length;
        }
        at += length;
    }
    save();
    indices = out + first;
    return static_cast<int>(at - first);
}

// After a clear code (or at the image's start): the table afresh, and its first code, which
// must be a literal, written at the start of the output. 0, or kEndCode or kError.
int GifLzwDecoder::begin_table() {
    if (m_minCodeSize > kLargestMinCodeSize) return kError;
    m_clearCode = 1 << m_minCodeSize;
    m_endCode = m_clearCode + 1;
    m_codeSize = m_minCodeSize + 1;
    m_codeLimit = 2 * m_clearCode;
    m_nextCode = m_clearCode + 2;
    m_full = false;

    int code;
    do {
        code = next_code();
    } while (code == m_clearCode);
    if (code < 0) return kError;
    if (code == m_endCode) return kEndCode;
    // The table holds nothing but the literals yet.
    if (code > m_clearCode || m_length[static_cast<size_t>(code)] == 0) return kError;
    // The literals' strings stay; this one follows them.
    m_previousStart = static_cast<uint32_t>(m_clearCode);
    m_previousLength = 1;
    m_out[m_previousStart] = static_cast<uint8_t>(code);
    m_used = m_previousStart + 1;
    return 0;
}

void GifLzwDecoder::grow(size_t need) {
    m_out.resize(std::max(need, 2 * m_out.size()));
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
