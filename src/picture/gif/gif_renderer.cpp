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
// At least the widest row (65535 pixels).
constexpr int64_t kMostIndicesAtOnce = int64_t{1} << 16;

bool is_gif_signature(const uint8_t (&sig)[6]) {
    return sig[0] == 'G' && sig[1] == 'I' && sig[2] == 'F' && sig[3] == '8' &&
           (sig[4] == '7' || sig[4] == '9') && sig[5] == 'a';
}

int colour_table_size(int packed) {
    return 2 << (packed & 7);
}

}  // namespace

int gif_interlaced_row(int n, int height) {
    const int firstPass = (height + 7) / 8;  // rows 0, 8, 16 ...
    if (n < firstPass) return n * 8;
    n -= firstPass;
    const int secondPass = (height + 3) / 8;  // rows 4, 12, 20 ...
    if (n < secondPass) return 4 + n * 8;
    n -= secondPass;
    const int thirdPass = (height + 1) / 4;  // rows 2, 6, 10 ...
    if (n < thirdPass) return 2 + n * 4;
    n -= thirdPass;
    return 1 + n * 2;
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
    m_lzw.start(minCodeSize, numColors, m_reader);
    note_image_rect(xStart, yStart);
    if (!draw_rows(xStart, yStart)) return false;
    return m_lzw.finish();
}

// The codes' strings into the image's rows, straight onto the canvas, until every row is
// full; an early end code leaves the rest as it was, damage ends the image with false.
bool GifRenderer::draw_rows(int xStart, int yStart) {
    const int width = m_descriptor.xSize;
    if (width == 0 || m_descriptor.ySize == 0) return true;
    m_rows = {};
    m_rows.xStart = xStart;
    m_rows.yStart = yStart;
    m_rows.visibleFrom = std::clamp(-xStart, 0, width);
    m_rows.visibleTo = std::clamp(m_canvasWidth - xStart, 0, width);
    enter_row();
    for (;;) {
        const uint8_t* indices = nullptr;
        int status = 0;
        // Every pixel left in the image, up to a bound on what one call holds: small images
        // are decoded in one go, large ones a good many rows at a time.
        const int64_t left =
            static_cast<int64_t>(width) * (m_descriptor.ySize - m_rows.number) - m_rows.x;
        int n = m_lzw.decode(static_cast<int>(std::min<int64_t>(left, kMostIndicesAtOnce)), indices,
                             status);
        while (n > 0) {
            const int part = std::min(n, width - m_rows.x);
            put(indices, part);
            indices += part;
            n -= part;
            // What is left of the last string once every row is full is passed over.
            if (m_rows.x == width && !next_row()) return true;
        }
        if (status != 0) return status == GifLzwDecoder::kEndCode;
    }
}

void GifRenderer::enter_row() {
    Rows& r = m_rows;
    const bool interlaced = (m_descriptor.flags & kInterlacedFlag) != 0;
    const int y =
        r.yStart + (interlaced ? gif_interlaced_row(r.number, m_descriptor.ySize) : r.number);
    const bool shows =
        m_pixels != nullptr && y >= 0 && y < m_canvasHeight && r.visibleFrom < r.visibleTo;
    r.line =
        shows ? m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_canvasWidth) : nullptr;
    r.x = 0;
    r.held = 0;
}

// The row is full: its held run is drawn, and the next row begins (false: it was the last).
bool GifRenderer::next_row() {
    fill(m_rows.held, m_rows.x, m_rows.heldIndex);
    if (++m_rows.number == m_descriptor.ySize) return false;
    enter_row();
    return true;
}

// The next `count` indices of the row (no more than it has room for): all but the run at
// their end are drawn, with the run held back before them when that ends here.
void GifRenderer::put(const uint8_t* indices, int count) {
    Rows& r = m_rows;
    const int x = r.x;
    r.x += count;
    if (r.line == nullptr) return;
    const int last = indices[count - 1];
    int runStart = count - 1;
    while (runStart > 0 && indices[runStart - 1] == last) --runStart;
    if (runStart == 0 && (r.held == x || r.heldIndex == last)) {
        r.heldIndex = last;  // the held run goes on, or these indices start it
        return;
    }
    fill(r.held, x, r.heldIndex);
    const int from = std::max(x, r.visibleFrom);
    const int to = std::min(x + runStart, r.visibleTo);
    if (from < to) {
        uint32_t* const out = r.line + (r.xStart + from);
        const uint8_t* const in = indices + (from - x);
        const int transparent = m_transIndex;
        for (int i = 0; i < to - from; ++i) {
            if (in[i] != transparent) out[i] = m_colorTable[in[i]];
        }
    }
    r.held = x + runStart;
    r.heldIndex = last;
}

// Image columns [from, to) of the current row in the colour of `index`, where they show.
void GifRenderer::fill(int from, int to, int index) {
    const Rows& r = m_rows;
    if (r.line == nullptr || index == m_transIndex) return;
    from = std::max(from, r.visibleFrom);
    to = std::min(to, r.visibleTo);
    if (from >= to) return;
    uint32_t* const out = r.line + (r.xStart + from);
    std::fill(out, out + (to - from), m_colorTable[static_cast<size_t>(index)]);
}

void GifRenderer::note_image_rect(int xStart, int yStart) {
    const int x0 = std::max(xStart, 0);
    const int y0 = std::max(yStart, 0);
    const int x1 = std::min(xStart + m_descriptor.xSize, m_canvasWidth);
    const int y1 = std::min(yStart + m_descriptor.ySize, m_canvasHeight);
    m_lastRect = x0 < x1 && y0 < y1 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

}  // namespace orvelo
