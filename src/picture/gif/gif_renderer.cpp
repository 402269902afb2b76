#include "picture/gif/gif_renderer.h"

#include <algorithm>
#include <cstring>

namespace orvelo {

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr int kColourTableFlag = 0x80;
constexpr int kInterlacedFlag = 0x40;

bool is_gif_signature(const uint8_t (&sig)[6]) {
    return sig[0] == 'G' && sig[1] == 'I' && sig[2] == 'F' && sig[3] == '8' &&
           (sig[4] == '7' || sig[4] == '9') && sig[5] == 'a';
}

int colour_table_size(int packed) {
    return 2 << (packed & 7);
}

}  // namespace

int gif_interlaced_next_row(int y, int height, int& pass) {
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    y += kStep[pass];
    while (y >= height) {
        if (++pass > 3) return -1;
        y = kStart[pass];
    }
    return y;
}

int GifRenderer::read_header(const uint8_t* data, size_t length) {
    m_reader.reset(data, data == nullptr ? 0 : length);
    m_transIndex = -1;
    m_playing = false;
    m_loopCount = -1;
    m_lastRect = {};

    uint8_t signature[6];
    if (!m_reader.bytes(signature, sizeof signature) || !is_gif_signature(signature)) return 1;
    m_screenWidth = m_reader.word();
    m_screenHeight = m_reader.word();
    const uint8_t packed = m_reader.byte();
    m_reader.skip(2);  // background colour index and pixel aspect ratio play no part
    if (m_reader.overrun()) return 1;

    m_descriptor.numColors = colour_table_size(packed);
    // Without a global table the colours of the previous file or pass stay in use.
    if ((packed & kColourTableFlag) != 0 && !read_colour_table(m_descriptor.numColors)) return 1;
    m_playing = true;
    return 0;
}

int GifRenderer::next_frame(int xOffset, int yOffset, uint16_t& delay) {
    while (m_playing) {
        const uint8_t introducer = m_reader.byte();
        if (m_reader.overrun()) break;  // the data ended without a trailer
        if (introducer == kExtensionIntroducer) {
            if (!read_extension()) break;
        } else if (introducer == kImageSeparator) {
            if (read_image(xOffset, yOffset, delay) == 0) return 0;
            break;
        } else if (introducer == kTrailer) {
            break;
        }
        // Any other byte is passed over, as the device does.
    }
    m_playing = false;
    return 1;
}

bool GifRenderer::read_colour_table(int count) {
    const size_t bytes = static_cast<size_t>(count) * 3;
    if (m_reader.remaining() < bytes) {
        m_reader.skip(bytes);  // runs to the end and marks the overrun
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t r = m_reader.byte();
        const uint32_t g = m_reader.byte();
        const uint32_t b = m_reader.byte();
        m_colorTable[static_cast<size_t>(i)] = r << 16 | g << 8 | b;
    }
    return true;
}

bool GifRenderer::read_extension() {
    const uint8_t label = m_reader.byte();
    if (m_reader.overrun()) return false;
    if (label == kApplicationLabel) return read_application_extension();
    if (label != kGraphicControlLabel) {
        // Comments, plain text, application data and labels unknown to us: nothing to draw.
        return m_reader.skip_sub_blocks();
    }
    uint8_t block[4];
    if (m_reader.byte() != sizeof block || !m_reader.bytes(block, sizeof block)) return false;
    m_delay = static_cast<uint16_t>(block[1] | block[2] << 8);
    // A cleared transparency flag leaves the earlier transparent index in force.
    if ((block[0] & 1) != 0) m_transIndex = block[3];
    return m_reader.byte() == 0 && !m_reader.overrun();
}

