/*
 * Builds a GIF89a file in one byte buffer: open() writes the header, global table and optional
 * loop block, add_frame() appends a control block, an image descriptor and LZW data, and close()
 * adds the trailer and moves the buffer out. open() must come first, since it empties the buffer
 * and sets the table size and bit width that the frames use. Size is checked after a call's bytes
 * are appended, so the buffer can pass the limit before false is returned.
 */
#include "picture/gif/gif_writer.h"

#include <utility>

namespace orvelo {

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kDoNotDispose = 1 << 2;
constexpr uint8_t kTransparentFlag = 1;
constexpr uint8_t kColourTableFlag = 0x80;
// Eight bits a primary colour, as giflib writes the header's colour resolution.
constexpr uint8_t kColourResolution = 7 << 4;

// Smallest width, at least 1, whose power of two covers the table: 2 gives 1, 256 gives 8.
int bits_of(int tableSize) {
    int bits = 1;
    while ((1 << bits) < tableSize) ++bits;
    return bits;
}

}  // namespace

bool GifWriter::within_limit() {
    if (m_bytes.size() <= m_limit) return true;
    m_tooLarge = true;
    m_error = "the GIF outgrew its limit of " + std::to_string(m_limit) + " bytes";
    return false;
}

// Low byte first, as GIF stores 16-bit values: 300 becomes 0x2C, 0x01. Higher bits are dropped.
void GifWriter::word(int value) {
    m_bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    m_bytes.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

// `colours`, then black up to the table's size.
void GifWriter::table(const GifColours& colours) {
    // Runs to the table size whatever the colour count, because a reader skips exactly that many
    // entries; surplus colours are left out.
    for (size_t i = 0; i < static_cast<size_t>(m_tableSize); ++i) {
        const uint32_t c = i < colours.size() ? colours[i] : 0;
        m_bytes.insert(m_bytes.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                       static_cast<uint8_t>(c)});
    }
}

bool GifWriter::open(int width, int height, const GifColours& global, int tableSize, int loopCount,
                     size_t limit) {
    m_bytes.clear();
    m_limit = limit;
    m_tableSize = tableSize;
    m_tableBits = bits_of(tableSize);
    m_tooLarge = false;
    m_error.clear();
    const char signature[] = "GIF89a";
    m_bytes.insert(m_bytes.end(), signature, signature + 6);
    word(width);
    word(height);
    // The size field holds the bit width less one: 256 entries give 8 bits, so the byte is 0x80 |
    // 0x70 | 7 = 0xF7.
    m_bytes.push_back(
        static_cast<uint8_t>(kColourTableFlag | kColourResolution | (m_tableBits - 1)));
    m_bytes.push_back(0);  // background colour index
    m_bytes.push_back(0);  // pixel aspect ratio
    table(global);
    if (loopCount >= 0) {
        const char id[] = "NETSCAPE2.0";
        m_bytes.insert(m_bytes.end(), {kExtensionIntroducer, kApplicationLabel, 11});
        m_bytes.insert(m_bytes.end(), id, id + 11);
        m_bytes.insert(m_bytes.end(), {3, 1, static_cast<uint8_t>(loopCount & 0xFF),
                                       static_cast<uint8_t>(loopCount >> 8 & 0xFF), 0});
    }
    return within_limit();
}

bool GifWriter::add_frame(const GifFrameOut& f) {
    m_bytes.insert(m_bytes.end(),
                   {kExtensionIntroducer, kGraphicControlLabel, 4,
                    static_cast<uint8_t>(kDoNotDispose | kTransparentFlag),
                    static_cast<uint8_t>(f.delay & 0xFF), static_cast<uint8_t>(f.delay >> 8),
                    static_cast<uint8_t>(f.transparent), 0});
    m_bytes.push_back(kImageSeparator);
    word(f.x);
    word(f.y);
    word(f.width);
    word(f.height);
    m_bytes.push_back(f.localTable ? static_cast<uint8_t>(kColourTableFlag | (m_tableBits - 1))
                                   : uint8_t{0});
    if (f.localTable) table(*f.localTable);
    m_lzw->encode(f.indices, static_cast<size_t>(f.width) * static_cast<size_t>(f.height),
                  m_tableBits, m_bytes);
    return within_limit();
}

bool GifWriter::close(std::vector<uint8_t>& out) {
    m_bytes.push_back(kTrailer);
    // On failure `out` keeps its old contents.
    if (!within_limit()) return false;
    out = std::move(m_bytes);
    m_bytes = {};
    return true;
}

}  // namespace orvelo
