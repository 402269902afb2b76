#include "picture/gif/gif_lzw_encoder.h"

#include <algorithm>

namespace orvelo {

namespace {
// The table is cleared once the next entry would be this one: the decoder's last free code.
constexpr int kLastEntry = 4095;
}  // namespace

void GifLzwEncoder::encode(const uint8_t* indices, size_t count, int colourBits,
                           std::vector<uint8_t>& out) {
    const int bits = std::max(colourBits, 2);
    const int clearCode = 1 << bits;
    const int endCode = clearCode + 1;
    const auto mask = static_cast<uint8_t>(clearCode - 1);
    m_out = &out;
    out.push_back(static_cast<uint8_t>(bits));
    m_block[0] = 0;
    m_bits = 0;
    m_bitCount = 0;
    const auto reset = [&] {
        m_codeSize = bits + 1;
        m_codeLimit = 1 << m_codeSize;
        m_nextCode = endCode + 1;
        new_table();
    };
    reset();
    put_code(clearCode);
    if (count > 0) {
        int current = indices[0] & mask;
        for (size_t i = 1; i < count; ++i) {
            const int index = indices[i] & mask;
            const uint32_t key = static_cast<uint32_t>(current) << 8 | static_cast<uint32_t>(index);
            size_t slot = 0;
            const int found = find(key, slot);
            if (found >= 0) {
                current = found;
                continue;
            }
            put_code(current);
            current = index;
            if (m_nextCode >= kLastEntry) {
                put_code(clearCode);
                reset();
            } else {
                m_keys[slot] = key;
                m_stamps[slot] = m_stamp;
                m_codes[slot] = static_cast<uint16_t>(m_nextCode++);
            }
        }
        put_code(current);
    }
    put_code(endCode);
    finish();
}

void GifLzwEncoder::new_table() {
    if (++m_stamp == 0) {
        m_stamps.fill(0);
        m_stamp = 1;
    }
}

// The code of `key`'s string, or -1 with `slot` where it would go.
int GifLzwEncoder::find(uint32_t key, size_t& slot) const {
    slot = (key * 2654435761u) >> (32 - 14);
    while (m_stamps[slot] == m_stamp) {
        if (m_keys[slot] == key) return m_codes[slot];
        slot = (slot + 1) & (kSlots - 1);
    }
    return -1;
}

void GifLzwEncoder::put_code(int code) {
    m_bits |= static_cast<uint64_t>(code) << m_bitCount;
    m_bitCount += m_codeSize;
    while (m_bitCount >= 8) {
        put_byte(static_cast<uint8_t>(m_bits));
        m_bits >>= 8;
        m_bitCount -= 8;
    }
    // The decoder widens its codes once the table reaches the limit: so does the encoder, one
    // code later, since the decoder's table follows one code behind.
    if (m_nextCode >= m_codeLimit && code <= kLastEntry) m_codeLimit = 1 << ++m_codeSize;
}

void GifLzwEncoder::put_byte(uint8_t b) {
    if (m_block[0] == 255) {
        m_out->insert(m_out->end(), m_block, m_block + 256);
        m_block[0] = 0;
    }
    m_block[++m_block[0]] = b;
}

// The last bits, the last sub-block and the terminator.
void GifLzwEncoder::finish() {
    while (m_bitCount > 0) {
        put_byte(static_cast<uint8_t>(m_bits));
        m_bits >>= 8;
        m_bitCount -= 8;
    }
    m_bitCount = 0;
    if (m_block[0] != 0) m_out->insert(m_out->end(), m_block, m_block + m_block[0] + 1);
    m_out->push_back(0);
}

}  // namespace orvelo
