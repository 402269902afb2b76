// Header parsing of the JPEG decoder: the pool, the marker segments up to the scan header, and
// the Huffman and quantisation tables they carry.
#include "picture/jpeg/jpeg_decoder.h"

#include <cstddef>
#include <cstring>

#include "picture/jpeg/jpeg_tables.h"

namespace orvelo {

using jpeg_detail::HuffmanTable;
using jpeg_detail::kFastBits;
using jpeg_detail::kInputBufferSize;

namespace {

constexpr uintptr_t kPoolAlign = 8;

void* pool_alloc(JpegDecoder& d, uint32_t size) {
    const uint32_t rounded = (size + (kPoolAlign - 1)) & ~uint32_t(kPoolAlign - 1);
    if (rounded < size || d.poolLeft < rounded) return nullptr;
    void* block = d.poolNext;
    d.poolNext += rounded;
    d.poolLeft -= rounded;
    return block;
}

// Records the refusal detail beside a result, so that the words shown to the user can say why.
JpegResult refuse(JpegDecoder& d, JpegResult code, JpegRefusal why) {
    d.refusal = why;
    return code;
}

JpegResult read_exact(JpegDecoder& d, uint8_t* buffer, unsigned count) {
    if (count == 0) return DEC_OK;
    if (d.read(&d, buffer, count) != count)
        return refuse(d, DEC_INPUT_ERROR, JpegRefusal::Truncated);
    d.streamOffset += count;
    return DEC_OK;
}

JpegResult skip_bytes(JpegDecoder& d, unsigned count) {
    if (count == 0) return DEC_OK;
    if (d.read(&d, nullptr, count) != count)
        return refuse(d, DEC_INPUT_ERROR, JpegRefusal::Truncated);
    d.streamOffset += count;
    return DEC_OK;
}

// Bytes before the start-of-image marker are ignored, so that a picture with leading junk
// (or one embedded after a header of another format) still opens.
JpegResult find_start_of_image(JpegDecoder& d) {
    uint8_t previous = 0;
    for (;;) {
        uint8_t byte = 0;
        if (d.read(&d, &byte, 1) != 1) return refuse(d, DEC_INPUT_ERROR, JpegRefusal::NotJpeg);
        ++d.streamOffset;
        if (previous == 0xFF && byte == 0xD8) return DEC_OK;
        previous = byte;
    }
}

unsigned be16(const uint8_t* p) {
    return unsigned(p[0]) << 8 | p[1];
}

// A marker and its segment length into `head`. Any marker may be preceded by 0xFF fill bytes:
// while the byte after a 0xFF is 0xFF again, it is a fill byte and the next one is read in its
// place. Each fill byte is a byte of input, so a run of them ends at the end of the input.
JpegResult read_marker_head(JpegDecoder& d, uint8_t head[4]) {
    if (JpegResult r = read_exact(d, head, 2); r != DEC_OK) return r;
    while (head[0] == 0xFF && head[1] == 0xFF) {
        if (JpegResult r = read_exact(d, head + 1, 1); r != DEC_OK) return r;
    }
    return read_exact(d, head + 2, 2);
}

// What a frame header declares, kept even when the frame is refused, so that a user can be
// told the size and layout of a picture this decoder does not handle.
void note_frame(JpegDecoder& d, const uint8_t* body, unsigned n) {
    if (n < 6) return;
    d.height = uint16_t(be16(body + 1));
    d.width = uint16_t(be16(body + 3));
    d.frameComponents = body[5];
    for (unsigned i = 0; i < 4 && i < body[5] && 8 + 3 * i < n; ++i)
        d.frameSampling[i] = body[7 + 3 * i];
}

JpegResult parse_frame(JpegDecoder& d, const uint8_t* body, unsigned n) {
    if (n < 6) return refuse(d, DEC_BAD_DATA, JpegRefusal::BadSegment);
    note_frame(d, body, n);
    const unsigned components = body[5];
    if (components != 1 && components != 3)
        return refuse(d, DEC_UNSUPPORTED,
                      components == 4 ? JpegRefusal::Cmyk : JpegRefusal::ComponentCount);
    // The fields read below must lie inside the segment, not in what the buffer held before.
    if (n < 6 + 3 * components) return refuse(d, DEC_BAD_DATA, JpegRefusal::BadSegment);
    if (body[0] != 8) return refuse(d, DEC_UNSUPPORTED, JpegRefusal::Precision);
    d.components = uint8_t(components);
    for (unsigned i = 0; i < components; ++i) {
        const uint8_t id = body[6 + 3 * i];
        const uint8_t sampling = body[7 + 3 * i];
        const uint8_t table = body[8 + 3 * i];
        const bool samplingOk =
            i == 0 ? (sampling == 0x11 || sampling == 0x22 || sampling == 0x21) : sampling == 0x11;
        if (!samplingOk) return refuse(d, DEC_UNSUPPORTED, JpegRefusal::Sampling);
        if (table > 3) return refuse(d, DEC_UNSUPPORTED, JpegRefusal::TableLayout);
        d.componentIds[i] = id;
        d.quantIds[i] = table;
    }
    // A lone component is coded in a non-interleaved scan, whose MCU is one block whatever
    // sampling the frame declares; reading four blocks per MCU would scramble the picture.
    const uint8_t sampling = body[7];
    d.mcuWidth = components == 1 ? 1 : uint8_t(sampling >> 4);
    d.mcuHeight = components == 1 ? 1 : uint8_t(sampling & 15);
    return DEC_OK;
}

JpegResult parse_restart_interval(JpegDecoder& d, const uint8_t* body, unsigned n) {
    if (n < 2) return refuse(d, DEC_BAD_DATA, JpegRefusal::BadSegment);
    d.restartInterval = uint16_t(be16(body));
    return DEC_OK;
}

// Canonical codes per length, with the 16-bit wrap of the code counter, and the lookup on
// the first kFastBits bits. Within one length the codes are consecutive, so a value v of that
// length is the k-th code exactly when (v - first code) mod 65536 = k < count; the shortest
// length that matches wins, as when the bits are taken one at a time.
void build_huffman_lookup(HuffmanTable& t, const uint8_t* symbols) {
    uint32_t code = 0;
    uint16_t index = 0;
    for (unsigned len = 1; len <= 16; ++len) {
        t.firstCode[len] = uint16_t(code);
        t.firstSymbol[len] = index;
        code = ((code + t.counts[len]) << 1) & 0xFFFF;
        index = uint16_t(index + t.counts[len]);
    }
    for (uint32_t i = 0; i < (1u << kFastBits); ++i) {
        t.fast[i] = 0;
        for (unsigned len = 1; len <= kFastBits; ++len) {
            const uint32_t v = i >> (kFastBits - len);
            const uint32_t k = (v - t.firstCode[len]) & 0xFFFF;
            if (k < t.counts[len]) {
                t.fast[i] = uint16_t(len << 8 | symbols[t.firstSymbol[len] + k]);
                break;
            }
        }
    }
}

// Run and value of the short AC codes whose value bits follow within the same lookup.
void build_fast_ac(const HuffmanTable& t, int32_t* fastAc) {
    for (uint32_t i = 0; i < (1u << kFastBits); ++i) {
        fastAc[i] = 0;
        const uint32_t entry = t.fast[i];
        if (entry == 0) continue;
        const uint32_t len = entry >> 8;
        const uint32_t run = (entry >> 4) & 15;
        const uint32_t size = entry & 15;
        if (size == 0 || len + size > kFastBits) continue;
        const uint32_t bits = (i >> (kFastBits - len - size)) & ((1u << size) - 1);
        const int32_t value = jpeg_detail::extend(bits, size);
        fastAc[i] = int32_t(uint32_t(value) << 16 | run << 8 | (len + size));
    }
}

JpegResult parse_one_huffman_table(JpegDecoder& d, const uint8_t*& p, const uint8_t* end) {
    if (end - p < 17) return refuse(d, DEC_BAD_DATA, JpegRefusal::BadSegment);
    const uint8_t c = *p++;
    if ((c & 0xEE) != 0) return refuse(d, DEC_BAD_DATA, JpegRefusal::BadSegment);
    const unsigned cls = c >> 4;
    const unsigned id = c & 15;
    unsigned total = 0;
    for (unsigned len = 1; len <= 16; ++len) total += p[len - 1];
    if (end - (p + 16) < ptrdiff_t(total)) return refuse(d, DEC_BAD_DATA, JpegRefusal::BadSegment);
    // A table defined again takes the place of the first, lookups and all, so that repeated
    // definitions do not use up the pool.
    HuffmanTable* table = d.huffman[id][cls];
    if (table == nullptr) {
        table = static_cast<HuffmanTable*>(pool_alloc(d, uint32_t(sizeof(HuffmanTable))));
        int32_t* fastAc = nullptr;
        if (cls == 1) fastAc = static_cast<int32_t*>(pool_alloc(d, 4u << kFastBits));
        if (table == nullptr || (cls == 1 && fastAc == nullptr))
            return refuse(d, DEC_POOL_EXHAUSTED, JpegRefusal::PoolTooSmall);
        table->fastAc = fastAc;
    }
    auto* symbols = static_cast<uint8_t*>(pool_alloc(d, uint32_t(total)));
    if (total > 0 && symbols == nullptr)
        return refuse(d, DEC_POOL_EXHAUSTED, JpegRefusal::PoolTooSmall);
    table->counts[0] = 0;
    std::memcpy(table->counts + 1, p, 16);
    p += 16;
    if (total > 0) std::memcpy(symbols, p, total);
    p += total;
    if (cls == 0) {
        for (unsigned i = 0; i < total; ++i)
            if (symbols[i] > 11) return refuse(d, DEC_BAD_DATA, JpegRefusal::BadSegment);
    }
    table->symbolCount = uint16_t(total);
    table->symbols = symbols;
    build_huffman_lookup(*table, symbols);
    if (cls == 1) build_fast_ac(*table, table->fastAc);
    d.huffman[id][cls] = table;
    return DEC_OK;
}

JpegResult parse_huffman_tables(JpegDecoder& d, const uint8_t* body, unsigned n) {
    const uint8_t* p = body;
    const uint8_t* end = body + n;
    while (p < end) {
        if (JpegResult r = parse_one_huffman_table(d, p, end); r != DEC_OK) return r;
    }
    return DEC_OK;
}

JpegResult parse_quant_tables(JpegDecoder& d, const uint8_t* body, unsigned n) {
    const uint8_t* p = body;
    const uint8_t* end = body + n;
    while (p < end) {
        if (end - p < 65) return refuse(d, DEC_BAD_DATA, JpegRefusal::BadSegment);
        const uint8_t property = *p++;
        // 16-bit tables belong to extended JPEG; say so rather than "damaged".
        if ((property & 0xF0) != 0) return refuse(d, DEC_BAD_DATA, JpegRefusal::Extended);
        auto* factors = static_cast<int32_t*>(pool_alloc(d, 64 * sizeof(int32_t)));
        if (factors == nullptr) return refuse(d, DEC_POOL_EXHAUSTED, JpegRefusal::PoolTooSmall);
        for (unsigned k = 0; k < 64; ++k) {
            const unsigned z = jpeg_detail::kZigzag[k];
            factors[z] = int32_t(p[k]) * int32_t(jpeg_detail::kIdctScale[z]);
        }
        p += 64;
        d.dequant[property & 3] = factors;
    }
    return DEC_OK;
}

// Three components are YCbCr unless the picture says RGB: component ids 'R', 'G', 'B' or an
// Adobe segment with transform 0. Converting RGB as YCbCr would give wrong colours.
bool coded_as_rgb(const JpegDecoder& d) {
    if (d.components != 3) return false;
    if (d.adobeTransform == 0) return true;
    return d.componentIds[0] == 'R' && d.componentIds[1] == 'G' && d.componentIds[2] == 'B';
}

JpegResult check_scan_tables(JpegDecoder& d) {
    for (unsigned c = 0; c < d.components; ++c) {
        const unsigned set = d.tableSet[c];
        if (d.huffman[set][0] == nullptr || d.huffman[set][1] == nullptr ||
            d.dequant[d.quantIds[c]] == nullptr)
            return refuse(d, DEC_BAD_DATA, JpegRefusal::MissingTables);
    }
    return DEC_OK;
}

JpegResult allocate_mcu_buffers(JpegDecoder& d) {
    const unsigned blocks = unsigned(d.mcuWidth) * d.mcuHeight;
    if (blocks == 0) return refuse(d, DEC_BAD_DATA, JpegRefusal::BadSegment);
    // The pixel area holds the whole MCU (blocks x 64 pixels x 3 bytes), so the colour
    // conversion never runs on into the sample blocks it is still reading.
    const uint32_t pixelBytes = blocks * 64 * 3;
    d.coefficients = static_cast<int32_t*>(pool_alloc(d, (blocks + 2) * 64 * sizeof(int32_t)));
    d.work = static_cast<uint8_t*>(pool_alloc(d, pixelBytes));
    d.mcuBuffer = static_cast<uint8_t*>(pool_alloc(d, (blocks + 2) * 64));
    if (d.coefficients == nullptr || d.work == nullptr || d.mcuBuffer == nullptr)
        return refuse(d, DEC_POOL_EXHAUSTED, JpegRefusal::PoolTooSmall);
    return DEC_OK;
}

// Reads up to the next multiple of 512 bytes from the start of the input, so that every
// later refill of the input buffer starts on such a boundary.
void prime_input(JpegDecoder& d) {
    const unsigned r = d.streamOffset % kInputBufferSize;
    d.bytesLeft = 0;
    d.readPos = d.inputBuffer;
    if (r == 0) return;
    unsigned got = d.read(&d, d.inputBuffer + r, kInputBufferSize - r);
    if (got > kInputBufferSize - r) got = 0;  // a callback that claims more than asked for
    d.readPos = d.inputBuffer + r;
    d.bytesLeft = got;
}

JpegResult parse_scan(JpegDecoder& d, const uint8_t* body, unsigned n) {
    if (d.width == 0 || d.height == 0) return refuse(d, DEC_BAD_DATA, JpegRefusal::NoSize);
    if (n < 1) return refuse(d, DEC_BAD_DATA, JpegRefusal::BadSegment);
    if (body[0] != d.components) return refuse(d, DEC_UNSUPPORTED, JpegRefusal::SeparateScans);
    if (n < 1 + 2u * d.components) return refuse(d, DEC_BAD_DATA, JpegRefusal::BadSegment);
    for (unsigned c = 0; c < d.components; ++c) {
        const uint8_t selector = body[2 + 2 * c];
        if (selector != 0x00 && selector != 0x11)
            return refuse(d, DEC_UNSUPPORTED, JpegRefusal::TableLayout);
        d.tableSet[c] = selector & 1;
    }
    if (JpegResult r = check_scan_tables(d); r != DEC_OK) return r;
    if (coded_as_rgb(d)) return refuse(d, DEC_UNSUPPORTED, JpegRefusal::RgbColour);
    if (JpegResult r = allocate_mcu_buffers(d); r != DEC_OK) return r;
    prime_input(d);
    return DEC_OK;
}

// APP14 "Adobe" carries the colour transform; everything else in application segments is
// skipped unread.
JpegResult parse_adobe_segment(JpegDecoder& d, unsigned n) {
    constexpr unsigned kAdobeBody = 12;
    if (n < kAdobeBody) return skip_bytes(d, n);
    if (JpegResult r = read_exact(d, d.inputBuffer, kAdobeBody); r != DEC_OK) return r;
    if (std::memcmp(d.inputBuffer, "Adobe", 5) == 0) d.adobeTransform = d.inputBuffer[11];
    return skip_bytes(d, n - kAdobeBody);
}

JpegRefusal frame_type_refusal(uint8_t marker) {
    switch (marker) {
        case 0xC1:
            return JpegRefusal::Extended;
        case 0xC2:
        case 0xC6:
        case 0xCA:
        case 0xCE:
            return JpegRefusal::Progressive;
        case 0xC3:
        case 0xC7:
        case 0xCB:
        case 0xCF:
            return JpegRefusal::Lossless;
        case 0xC9:
        case 0xCD:
            return JpegRefusal::Arithmetic;
        default:
            return JpegRefusal::Hierarchical;
    }
}

bool is_unsupported_frame(uint8_t marker) {
    return marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool is_parsed_segment(uint8_t marker) {
    return marker == 0xC0 || marker == 0xDD || marker == 0xC4 || marker == 0xDB || marker == 0xDA;
}

JpegResult parse_segment_body(JpegDecoder& d, uint8_t marker, unsigned n) {
    if (n > kInputBufferSize) return refuse(d, DEC_SEGMENT_TOO_LONG, JpegRefusal::TableTooLong);
    if (JpegResult r = read_exact(d, d.inputBuffer, n); r != DEC_OK) return r;
    const uint8_t* body = d.inputBuffer;
    switch (marker) {
        case 0xC0:
            return parse_frame(d, body, n);
        case 0xDD:
            return parse_restart_interval(d, body, n);
        case 0xC4:
            return parse_huffman_tables(d, body, n);
        case 0xDB:
            return parse_quant_tables(d, body, n);
        default:
            return parse_scan(d, body, n);
    }
}

}  // namespace

JpegResult jpeg_decoder_parse_headers(JpegDecoder* decoder, JpegReadFn read, void* pool,
                                      uint32_t poolSize, void* device) {
    JpegDecoder& d = *decoder;
    d = JpegDecoder{};
    d.read = read;
    d.device = device;
    d.adobeTransform = 0xFF;
    // Tables in the pool hold 32-bit values; start it on an aligned address.
    auto* base = static_cast<uint8_t*>(pool);
    const uint32_t misalign = uint32_t(reinterpret_cast<uintptr_t>(base) & (kPoolAlign - 1));
    const uint32_t pad = misalign ? uint32_t(kPoolAlign) - misalign : 0;
    d.poolNext = base + (pad < poolSize ? pad : poolSize);
    d.poolLeft = pad < poolSize ? poolSize - pad : 0;
    d.inputBuffer = static_cast<uint8_t*>(pool_alloc(d, kInputBufferSize));
    if (d.inputBuffer == nullptr) return refuse(d, DEC_POOL_EXHAUSTED, JpegRefusal::PoolTooSmall);
    d.readPos = d.inputBuffer;

    if (JpegResult r = find_start_of_image(d); r != DEC_OK) return r;
    for (;;) {
        uint8_t head[4];
        if (JpegResult r = read_marker_head(d, head); r != DEC_OK) return r;
        const unsigned length = be16(head + 2);
        // Length 2 is an empty segment (an empty comment, say): legal, and skipped like any.
        if (head[0] != 0xFF || length < 2) return refuse(d, DEC_BAD_DATA, JpegRefusal::BadSegment);
        const unsigned n = length - 2;
        const uint8_t marker = head[1];
        JpegResult r = DEC_OK;
        if (is_parsed_segment(marker)) {
            r = parse_segment_body(d, marker, n);
            if (r == DEC_OK && marker == 0xDA) return DEC_OK;
        } else if (is_unsupported_frame(marker)) {
            if (n <= kInputBufferSize && read_exact(d, d.inputBuffer, n) == DEC_OK)
                note_frame(d, d.inputBuffer, n);
            r = refuse(d, DEC_UNSUPPORTED, frame_type_refusal(marker));
        } else if (marker == 0xD9) {
            r = refuse(d, DEC_UNSUPPORTED, JpegRefusal::NoImage);
        } else if (marker == 0xEE) {
            r = parse_adobe_segment(d, n);
        } else {
            r = skip_bytes(d, n);
        }
        if (r != DEC_OK) return r;
    }
}

std::string_view jpeg_sampling_name(const JpegDecoder& d) {
    if (d.components == 1) return "greyscale";
    if (d.mcuWidth == 1) return "4:4:4";
    if (d.mcuHeight == 1) return "4:2:2";
    return "4:2:0";
}

}  // namespace orvelo
