/*
 * Decodes a picture MCU by MCU from a JpegDecoder whose headers are already parsed. For each MCU
 * the entry function handles a due restart marker, has the blocks decoded into Decoder::mcu, then
 * has them converted to RGB in Decoder::work, scaled, clipped and emitted. Input position, buffer
 * and DC predictors live in the caller's record and advance with the decoding, so a second run
 * needs the headers parsed again. The first result other than DEC_OK ends the run and is returned.
 */
#include "support/jpeg_reference_decoder.h"

#include <cstring>
#include <memory>
#include <vector>

namespace orvelo::test {

namespace {

// Maps a coefficient's place in the stream to its row-major place in the block: index 2 goes to 8,
// the start of the second row.
constexpr uint8_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// 32-bit wrap of a wider intermediate value.
int32_t w(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

uint8_t clip(int32_t v) {
    const uint32_t i = static_cast<uint32_t>(v) & 0x3FF;
    return i < 256 ? uint8_t(i) : i < 512 ? 255 : 0;
}

// mask marks the next bit to take from *current; 0 means that byte is used up.
struct Reader {
    JpegDecoder& d;
    uint8_t mask = 0;
    uint8_t* current = nullptr;
    JpegResult error = DEC_OK;
};

// One byte from the input buffer, refilled 512 bytes at a time; false at the end.
bool fetch(Reader& r) {
    JpegDecoder& d = r.d;
    if (d.bytesLeft == 0) {
        unsigned got = d.read(&d, d.inputBuffer, 512);
        // A reader that claims more than was asked for is treated as the end of input.
        if (got > 512) got = 0;
        if (got == 0) return false;
        d.readPos = d.inputBuffer;
        d.bytesLeft = got;
    }
    r.current = d.readPos++;
    --d.bytesLeft;
    return true;
}

// n bits, most significant first, one at a time; -1 on error (in r.error).
int32_t take_bits(Reader& r, unsigned n) {
    int32_t value = 0;
    bool sawFF = false;
    for (unsigned i = 0; i < n; ++i) {
        // A byte is fetched only when a bit is needed, so after the last bit of an interval the
        // input stands right at the marker that restart() reads. A data byte 0xFF arrives as 0xFF
        // 0x00; the zero is overwritten with 0xFF so that current points at the real value.
        while (r.mask == 0) {
            if (!fetch(r)) {
                r.error = DEC_INPUT_ERROR;
                return -1;
            }
            if (sawFF) {
                if (*r.current != 0x00) {
                    r.error = DEC_BAD_DATA;
                    return -1;
                }
                *r.current = 0xFF;
                sawFF = false;
                r.mask = 0x80;
            } else if (*r.current == 0xFF) {
                sawFF = true;
            } else {
                r.mask = 0x80;
            }
        }
        value = value * 2 + ((*r.current & r.mask) ? 1 : 0);
        r.mask = uint8_t(r.mask >> 1);
    }
    return value;
}

struct Table {
    uint8_t counts[17];
    std::vector<uint16_t> codes;
    std::vector<uint8_t> symbols;
};

Table canonical(const jpeg_detail::HuffmanTable& t) {
    Table out;
    std::memcpy(out.counts, t.counts, sizeof out.counts);
    out.symbols.assign(t.symbols, t.symbols + t.symbolCount);
    uint16_t code = 0;
    // Codes count up within a length and double on the way to the next. Two codes of length 2 and
    // one of length 3 become 00, 01 and 100.
    for (unsigned len = 1; len <= 16; ++len) {
        for (unsigned i = 0; i < t.counts[len]; ++i) out.codes.push_back(code++);
        code = uint16_t(code << 1);
    }
    return out;
}

int decode_symbol(Reader& r, const Table& t) {
    int32_t v = 0;
    size_t first = 0;
    for (unsigned len = 1; len <= 16; ++len) {
        const int32_t bit = take_bits(r, 1);
        if (bit < 0) return -1;
        v = 2 * v + bit;
        // Only codes of the current length are compared, since 00 and 000 have the same value;
        // first is the index where that length begins.
        for (size_t i = first; i < first + t.counts[len]; ++i)
            if (t.codes[i] == v) return t.symbols[i];
        first += t.counts[len];
    }
    r.error = DEC_BAD_DATA;
    return -1;
}

// Turns n raw bits into a signed value: for n = 3, 4..7 stay as they are and 0..3 become -7..-4,
// so 2 gives -5. n must be at least 1.
int32_t extend(int32_t v, unsigned n) {
    return v < (1 << (n - 1)) ? v - ((1 << n) - 1) : v;
}

void idct_1d(int32_t s0, int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5, int32_t s6,
             int32_t s7, int32_t o[8]) {
    const int32_t a = w(int64_t(s0) + s4), b = w(int64_t(s0) - s4), d = w(int64_t(s2) + s6);
    // Multipliers carry 12 fraction bits, so 5792 is about 1.414. The product wraps to 32 bits
    // before the shift, and that order affects the result for large inputs.
    const int32_t c = w(int64_t(w(int64_t(w(int64_t(s2) - s6)) * 5792) >> 12) - d);
    const int32_t e0 = w(int64_t(a) + d), e3 = w(int64_t(a) - d);
    const int32_t e1 = w(int64_t(c) + b), e2 = w(int64_t(b) - c);
    const int32_t p = w(int64_t(s1) - s7), q = w(int64_t(s1) + s7);
    const int32_t r = w(int64_t(s5) - s3), u = w(int64_t(s5) + s3);
    const int32_t z7 = w(int64_t(u) + q);
    int32_t z5 = w(int64_t(w(int64_t(q) - u)) * 5792) >> 12;
    const int32_t t = w(int64_t(w(int64_t(p) + r)) * 7568) >> 12;
    int32_t z4 = w(int64_t(t) - (w(int64_t(p) * 4433) >> 12));
    const int32_t z6 = w(int64_t(w(int64_t(t) - (w(int64_t(r) * 10703) >> 12))) - z7);
    // z5 must be reduced first, because z4 is then reduced by the new z5.
    z5 = w(int64_t(z5) - z6);
    z4 = w(int64_t(z4) - z5);
    o[0] = w(int64_t(e0) + z7);
    o[7] = w(int64_t(e0) - z7);
    o[1] = w(int64_t(e1) + z6);
    o[6] = w(int64_t(e1) - z6);
    o[2] = w(int64_t(e2) + z5);
    o[5] = w(int64_t(e2) - z5);
    o[3] = w(int64_t(e3) + z4);
    o[4] = w(int64_t(e3) - z4);
}

// Transforms the columns in place, destroying the coefficients, then the rows into out.
void idct(int32_t* c, uint8_t* out) {
    int32_t o[8];
    for (int col = 0; col < 8; ++col) {
        idct_1d(c[col], c[col + 8], c[col + 16], c[col + 24], c[col + 32], c[col + 40], c[col + 48],
                c[col + 56], o);
        for (int k = 0; k < 8; ++k) c[col + 8 * k] = o[k];
    }
    for (int row = 0; row < 8; ++row) {
        const int32_t* s = c + 8 * row;
        // Samples carry 8 fraction bits here, so 32768 is the level shift of 128. Added to the
        // first input, it reaches all eight outputs equally.
        idct_1d(w(int64_t(s[0]) + 32768), s[1], s[2], s[3], s[4], s[5], s[6], s[7], o);
        for (int k = 0; k < 8; ++k) out[8 * row + k] = clip(o[k] >> 8);
    }
}

// The second index of tables is 0 for DC and 1 for AC. mcu holds the luma blocks first, then one
// Cb and one Cr block.
struct Decoder {
    JpegDecoder& d;
    Reader reader;
    Table tables[2][2];
    uint8_t mcu[6 * 64];
    uint8_t work[16 * 16 * 3];
};

JpegResult decode_block(Decoder& dec, unsigned c, uint8_t* out) {
    JpegDecoder& d = dec.d;
    Reader& r = dec.reader;
    const unsigned set = d.tableSet[c];
    const int32_t* factor = d.dequant[d.quantIds[c]];
    const int s = decode_symbol(r, dec.tables[set][0]);
    if (s < 0) return r.error;
    int32_t pred = d.dcPredictor[c];
    if (s > 0) {
        const int32_t e = take_bits(r, unsigned(s));
        if (e < 0) return r.error;
        // The stream codes the difference from the component's previous DC: predictor 10 with 3
        // bits 010 gives 10 - 5 = 5. Size 0 leaves it unchanged.
        pred = int16_t(pred + extend(e, unsigned(s)));
        d.dcPredictor[c] = int16_t(pred);
    }
    int32_t coef[64] = {};
    coef[0] = w(int64_t(pred) * factor[0]) >> 8;
    unsigned i = 1;
    do {
        const int rs = decode_symbol(r, dec.tables[set][1]);
        if (rs < 0) return r.error;
        if (rs == 0) break;
        // The high four bits count zeros to skip, the low four give the value's size: 0x23 at i =
        // 1 skips two and stores a 3-bit value at index 3.
        i += unsigned(rs) >> 4;
        if (i >= 64) return DEC_BAD_DATA;
        const unsigned n = unsigned(rs) & 15;
        if (n != 0) {
            const int32_t v = take_bits(r, n);
            if (v < 0) return r.error;
            const unsigned z = kZigzag[i];
            coef[z] = w(int64_t(extend(v, n)) * factor[z]) >> 8;
        }
        i = i + 1;
    } while (i < 64);
    // A block with only a DC value must take this path, not just for speed: the division truncates
    // towards zero while idct() rounds down, so -100 gives 128 here and 127 there.
    if (i == 1 || d.scale == 3) {
        std::memset(out, clip(coef[0] / 256 + 128), 64);
    } else {
        idct(coef, out);
    }
    return DEC_OK;
}

void ycc_to_rgb(int32_t y, int32_t cbSample, int32_t crSample, uint8_t* px) {
    const int32_t cb = cbSample - 128, cr = crSample - 128;
    // Factors have 10 fraction bits. Division rounds towards zero, which a shift would not: cr =
    // -1 gives -1, not -2.
    px[0] = clip(y + 1435 * cr / 1024);
    px[1] = clip(y - (352 * cb + 731 * cr) / 1024);
    px[2] = clip(y + 1814 * cb / 1024);
}

JpegResult output(Decoder& dec, JpegEmitFn emit, unsigned x, unsigned y) {
    JpegDecoder& d = dec.d;
    const unsigned scale = d.scale;
    const unsigned mx = 8u * d.mcuWidth, my = 8u * d.mcuHeight;
    const unsigned luma = unsigned(d.mcuWidth) * d.mcuHeight;
    unsigned rx = x + mx > d.width ? d.width - x : mx;
    unsigned ry = y + my > d.height ? d.height - y : my;
    rx >>= scale;
    ry >>= scale;
    // A sliver at the edge can vanish when scaled: 4 remaining pixels at scale 3 give 4 >> 3 = 0,
    // and nothing is emitted.
    if (rx == 0 || ry == 0) return DEC_OK;
    JpegRect rect{uint16_t(x >> scale), 0, uint16_t(y >> scale), 0};
    rect.right = uint16_t(rect.left + rx - 1);
    rect.bottom = uint16_t(rect.top + ry - 1);
    const uint8_t* cb = dec.mcu + 64 * luma;
    const uint8_t* cr = dec.mcu + 64 * (luma + 1);
    if (scale < 3) {
        for (unsigned py = 0; py < my; ++py)
            for (unsigned px = 0; px < mx; ++px) {
                // In a 16 x 16 MCU, pixel (10, 0) lies in luma block 1 and uses chroma column 5.
                const unsigned block = px / 8 + (py / 8) * (mx / 8);
                const unsigned ci = (py * 8 / my) * 8 + px * 8 / mx;
                ycc_to_rgb(dec.mcu[64 * block + (py % 8) * 8 + px % 8], cb[ci], cr[ci],
                           dec.work + 3 * (py * mx + px));
            }
        if (scale > 0) {
            // Averages squares of wsq x wsq pixels in place; the write position never passes
            // pixels still to be read.
            const unsigned wsq = 1u << scale;
            unsigned k = 0;
            for (unsigned sy = 0; sy < my / wsq; ++sy)
                for (unsigned sx = 0; sx < mx / wsq; ++sx, ++k)
                    for (unsigned ch = 0; ch < 3; ++ch) {
                        unsigned sum = 0;
                        for (unsigned yy = 0; yy < wsq; ++yy)
                            for (unsigned xx = 0; xx < wsq; ++xx)
                                sum += dec.work[3 * ((sy * wsq + yy) * mx + sx * wsq + xx) + ch];
                        dec.work[3 * k + ch] = uint8_t(sum >> (2 * scale));
                    }
        }
    } else {
        // At scale 3 each block was filled with one DC value, so its first sample stands for all
        // 64.
        for (unsigned b = 0; b < luma; ++b)
            ycc_to_rgb(dec.mcu[64 * b], cb[0], cr[0], dec.work + 3 * b);
    }
    // Closes up the rows of a clipped MCU, as the emitted pixels must be rx wide without gaps.
    const unsigned fullWidth = mx >> scale;
    if (rx < fullWidth)
        for (unsigned row = 0; row < ry; ++row)
            std::memmove(dec.work + 3 * row * rx, dec.work + 3 * row * fullWidth, 3 * rx);
    return emit(&d, dec.work, rect) ? DEC_OK : DEC_INTERRUPTED;
}

JpegResult restart(Decoder& dec, unsigned sequence) {
    Reader& r = dec.reader;
    if (!fetch(r)) return DEC_INPUT_ERROR;
    const unsigned hi = *r.current;
    if (!fetch(r)) return DEC_INPUT_ERROR;
    // 0xFF fill bytes may come before the marker.
    while (hi == 0xFF && *r.current == 0xFF)
        if (!fetch(r)) return DEC_INPUT_ERROR;
    const unsigned m = hi << 8 | *r.current;
    // Drops the padding bits left over from the byte before the marker.
    r.mask = 0;
    // Marker numbers run 0 to 7 and start over, so sequence 8 expects number 0 again.
    if ((m & 0xFFD8) != 0xFFD0 || (m & 7) != (sequence & 7)) return DEC_BAD_DATA;
    dec.d.dcPredictor[0] = dec.d.dcPredictor[1] = dec.d.dcPredictor[2] = 0;
    return DEC_OK;
}

JpegResult decode_mcu(Decoder& dec) {
    JpegDecoder& d = dec.d;
    const unsigned luma = unsigned(d.mcuWidth) * d.mcuHeight;
    for (unsigned b = 0; b < luma + 2; ++b) {
        const unsigned c = b < luma ? 0 : b - luma + 1;
        if (c > 0 && d.components == 1) {
            // 128 is neutral chroma, so a one-component picture comes out grey.
            std::memset(dec.mcu + 64 * b, 128, 64);
            continue;
        }
        if (JpegResult res = decode_block(dec, c, dec.mcu + 64 * b); res != DEC_OK) return res;
    }
    return DEC_OK;
}

}  // namespace

JpegResult reference_jpeg_decode(JpegDecoder* decoder, JpegEmitFn emit, uint8_t scale) {
    if (scale > 3) return DEC_BAD_PARAMETER;
    JpegDecoder& d = *decoder;
    auto dec = std::make_unique<Decoder>(Decoder{d, Reader{d}, {}, {}, {}});
    d.scale = scale;
    d.dcPredictor[0] = d.dcPredictor[1] = d.dcPredictor[2] = 0;
    // A table that is absent keeps zero counts, so any symbol looked up in it ends in
    // DEC_BAD_DATA.
    for (unsigned set = 0; set < 2; ++set)
        for (unsigned cls = 0; cls < 2; ++cls)
            if (d.huffman[set][cls] != nullptr)
                dec->tables[set][cls] = canonical(*d.huffman[set][cls]);
    const unsigned mx = 8u * d.mcuWidth, my = 8u * d.mcuHeight;
    unsigned counter = 0, sequence = 0;
    for (unsigned y = 0; y < d.height; y += my) {
        for (unsigned x = 0; x < d.width; x += mx) {
            JpegResult res = DEC_OK;
            if (d.restartInterval != 0) {
                if (counter == d.restartInterval) {
                    res = restart(*dec, sequence++);
                    // Counts the MCU about to be decoded: with an interval of 2, restarts come
                    // before the third and fifth MCUs.
                    counter = 1;
                } else {
                    ++counter;
                }
            }
            if (res == DEC_OK) res = decode_mcu(*dec);
            if (res == DEC_OK) res = output(*dec, emit, x, y);
            if (res != DEC_OK) return res;
        }
    }
    return DEC_OK;
}

}  // namespace orvelo::test
