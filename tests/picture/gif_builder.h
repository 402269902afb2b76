// Builds small GIF files byte by byte for the renderer's tests. Pixel data is coded with
// literal codes only, or compressed as an encoder does, tracking the decoder's table growth so
// that code sizes stay in step.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvelo::test {

// Packs LZW codes, lowest bit first, the way GIF image data is laid out.
class LzwBitWriter {
public:
    explicit LzwBitWriter(int minCodeSize) : m_clear(1 << minCodeSize), m_minCodeSize(minCodeSize) {
        reset_table();
    }

    int clear_code() const { return m_clear; }
    int end_code() const { return m_clear + 1; }
    int code_size() const { return m_codeSize; }

    // Writes a code with the size the decoder expects now and follows its table growth.
    void code(int c) {
        raw(c, m_codeSize);
        if (c == m_clear) {
            reset_table();
        } else if (m_first) {
            m_first = false;
        } else if (m_next < 4096) {
            if (++m_next == m_limit && m_limit < 4096) {
                m_limit *= 2;
                ++m_codeSize;
            }
        }
    }

    // Literal indices, with a clear code whenever the table nears its end.
    void literals(const std::vector<int>& indices) {
        for (int i : indices) {
            if (m_next >= 4000) code(m_clear);
            code(i);
        }
    }

    // The indices compressed as an encoder does, each code the longest string in the table,
    // from a clear code to the end code. When the table is full it is cleared, or (with
    // `clearWhenFull` false) kept as it is to the end, as some encoders do.
    void compress(const std::vector<int>& indices, bool clearWhenFull) {
        code(m_clear);
        std::map<std::pair<int, int>, int> table;
        int entry = m_clear + 2;
        int current = -1;
        for (int i : indices) {
            if (current < 0) {
                current = i;
                continue;
            }
            const auto found = table.find({current, i});
            if (found != table.end()) {
                current = found->second;
                continue;
            }
            code(current);
            if (entry < 4096) table[{current, i}] = entry++;
            if (entry == 4096 && clearWhenFull) {
                code(m_clear);
                table.clear();
                entry = m_clear + 2;
            }
            current = i;
        }
        if (current >= 0) code(current);
        code(end_code());
    }

    void raw(int value, int bits) {
        for (int b = 0; b < bits; ++b) {
            if (m_bitCount % 8 == 0) m_bytes.push_back(0);
            if ((value >> b) & 1) m_bytes.back() |= static_cast<uint8_t>(1 << (m_bitCount % 8));
            ++m_bitCount;
        }
    }

    size_t bit_count() const { return m_bitCount; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    void reset_table() {
        m_codeSize = m_minCodeSize + 1;
        m_next = m_clear + 2;
        m_limit = 2 * m_clear;
        m_first = true;
    }

    int m_clear;
    int m_minCodeSize;
    int m_codeSize = 0;
    int m_next = 0;
    int m_limit = 0;
    bool m_first = true;
    size_t m_bitCount = 0;
    std::vector<uint8_t> m_bytes;
};

struct GifImage {
    GifImage(int left_, int top_, int width_, int height_, std::vector<int> indices_ = {},
             std::vector<uint32_t> localTable_ = {}, bool interlaced_ = false, int minCodeSize_ = 2)
        : left(left_),
          top(top_),
          width(width_),
          height(height_),
          indices(std::move(indices_)),
          localTable(std::move(localTable_)),
          interlaced(interlaced_),
          minCodeSize(minCodeSize_) {}

    int left, top, width, height;
    std::vector<int> indices;          // in the order the decoder delivers them
    std::vector<uint32_t> localTable;  // 0xRRGGBB; empty for none (size must be a power of 2)
    bool interlaced;
    int minCodeSize;
};

class GifBuilder {
public:
    // `globalTable` empty: no global table, `tableBits` still gives the header's colour count.
    GifBuilder& header(int width, int height, const std::vector<uint32_t>& globalTable,
                       int tableBits = -1, const char* signature = "GIF89a") {
        append(std::string(signature));
        word(width);
        word(height);
        if (tableBits < 0) tableBits = bits_for(globalTable.size());
        m_bytes.push_back(
            static_cast<uint8_t>((globalTable.empty() ? 0 : 0x80) | 0x70 | (tableBits & 7)));
        m_bytes.push_back(0);  // background colour index
        m_bytes.push_back(0);  // pixel aspect ratio
        table(globalTable);
        return *this;
    }

    GifBuilder& graphic_control(uint16_t delay, int transparent = -1) {
        const uint8_t flags = transparent >= 0 ? 1 : 0;
        raw({0x21, 0xF9, 4, flags, static_cast<uint8_t>(delay & 0xFF),
             static_cast<uint8_t>(delay >> 8), static_cast<uint8_t>(transparent & 0xFF), 0});
        return *this;
    }

    GifBuilder& extension(uint8_t label, const std::string& text) {
        raw({0x21, label});
        sub_blocks(std::vector<uint8_t>(text.begin(), text.end()));
        return *this;
    }

    GifBuilder& image(const GifImage& im) {
        image_descriptor(im);
        LzwBitWriter lzw(im.minCodeSize);
        lzw.code(lzw.clear_code());
        lzw.literals(im.indices);
        lzw.code(lzw.end_code());
        m_bytes.push_back(static_cast<uint8_t>(im.minCodeSize));
        sub_blocks(lzw.bytes());
        return *this;
    }

    // Descriptor, local table and the code size byte; the caller adds the data sub-blocks.
    GifBuilder& image_descriptor(const GifImage& im) {
        m_bytes.push_back(0x2C);
        word(im.left);
        word(im.top);
        word(im.width);
        word(im.height);
        uint8_t flags = im.interlaced ? 0x40 : 0;
        if (!im.localTable.empty())
            flags |= static_cast<uint8_t>(0x80 | bits_for(im.localTable.size()));
        m_bytes.push_back(flags);
        table(im.localTable);
        return *this;
    }

    GifBuilder& sub_blocks(const std::vector<uint8_t>& data, size_t blockSize = 255) {
        for (size_t i = 0; i < data.size(); i += blockSize) {
            const size_t n = std::min(blockSize, data.size() - i);
            m_bytes.push_back(static_cast<uint8_t>(n));
            m_bytes.insert(m_bytes.end(), data.begin() + static_cast<long>(i),
                           data.begin() + static_cast<long>(i + n));
        }
        m_bytes.push_back(0);
        return *this;
    }

    GifBuilder& raw(const std::vector<uint8_t>& b) {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }

    GifBuilder& trailer() { return raw({0x3B}); }

    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    static int bits_for(size_t tableSize) {
        int bits = 0;
        while ((size_t{2} << bits) < tableSize) ++bits;
        return bits;
    }

    void table(const std::vector<uint32_t>& t) {
        for (uint32_t c : t) {
            m_bytes.push_back(static_cast<uint8_t>(c >> 16));
            m_bytes.push_back(static_cast<uint8_t>(c >> 8));
            m_bytes.push_back(static_cast<uint8_t>(c));
        }
    }
    void word(int v) {
        m_bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        m_bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    void append(const std::string& s) { m_bytes.insert(m_bytes.end(), s.begin(), s.end()); }

    std::vector<uint8_t> m_bytes;
};

}  // namespace orvelo::test