// Application data draws nothing; only the loop count of the first looping extension is kept,
// for a copy of the animation (the device loops forever).
bool GifRenderer::read_application_extension() {
    uint8_t id[12] = {};
    const uint8_t n = m_reader.byte();
    if (m_reader.overrun()) return false;
    if (n == 0) return true;
    if (n != 11) return m_reader.skip(n) && m_reader.skip_sub_blocks();
    if (!m_reader.bytes(id, 11)) return false;
    const bool looping =
        std::memcmp(id, "NETSCAPE2.0", 11) == 0 || std::memcmp(id, "ANIMEXTS1.0", 11) == 0;
    const uint8_t size = m_reader.byte();
    if (m_reader.overrun()) return false;
    if (size == 0) return true;
    uint8_t data[3];
    if (looping && size == sizeof data && m_loopCount < 0) {
        if (!m_reader.bytes(data, sizeof data)) return false;
        if (data[0] == 1) m_loopCount = data[1] | data[2] << 8;
    } else if (!m_reader.skip(size)) {
        return false;
    }
    return m_reader.skip_sub_blocks();
}

int GifRenderer::read_image(int xOffset, int yOffset, uint16_t& delay) {
    m_descriptor.left = m_reader.word();
    m_descriptor.top = m_reader.word();
    m_descriptor.xSize = m_reader.word();
    m_descriptor.ySize = m_reader.word();
    m_descriptor.flags = m_reader.byte();
    if (m_reader.overrun()) return 1;

    int numColors = m_descriptor.numColors;
    if ((m_descriptor.flags & kColourTableFlag) != 0) {
        // Read with its own size so the reader stays in step with the file; it bounds this
        // image's indices and stays in the shared table for later images.
        numColors = colour_table_size(m_descriptor.flags);
        if (!read_colour_table(numColors)) return 1;
    }
    delay = m_delay;
    const bool drawn =
        draw_image(xOffset + m_descriptor.left, yOffset + m_descriptor.top, numColors);
    return drawn ? 0 : 1;
}

bool GifRenderer::draw_image(int xStart, int yStart, int numColors) {
    const uint8_t minCodeSize = m_reader.byte();
    if (m_reader.overrun()) return false;
    m_lzw.start(minCodeSize, m_reader);
    note_image_rect(xStart, yStart);

    const bool interlaced = (m_descriptor.flags & kInterlacedFlag) != 0;
    int row = 0;
    int pass = 0;
    for (int n = 0; n < m_descriptor.ySize; ++n) {
        bool ended = false;
        if (!draw_row(xStart, yStart + row, numColors, ended)) return false;
        if (ended) break;  // an early end code: the rest of the image stays as it was
        row = interlaced ? gif_interlaced_next_row(row, m_descriptor.ySize, pass) : row + 1;
    }
    return m_lzw.finish();
}

// Collects the row's indices into runs and writes each run as one span when it is complete.
bool GifRenderer::draw_row(int xStart, int y, int numColors, bool& ended) {
    int runStart = 0;
    int runIndex = -1;
    for (int i = 0; i < m_descriptor.xSize; ++i) {
        const int index = m_lzw.next_index();
        if (index == GifLzwDecoder::kEndCode) {
            ended = true;  // the run being collected is not written
            return true;
        }
        if (index < 0 || index >= numColors) return false;
        if (index != runIndex) {
            if (runIndex >= 0) write_span(y, xStart + runStart, xStart + i - 1, runIndex);
            runStart = i;
            runIndex = index;
        }
    }
    if (runIndex >= 0) write_span(y, xStart + runStart, xStart + m_descriptor.xSize - 1, runIndex);
    return true;
}

void GifRenderer::note_image_rect(int xStart, int yStart) {
    const int x0 = std::max(xStart, 0);
    const int y0 = std::max(yStart, 0);
    const int x1 = std::min(xStart + m_descriptor.xSize, m_canvasWidth);
    const int y1 = std::min(yStart + m_descriptor.ySize, m_canvasHeight);
    m_lastRect = x0 < x1 && y0 < y1 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

void GifRenderer::write_span(int y, int x0, int x1, int index) {
    if (index == m_transIndex || m_pixels == nullptr) return;
    if (y < 0 || y >= m_canvasHeight) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_canvasWidth - 1);
    if (x0 > x1) return;
    uint32_t* row = m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_canvasWidth);
    std::fill(row + x0, row + x1 + 1, m_colorTable[static_cast<size_t>(index)]);
}

}  // namespace orvelo
