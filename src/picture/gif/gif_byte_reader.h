// Reads a GIF file held in memory, one byte or one block at a time, and remembers when a read
// ran past the end so that a truncated file ends the picture instead of reading zeros forever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvelo {

class GifByteReader {
public:
    void reset(const uint8_t* data, size_t length) {
        m_pos = data;
        m_end = data + length;
        m_overrun = false;
    }

    // Past the end every byte reads as 0 and the overrun is remembered.
    uint8_t byte() {
        if (m_pos == m_end) {
            m_overrun = true;
            return 0;
        }
        return *m_pos++;
    }

    uint16_t word() {
        const uint8_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }

    // All `n` bytes or none: a short file leaves `out` as it was and counts as an overrun.
    bool bytes(uint8_t* out, size_t n) {
        if (remaining() < n) {
            m_pos = m_end;
            m_overrun = true;
            return false;
        }
        std::memcpy(out, m_pos, n);
        m_pos += n;
        return true;
    }

    // Up to `n` bytes where they lie, fewer where the data ends: `n` becomes how many.
    const uint8_t* take(size_t& n) {
        if (n > remaining()) n = remaining();
        const uint8_t* p = m_pos;
        m_pos += n;
        return p;
    }

    bool skip(size_t n) {
        if (remaining() < n) {
            m_pos = m_end;
            m_overrun = true;
            return false;
        }
        m_pos += n;
        return true;
    }

    // Skips data sub-blocks up to and including the zero-length one that ends them.
    bool skip_sub_blocks() {
        for (;;) {
            const uint8_t n = byte();
            if (m_overrun) return false;
            if (n == 0) return true;
            if (!skip(n)) return false;
        }
    }

    size_t remaining() const { return static_cast<size_t>(m_end - m_pos); }
    bool overrun() const { return m_overrun; }

private:
    const uint8_t* m_pos = nullptr;
    const uint8_t* m_end = nullptr;
    bool m_overrun = false;
};

}  // namespace orvelo
