// A minimal baseline JPEG writer for sizes libjpeg will not write (it stops at 65500 pixels):
// greyscale, every block flat, its level changing from block to block in a diagonal pattern.
#pragma once

#include <cstdint>
#include <vector>

namespace orvelo::test {

class TinyJpegWriter {
public:
    static std::vector<uint8_t> striped_greyscale(uint16_t width, uint16_t height) {
        TinyJpegWriter w;
        w.headers(width, height);
        int previous = 0;
        const int blocksWide = (width + 7) / 8, blocksHigh = (height + 7) / 8;
        for (int by = 0; by < blocksHigh; ++by) {
            for (int bx = 0; bx < blocksWide; ++bx) {
                const int level = (bx * 7 + by * 3) % 5 - 2;  // -2 .. 2
                w.dc_difference(level - previous);
                previous = level;
                w.bits(0, 1);  // end of block: the only AC code, "0"
            }
        }
        w.finish();
        return w.m_out;
    }

private:
    void headers(uint16_t width, uint16_t height) {
        bytes({0xFF, 0xD8});
        // Quantisation table 0: DC factor 64 (one DC step = 8 sample levels), AC factors 1.
        bytes({0xFF, 0xDB, 0, 67, 0x00, 64});
        for (int i = 1; i < 64; ++i) m_out.push_back(1);
        // Frame: 8-bit, height, width, one component (id 1, sampling 1x1, table 0).
        bytes({0xFF, 0xC0, 0, 11, 8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
               uint8_t(width), 1, 1, 0x11, 0});
        // DC table 0: categories 0, 1, 2 in two bits ("00", "01", "10"), category 3 in three.
        bytes({0xFF, 0xC4, 0, 23, 0x00, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        bytes({0, 1, 2, 3});
        // AC table 0: end of block only, code "0".
        bytes({0xFF, 0xC4, 0, 20, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
        // Scan: one component, tables 0/0, full spectral range.
        bytes({0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0});
    }

    void dc_difference(int diff) {
        static const uint32_t kCode[4] = {0b00, 0b01, 0b10, 0b110};
        static const int kLength[4] = {2, 2, 2, 3};
        const int magnitude = diff < 0 ? -diff : diff;
        const int category = magnitude == 0 ? 0 : magnitude == 1 ? 1 : magnitude <= 3 ? 2 : 3;
        bits(kCode[category], kLength[category]);
        if (category > 0) {
            const int extra = diff > 0 ? diff : diff + (1 << category) - 1;
            bits(static_cast<uint32_t>(extra), category);
        }
    }

    void bits(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            m_byte = static_cast<uint8_t>(m_byte << 1 | ((value >> i) & 1));
            if (++m_filled == 8) flush_byte();
        }
    }

    void flush_byte() {
        m_out.push_back(m_byte);
        if (m_byte == 0xFF) m_out.push_back(0x00);  // stuffing
        m_byte = 0;
        m_filled = 0;
    }

    void finish() {
        while (m_filled != 0) bits(1, 1);  // pad with 1-bits
        bytes({0xFF, 0xD9});
    }

    void bytes(std::initializer_list<uint8_t> b) { m_out.insert(m_out.end(), b); }

    std::vector<uint8_t> m_out;
    uint8_t m_byte = 0;
    int m_filled = 0;
};

}  // namespace orvelo::test
