// Picture decoding of the JPEG decoder: entropy-coded data to coefficients, coefficients to
// samples, samples to RGB pixels, one MCU at a time.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

#include "picture/jpeg/jpeg_colour.h"
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/jpeg/jpeg_idct.h"
#include "picture/jpeg/jpeg_scan_steps.h"
#include "picture/jpeg/jpeg_tables.h"
#include "platform/cores.h"

namespace orvelo {

using namespace jpeg_detail;

namespace {

// Why the bit buffer stopped taking bytes from the input.
enum InputStop : uint8_t {
    kStopNone = 0,
    kStopMarker = 1,      // 0xFF followed by a byte other than 0x00: a marker
    kStopEnd = 2,         // the input ended
    kStopEndAfterFF = 3,  // the input ended right after a 0xFF
};

// The bits of the entropy-coded data ahead of the decoder, most significant first, kept in
// locals while an MCU is decoded and stored back in the record afterwards. The functions that
// are not inlined take and give them by value: a local whose address reaches another function
// lives in memory, and each code would then wait on a store and a load of the buffer.
struct Bits {
    uint64_t buffer;
    uint32_t count;
};

JpegResult fail(JpegDecoder& d, JpegResult code) {
    d.refusal = code == DEC_INPUT_ERROR ? JpegRefusal::Truncated : JpegRefusal::BadEntropyData;
    return code;
}

// Asking for bits beyond a marker is damaged data; beyond the end, a short input.
JpegResult out_of_data(JpegDecoder& d) {
    return fail(d, d.inputStop == kStopMarker ? DEC_BAD_DATA : DEC_INPUT_ERROR);
}

bool reload_input(JpegDecoder& d) {
    unsigned got = d.read(&d, d.inputBuffer, kInputBufferSize);
    if (got > kInputBufferSize) got = 0;  // a callback that claims more than asked for
    if (got == 0) return false;
    d.readPos = d.inputBuffer;
    d.bytesLeft = got;
    return true;
}

// One raw byte of the input, or -1 at its end.
int next_raw_byte(JpegDecoder& d) {
    if (d.bytesLeft == 0 && !reload_input(d)) return -1;
    --d.bytesLeft;
    return *d.readPos++;
}

// Tops the bit buffer up to more than 56 bits, a byte at a time. This is the one place that
// knows about byte stuffing: 0xFF 0x00 is a data byte 0xFF, and 0xFF followed by anything else
// is a marker, where filling stops until a restart step takes the marker.
// The next eight input bytes, the first one most significant.
inline uint64_t load_be64(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

// With eight bytes in the buffer: takes as many whole bytes as fit, up to the first 0xFF,
// in one go.
inline void refill_plain_bytes(JpegDecoder& d, Bits& bits) {
    const uint64_t w = load_be64(d.readPos);
    // High bit set in each byte of w that is 0xFF (exact: no carries between bytes).
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = ~w;
    const uint64_t ff = ~(((x & kLow7) + kLow7) | x | kLow7);
    const unsigned plain = ff == 0 ? 8 : unsigned(__builtin_clzll(ff)) >> 3;
    const unsigned room = (64 - bits.count) >> 3;
    const unsigned k = plain < room ? plain : room;
    if (k == 0) return;
    const uint64_t taken = k == 8 ? w : w & ~(~uint64_t(0) >> (8 * k));
    bits.buffer |= taken >> bits.count;
    bits.count += 8 * k;
    d.readPos += k;
    d.bytesLeft -= k;
}

// The byte at a time way: stuffed bytes, markers, the end of the input buffer or of the input.
[[gnu::noinline]] Bits refill_bytes(JpegDecoder& d, Bits bits) {
    while (bits.count <= 56 && d.inputStop == kStopNone) {
        const int byte = next_raw_byte(d);
        if (byte < 0) {
            d.inputStop = kStopEnd;
            break;
        }
        if (byte == 0xFF) {
            const int next = next_raw_byte(d);
            if (next != 0) {
                d.inputStop = next < 0 ? kStopEndAfterFF : kStopMarker;
                d.stopMarker = uint8_t(next);
                break;
            }
        }
        bits.buffer |= uint64_t(byte) << (56 - bits.count);
        bits.count += 8;
    }
    return bits;
}

inline void refill(JpegDecoder& d, Bits& bits) {
    if (d.bytesLeft >= 8 && d.inputStop == kStopNone) {
        refill_plain_bytes(d, bits);
        if (bits.count > 56) return;
    }
    bits = refill_bytes(d, bits);
}

inline void consume(Bits& bits, uint32_t n) {
    bits.buffer <<= n;
    bits.count -= n;
}

// Codes longer than the lookup: lengths kFastBits+1..16, shortest match first. The code's
// length << 8 | its symbol; -1 when the data runs out first, -2 for a code that is in no table.
[[gnu::noinline]] int long_symbol(const HuffmanTable& t, Bits bits) {
    for (uint32_t len = kFastBits + 1; len <= 16; ++len) {
        const uint32_t v = uint32_t(bits.buffer >> (64 - len));
        const uint32_t k = (v - t.firstCode[len]) & 0xFFFF;
        if (k < t.counts[len]) {
            if (len > bits.count) return -1;
            return int(len << 8 | t.symbols[t.firstSymbol[len] + k]);
        }
    }
    return bits.count < 16 ? -1 : -2;
}

inline int decode_long_symbol(const HuffmanTable& t, Bits& bits) {
    const int e = long_symbol(t, bits);
    if (e < 0) return e;
    consume(bits, uint32_t(e) >> 8);
    return e & 0xFF;
}

// The next symbol; -1 when the data runs out first, -2 for a code that is in no table.
inline int decode_symbol(JpegDecoder& d, const HuffmanTable& t, Bits& bits) {
    if (bits.count < 16) refill(d, bits);
    const uint32_t entry = t.fast[bits.buffer >> (64 - kFastBits)];
    if (entry != 0) {
        const uint32_t len = entry >> 8;
        if (len > bits.count) return -1;
        consume(bits, len);
        return int(entry & 0xFF);
    }
    return decode_long_symbol(t, bits);
}

// n (1..16) bits as a signed value: the upper half of the range positive, the lower negative.
inline bool receive_extend(JpegDecoder& d, Bits& bits, uint32_t n, int32_t& value) {
    if (bits.count < n) {
        refill(d, bits);
        if (bits.count < n) return false;
    }
    const auto v = uint32_t(bits.buffer >> (64 - n));
    consume(bits, n);
    value = extend(v, n);
    return true;
}

JpegResult symbol_error(JpegDecoder& d, int s) {
    return s == -1 ? out_of_data(d) : fail(d, DEC_BAD_DATA);
}

struct BlockTables {
    const HuffmanTable* dc;
    const HuffmanTable* ac;
    const int32_t* factors;
    const uint16_t* skip;  // 1/8 size: the AC table's skip lookup, or null
};

// At 1/8 size the AC coefficients only have to be passed over. The skip lookup takes the next
// kSkipBits bits and tells how many whole symbols (code and value bits) they hold: the bits
// those use (bits 0-4), the coefficients they pass (bits 5-11) and whether the last is the end
// of the block (bit 12); 0 when not even one symbol fits.
constexpr unsigned kSkipBits = 12;

uint16_t skip_entry(const HuffmanTable& t, uint32_t pattern) {
    uint32_t used = 0, passed = 0, end = 0;
    while (used < kSkipBits && end == 0) {
        const uint32_t left = kSkipBits - used;
        const uint32_t window = (pattern << used) & ((1u << kSkipBits) - 1);
        int symbol = -1;
        uint32_t len = 1;
        // The short codes from the decoder's own lookup, where the window still holds the
        // bits it looks at; the longer ones length by length.
        const uint32_t entry =
            left >= kFastBits ? t.fast[window >> (kSkipBits - kFastBits)] : uint32_t(0);
        if (entry != 0) {
            len = entry >> 8;
            symbol = int(entry & 0xFF);
        } else if (left >= kFastBits) {
            len = kFastBits + 1;  // no shorter code starts the window
        }
        for (; symbol < 0 && len <= left; ++len) {
            const uint32_t k = ((window >> (kSkipBits - len)) - t.firstCode[len]) & 0xFFFF;
            if (k < t.counts[len]) {
                symbol = t.symbols[t.firstSymbol[len] + k];
                break;
            }
        }
        if (symbol < 0) break;
        if (symbol == 0) {
            used += len;
            end = 1;
            break;
        }
        const uint32_t size = uint32_t(symbol) & 15;
        if (len + size > left) break;
        used += len + size;
        passed += (uint32_t(symbol) >> 4) + 1;
        if (passed >= 64) break;
    }
    return uint16_t(used == 0 ? 0 : used | passed << 5 | end << 12);
}

// The skip lookup of an AC table, from the pool's free part; null when the pool has no room
// (the symbols are then taken one at a time, as at every other size).
const uint16_t* build_skip(JpegDecoder& d, const HuffmanTable* t) {
    constexpr uint32_t kBytes = 2u << kSkipBits;
    if (t == nullptr || d.poolLeft < kBytes) return nullptr;
    auto* skip = reinterpret_cast<uint16_t*>(d.poolNext);
    d.poolNext += kBytes;
    d.poolLeft -= kBytes;
    for (uint32_t p = 0; p < (1u << kSkipBits); ++p) skip[p] = skip_entry(*t, p);
    return skip;
}

// What decode_block keeps of a block's coefficients.
enum class Keep {
    kDequantised,  // scaled for the IDCT, as 32-bit values (the one-thread path)
    kDcOnly,       // the dequantised DC value alone (1/8 size, where a block is its DC level)
    kQuantised,    // as coded, 16-bit (the entropy thread, leaving the rest to the other)
    kQuantisedDc,  // the DC value alone as coded (the entropy thread at 1/8 size)
};

template <Keep kKeep>
constexpr bool kQuantisedKeep = kKeep == Keep::kQuantised || kKeep == Keep::kQuantisedDc;

template <Keep kKeep>
constexpr bool kSkipsAc = kKeep == Keep::kDcOnly || kKeep == Keep::kQuantisedDc;

template <Keep kKeep>
using Coefficient = std::conditional_t<kQuantisedKeep<kKeep>, int16_t, int32_t>;

// Coefficients of one block, raster order, written into `coef`, which is all zero on entry.
// `dcOnly` tells whether the block ended right after its DC value. With kDcOnly the AC
// coefficients are read and checked but not stored.
template <Keep kKeep>
inline JpegResult decode_block(JpegDecoder& d, Bits& bits, const BlockTables& tables,
                               int16_t& predictor, Coefficient<kKeep>* coef, bool& dcOnly) {
    const int s = decode_symbol(d, *tables.dc, bits);
    if (s < 0) return symbol_error(d, s);
    int32_t dc = predictor;
    if (s > 0) {
        int32_t e;
        if (!receive_extend(d, bits, uint32_t(s), e)) return out_of_data(d);
        dc = int16_t(dc + e);
        predictor = int16_t(dc);
    }
    const int32_t* factors = tables.factors;
    if constexpr (kQuantisedKeep<kKeep>) {
        coef[0] = int16_t(dc);
    } else {
        coef[0] = wrap_mul(dc, factors[0]) >> 8;
    }
    const HuffmanTable& ac = *tables.ac;
    uint32_t i = 1;
    for (;;) {
        if (bits.count < 16) refill(d, bits);
        if constexpr (kSkipsAc<kKeep>) {
            // Whole symbols at once, as long as they stay inside the block: past it, or
            // where they would pass its end, one symbol at a time finds what is wrong.
            const uint32_t e = tables.skip ? tables.skip[bits.buffer >> (64 - kSkipBits)] : 0;
            const uint32_t used = e & 31, passed = (e >> 5) & 127;
            if (e != 0 && used <= bits.count && i + passed + (e >> 12) <= 64) {
                consume(bits, used);
                i += passed;
                if ((e >> 12) != 0 || i == 64) break;
                continue;
            }
        }
        // Most coefficients: code and value bits together within the lookup's reach.
        const int32_t fast = ac.fastAc[bits.buffer >> (64 - kFastBits)];
        if (fast != 0 && uint32_t(fast & 0xFF) <= bits.count) {
            i += uint32_t(fast >> 8) & 0xFF;
            if (i >= 64) return fail(d, DEC_BAD_DATA);
            consume(bits, uint32_t(fast & 0xFF));
            if constexpr (kKeep == Keep::kDequantised) {
                const uint32_t z = kZigzag[i];
                coef[z] = wrap_mul(fast >> 16, factors[z]) >> 8;
            } else if constexpr (kKeep == Keep::kQuantised) {
                coef[kZigzag[i]] = int16_t(fast >> 16);
            }
            if (++i == 64) break;
            continue;
        }
        const int rs = decode_symbol(d, ac, bits);
        if (rs < 0) return symbol_error(d, rs);
        if (rs == 0) break;
        i += uint32_t(rs) >> 4;
        if (i >= 64) return fail(d, DEC_BAD_DATA);
        const uint32_t n = uint32_t(rs) & 15;
        if (n != 0) {
            int32_t v;
            if (!receive_extend(d, bits, n, v)) return out_of_data(d);
            if constexpr (kKeep == Keep::kDequantised) {
                const uint32_t z = kZigzag[i];
                coef[z] = wrap_mul(v, factors[z]) >> 8;
            } else if constexpr (kKeep == Keep::kQuantised) {
                coef[kZigzag[i]] = int16_t(v);
            }
        }
        if (++i == 64) break;
    }
    dcOnly = i == 1;
    return DEC_OK;
}

// The level of a block that holds only its DC value, or of any block at 1/8 size. Clipped
// like every other sample, so that a DC level just above white stays white instead of
// wrapping to black.
inline uint8_t dc_level(int32_t coef0) {
    return clip(coef0 / 256 + 128);
}

inline void fill_block(uint8_t* out, uint8_t level) {
    const uint64_t eight = 0x0101010101010101ull * level;
    for (int i = 0; i < 8; ++i) std::memcpy(out + 8 * i, &eight, 8);
}

// Samples of one block from its coefficients, leaving the coefficients all zero.
inline void transform_block(const JpegDecoder& d, int32_t* coef, bool dcOnly, IdctFn idct,
                            uint8_t* out) {
    if (dcOnly) {
        fill_block(out, dc_level(coef[0]));
        coef[0] = 0;
    } else if (d.scale == 3) {
        out[0] = dc_level(coef[0]);  // a block is one pixel: the rest is never read
        coef[0] = 0;                 // the AC coefficients were never stored
    } else {
        idct(coef, out);
    }
}

// All blocks of the MCU are decoded before any is transformed: the vector loads of the IDCT
// then find the coefficients' scalar stores long finished instead of stalling on them.
inline JpegResult decode_mcu(JpegDecoder& d, Bits& bits, IdctFn idct, const uint16_t* const* skip) {
    const unsigned lumaBlocks = unsigned(d.mcuWidth) * d.mcuHeight;
    const unsigned blocks = d.components == 1 ? lumaBlocks : lumaBlocks + 2;
    bool dcOnly[6] = {};
    for (unsigned b = 0; b < blocks; ++b) {
        const unsigned c = b < lumaBlocks ? 0 : b - lumaBlocks + 1;
        const unsigned set = d.tableSet[c];
        const BlockTables tables{d.huffman[set][0], d.huffman[set][1], d.dequant[d.quantIds[c]],
                                 skip[set]};
        int32_t* coef = d.coefficients + 64 * b;
        const JpegResult r = d.scale == 3 ? decode_block<Keep::kDcOnly>(
                                                d, bits, tables, d.dcPredictor[c], coef, dcOnly[b])
                                          : decode_block<Keep::kDequantised>(
                                                d, bits, tables, d.dcPredictor[c], coef, dcOnly[b]);
        if (r != DEC_OK) return r;
    }
    for (unsigned b = 0; b < blocks; ++b)
        transform_block(d, d.coefficients + 64 * b, dcOnly[b], idct, d.mcuBuffer + 64 * b);
    return DEC_OK;
}

// The marker byte after fill bytes: any marker may be preceded by extra 0xFF bytes, and the
// 0xFF already taken may be one of them. -1 when the input ends first.
int skip_fill_bytes(JpegDecoder& d, int second) {
    while (second == 0xFF) second = next_raw_byte(d);
    return second;
}

// The restart step: the two bytes after the current byte must be the expected RSTn marker.
// The bit buffer may already hold bytes past the current one; as raw input those would have
// been read in place of the marker, so they make the marker check fail.
JpegResult take_restart_marker(JpegDecoder& d, Bits& bits, unsigned sequence) {
    const uint32_t wholeBytes = bits.count >> 3;
    int first;
    int second;
    if (wholeBytes > 0) {
        const auto head = uint8_t(bits.buffer >> (56 - (bits.count & 7)));
        first = 0xFF;
        second = 0;  // a data byte 0xFF is stuffed: its raw form is 0xFF 0x00
        if (head != 0xFF) {
            first = head;
            const bool secondThere = wholeBytes > 1 || d.inputStop == kStopMarker ||
                                     d.inputStop == kStopEndAfterFF ||
                                     (d.inputStop == kStopNone && next_raw_byte(d) >= 0);
            if (!secondThere) return fail(d, DEC_INPUT_ERROR);
            second = 0;
        }
    } else if (d.inputStop == kStopMarker) {
        first = 0xFF;
        second = skip_fill_bytes(d, d.stopMarker);
        if (second < 0) return fail(d, DEC_INPUT_ERROR);
    } else if (d.inputStop != kStopNone) {
        return fail(d, DEC_INPUT_ERROR);
    } else {
        first = next_raw_byte(d);
        second = first < 0 ? -1 : next_raw_byte(d);
        if (first == 0xFF) second = skip_fill_bytes(d, second);
        if (second < 0) return fail(d, DEC_INPUT_ERROR);
    }
    const unsigned m = unsigned(first) << 8 | unsigned(second);
    if ((m & 0xFFD8) != 0xFFD0 || (m & 7) != (sequence & 7)) return fail(d, DEC_BAD_DATA);
    bits.buffer = 0;
    bits.count = 0;
    d.inputStop = kStopNone;
    d.dcPredictor[0] = d.dcPredictor[1] = d.dcPredictor[2] = 0;
    return DEC_OK;
}

// The fastest colour conversions of this processor, chosen once per picture.
struct Converters {
    McuColourFn colour;
    GreyColourFn grey;
};

// RGB of the top-left `cols` x `rows` pixels of the MCU, packed row after row.
void convert_region(const JpegDecoder& d, unsigned cols, unsigned rows, const Converters& conv,
                    uint8_t* out) {
    const unsigned mx = 8u * d.mcuWidth;
    const unsigned my = 8u * d.mcuHeight;
    const uint8_t* luma = d.mcuBuffer;
    if (d.components == 1) {
        if (cols == mx) {
            // Whole rows of the one block, as for colour below.
            conv.grey(luma, out);
            return;
        }
        for (unsigned py = 0; py < rows; ++py) {
            for (unsigned px = 0; px < cols; ++px) {
                const uint8_t y = luma[(py % 8) * 8 + px % 8];
                *out++ = y;
                *out++ = y;
                *out++ = y;
            }
        }
        return;
    }
    const unsigned lumaBlocks = unsigned(d.mcuWidth) * d.mcuHeight;
    const uint8_t* cb = luma + 64 * lumaBlocks;
    const uint8_t* cr = cb + 64;
    if (cols == mx) {
        // Whole rows: the rows below `rows` are converted too and simply not emitted.
        conv.colour(luma, d.mcuWidth, d.mcuHeight, cb, cr, out);
        return;
    }
    ChromaOffsets o;
    chroma_offsets(cb, cr, o);
    for (unsigned py = 0; py < rows; ++py) {
        for (unsigned px = 0; px < cols; ++px) {
            const unsigned block = px / 8 + (py / 8) * d.mcuWidth;
            const int32_t y = luma[64 * block + (py % 8) * 8 + px % 8];
            const unsigned ci = (py * 8 / my) * 8 + px * 8 / mx;
            *out++ = clamp_sample(y + o.r[ci]);
            *out++ = clamp_sample(y - o.g[ci]);
            *out++ = clamp_sample(y + o.b[ci]);
        }
    }
}

// Each w x w square of an mx x my pixel MCU becomes its mean (sum >> 2 scale), in place.
void shrink_in_place(uint8_t* px, unsigned mx, unsigned my, unsigned scale) {
    const unsigned w = 1u << scale;
    const unsigned outCols = mx / w;
    for (unsigned sy = 0; sy < my / w; ++sy) {
        for (unsigned sx = 0; sx < outCols; ++sx) {
            for (unsigned ch = 0; ch < 3; ++ch) {
                unsigned sum = 0;
                for (unsigned yy = 0; yy < w; ++yy)
                    for (unsigned xx = 0; xx < w; ++xx)
                        sum += px[((sy * w + yy) * mx + sx * w + xx) * 3 + ch];
                px[(sy * outCols + sx) * 3 + ch] = uint8_t(sum >> (2 * scale));
            }
        }
    }
}

// 1/8 size: one pixel per luminance block, its DC level, with the MCU's one chroma pair.
void convert_dc_only(const JpegDecoder& d, uint8_t* out) {
    const unsigned lumaBlocks = unsigned(d.mcuWidth) * d.mcuHeight;
    const int32_t cb = int32_t(d.mcuBuffer[64 * lumaBlocks]) - 128;
    const int32_t cr = int32_t(d.mcuBuffer[64 * (lumaBlocks + 1)]) - 128;
    for (unsigned b = 0; b < lumaBlocks; ++b) {
        const int32_t y = d.mcuBuffer[64 * b];
        *out++ = clip(y + 1435 * cr / 1024);
        *out++ = clip(y - (352 * cb + 731 * cr) / 1024);
        *out++ = clip(y + 1814 * cb / 1024);
    }
}

// Keeps the first `cols` pixels of each of the first `rows` rows of `stride`-pixel rows.
void trim_rows(uint8_t* px, unsigned stride, unsigned cols, unsigned rows) {
    if (cols == stride) return;
    for (unsigned row = 1; row < rows; ++row)
        std::memmove(px + row * cols * 3, px + row * stride * 3, cols * 3);
}

JpegResult output_mcu(JpegDecoder& d, JpegEmitFn emit, const Converters& conv, uint32_t x,
                      uint32_t y) {
    const unsigned scale = d.scale;
    const uint32_t mx = 8u * d.mcuWidth;
    const uint32_t my = 8u * d.mcuHeight;
    const uint32_t rx = (x + mx > d.width ? d.width - x : mx) >> scale;
    const uint32_t ry = (y + my > d.height ? d.height - y : my) >> scale;
    if (rx == 0 || ry == 0) return DEC_OK;
    JpegRect rect;
    rect.left = uint16_t(x >> scale);
    rect.right = uint16_t(rect.left + rx - 1);
    rect.top = uint16_t(y >> scale);
    rect.bottom = uint16_t(rect.top + ry - 1);
    if (scale == 0) {
        convert_region(d, rx, ry, conv, d.work);
    } else if (scale < 3) {
        convert_region(d, mx, my, conv, d.work);
        shrink_in_place(d.work, mx, my, scale);
        trim_rows(d.work, mx >> scale, rx, ry);
    } else {
        convert_dc_only(d, d.work);
        trim_rows(d.work, mx >> scale, rx, ry);
    }
    return emit(&d, d.work, rect) ? DEC_OK : DEC_INTERRUPTED;
}

// The restart step where one is due before the next MCU.
inline JpegResult restart_if_due(JpegDecoder& d, Bits& bits, EntropyState& state) {
    if (d.restartInterval == 0) return DEC_OK;
    if (state.sinceRestart != d.restartInterval) {
        ++state.sinceRestart;
        return DEC_OK;
    }
    state.sinceRestart = 1;
    Bits taken = bits;  // by a copy, so that `bits` stays in registers
    const JpegResult r = take_restart_marker(d, taken, state.sequence++);
    bits = taken;
    return r;
}

// One MCU as quantised coefficients (with kQuantisedDc the DC ones alone), for the thread
// that does the rest.
template <Keep kKeep>
inline JpegResult decode_quantised_mcu(JpegDecoder& d, Bits& bits, const EntropyState& state,
                                       int16_t* blocks, uint8_t* dcOnly) {
    const unsigned lumaBlocks = unsigned(d.mcuWidth) * d.mcuHeight;
    const unsigned count = d.components == 1 ? lumaBlocks : lumaBlocks + 2;
    const unsigned stride = kKeep == Keep::kQuantisedDc ? 1 : 64;
    for (unsigned b = 0; b < count; ++b) {
        const unsigned c = b < lumaBlocks ? 0 : b - lumaBlocks + 1;
        const unsigned set = d.tableSet[c];
        const BlockTables tables{d.huffman[set][0], d.huffman[set][1], nullptr, state.skip[set]};
        bool only = false;
        const JpegResult r =
            decode_block<kKeep>(d, bits, tables, d.dcPredictor[c], blocks + stride * b, only);
        if (r != DEC_OK) return r;
        dcOnly[b] = only;
    }
    return DEC_OK;
}

// Samples of one block from its quantised coefficients, leaving them all zero. At 1/8 size
// only the first sample, the block's level, is read.
inline void transform_quantised(const JpegDecoder& d, int16_t* quantised, bool dcOnly,
                                const int32_t* factors, int32_t* coef, DequantiseFn dequantise,
                                IdctFn idct, uint8_t* out) {
    if (d.scale == 3) {
        out[0] = dc_level(wrap_mul(quantised[0], factors[0]) >> 8);
        quantised[0] = 0;
        return;
    }
    if (dcOnly) {
        fill_block(out, dc_level(wrap_mul(quantised[0], factors[0]) >> 8));
        quantised[0] = 0;
        return;
    }
    dequantise(quantised, factors, coef);
    idct(coef, out);
}

std::atomic<JpegCores> g_cores{JpegCores::Auto};

// Fewer MCUs than this decode faster on one thread than the second thread takes to start.
constexpr uint32_t kMcusWorthASecondCore = 1024;

bool machine_has_two_cores() {
    static const bool two = usable_cores() > 1;
    return two;
}

}  // namespace

void jpeg_decoder_set_cores(JpegCores cores) {
    g_cores.store(cores, std::memory_order_relaxed);
}

namespace jpeg_detail {

void start_scan(JpegDecoder& d, uint8_t scale) {
    d.scale = scale;
    d.dcPredictor[0] = d.dcPredictor[1] = d.dcPredictor[2] = 0;
    d.bitBuffer = 0;
    d.bitCount = 0;
    d.inputStop = kStopNone;
    const unsigned lumaBlocks = unsigned(d.mcuWidth) * d.mcuHeight;
    if (d.components == 1) std::memset(d.mcuBuffer + 64 * lumaBlocks, 128, 128);
    std::memset(d.coefficients, 0, (lumaBlocks + 2) * 64 * sizeof(int32_t));
}

bool two_cores_wanted(const JpegDecoder& d) {
    switch (g_cores.load(std::memory_order_relaxed)) {
        case JpegCores::One:
            return false;
        case JpegCores::Two:
            return true;
        case JpegCores::Auto:
            break;
    }
    // At 1/8 size the entropy decoding is nearly all of the work: without restart intervals
    // to share, a second thread only adds the hand-over of the bands (1.07 of the one-thread
    // time for the 12 MP photo, measured).
    if (d.scale == 3 && d.restartInterval == 0) return false;
    return machine_has_two_cores() && mcus_in_picture(d) >= kMcusWorthASecondCore;
}

unsigned blocks_per_mcu(const JpegDecoder& d) {
    const unsigned lumaBlocks = unsigned(d.mcuWidth) * d.mcuHeight;
    return d.components == 1 ? lumaBlocks : lumaBlocks + 2;
}

unsigned coefficients_per_block(const JpegDecoder& d) {
    return d.scale == 3 ? 1 : 64;
}

uint32_t mcus_in_picture(const JpegDecoder& d) {
    const uint32_t mx = 8u * d.mcuWidth;
    const uint32_t my = 8u * d.mcuHeight;
    return ((d.width + mx - 1) / mx) * ((d.height + my - 1) / my);
}

JpegResult decode_quantised_mcus(JpegDecoder& d, EntropyState& state, unsigned count,
                                 int16_t* blocks, uint8_t* dcOnly, unsigned& done) {
    const unsigned perMcu = blocks_per_mcu(d);
    Bits bits{d.bitBuffer, d.bitCount};
    JpegResult r = DEC_OK;
    for (done = 0; done < count; ++done) {
        r = restart_if_due(d, bits, state);
        if (r == DEC_OK)
            r = d.scale == 3
                    ? decode_quantised_mcu<Keep::kQuantisedDc>(d, bits, state, blocks, dcOnly)
                    : decode_quantised_mcu<Keep::kQuantised>(d, bits, state, blocks, dcOnly);
        if (r != DEC_OK) break;
        blocks += coefficients_per_block(d) * perMcu;
        dcOnly += perMcu;
    }
    d.bitBuffer = bits.buffer;
    d.bitCount = bits.count;
    return r;
}

JpegResult emit_quantised_mcus(JpegDecoder& d, JpegEmitFn emit, int16_t* blocks,
                               const uint8_t* dcOnly, uint32_t first, unsigned count) {
    const unsigned lumaBlocks = unsigned(d.mcuWidth) * d.mcuHeight;
    const unsigned perMcu = blocks_per_mcu(d);
    const unsigned stride = coefficients_per_block(d);
    const uint32_t mx = 8u * d.mcuWidth;
    const uint32_t my = 8u * d.mcuHeight;
    const uint32_t perRow = (d.width + mx - 1) / mx;
    const IdctFn idct = best_idct();
    const DequantiseFn dequantise = best_dequantise();
    const Converters conv{best_mcu_colour(), best_grey_colour()};
    for (uint32_t n = first; n < first + count; ++n) {
        for (unsigned b = 0; b < perMcu; ++b) {
            const unsigned c = b < lumaBlocks ? 0 : b - lumaBlocks + 1;
            transform_quantised(d, blocks + stride * b, dcOnly[b] != 0, d.dequant[d.quantIds[c]],
                                d.coefficients, dequantise, idct, d.mcuBuffer + 64 * b);
        }
        const JpegResult r = output_mcu(d, emit, conv, (n % perRow) * mx, (n / perRow) * my);
        if (r != DEC_OK) return r;
        blocks += stride * perMcu;
        dcOnly += perMcu;
    }
    return DEC_OK;
}

void prepare_skipping(JpegDecoder& d, EntropyState& state) {
    for (unsigned set = 0; set < 2; ++set) state.skip[set] = build_skip(d, d.huffman[set][1]);
}

JpegResult take_due_restart(JpegDecoder& d, EntropyState& state) {
    Bits bits{d.bitBuffer, d.bitCount};
    state.sinceRestart = 0;
    const JpegResult r = take_restart_marker(d, bits, state.sequence++);
    d.bitBuffer = bits.buffer;
    d.bitCount = bits.count;
    return r;
}

void start_intervals(JpegDecoder& d, const uint8_t* bytes, uint32_t size, JpegReadFn read) {
    d.readPos = const_cast<uint8_t*>(bytes);
    d.bytesLeft = size;
    d.read = read;
    d.bitBuffer = 0;
    d.bitCount = 0;
    d.inputStop = kStopNone;
    d.dcPredictor[0] = d.dcPredictor[1] = d.dcPredictor[2] = 0;
}

IntervalsEnd copy_intervals(JpegDecoder& d, std::vector<uint8_t>& out, unsigned markers,
                            size_t cap) noexcept {
    out.clear();
    unsigned seen = 0;
    for (;;) {
        if (out.size() >= cap) return IntervalsEnd::kFull;
        if (d.bytesLeft == 0 && !reload_input(d)) return IntervalsEnd::kOther;
        const auto* ff = static_cast<const uint8_t*>(std::memchr(d.readPos, 0xFF, d.bytesLeft));
        const uint32_t n = ff == nullptr ? d.bytesLeft : uint32_t(ff - d.readPos) + 1;
        // Room first, so that every byte taken from the input is kept; grown by doubling, and
        // kept from one run to the next.
        const size_t need = out.size() + n + 8;
        if (out.capacity() < need) {
            try {
                out.reserve(std::max(need, std::max(out.capacity() * 2, size_t(16384))));
            } catch (...) {
                return IntervalsEnd::kFull;
            }
        }
        out.insert(out.end(), d.readPos, d.readPos + n);
        d.readPos += n;
        d.bytesLeft -= n;
        if (ff == nullptr) continue;
        // What follows the 0xFF: a stuffed zero, fill bytes, then the marker's own byte.
        int next;
        do {
            // A run of fill bytes is bounded too: the rest of the marker is then still to be
            // read, and the decoding reads it from the input.
            if (out.size() >= cap) return IntervalsEnd::kFull;
            if (out.size() == out.capacity()) {
                try {
                    out.reserve(out.size() * 2);
                } catch (...) {
                    return IntervalsEnd::kFull;  // the rest of the marker is still to be read
                }
            }
            next = next_raw_byte(d);
            if (next < 0) return IntervalsEnd::kOther;
            out.push_back(uint8_t(next));
        } while (next == 0xFF);
        if (next == 0) continue;
        if ((next & 0xF8) != 0xD0) return IntervalsEnd::kOther;
        if (++seen == markers) return IntervalsEnd::kRestarts;
    }
}

}  // namespace jpeg_detail

JpegResult jpeg_decoder_decode(JpegDecoder* decoder, JpegEmitFn emit, uint8_t scale) {
    JpegDecoder& d = *decoder;
    if (scale > 3) return DEC_BAD_PARAMETER;
    start_scan(d, scale);
    EntropyState state;
    if (scale == 3) prepare_skipping(d, state);
    if (two_cores_wanted(d)) {
        bool ran = false;
        const JpegResult r = decode_on_two_cores(d, emit, state, ran);
        if (ran) return r;
    }
    const uint32_t mx = 8u * d.mcuWidth;
    const uint32_t my = 8u * d.mcuHeight;
    const IdctFn idct = best_idct();
    const Converters conv{best_mcu_colour(), best_grey_colour()};
    Bits bits{0, 0};
    for (uint32_t y = 0; y < d.height; y += my) {
        for (uint32_t x = 0; x < d.width; x += mx) {
            JpegResult r = restart_if_due(d, bits, state);
            if (r == DEC_OK) r = decode_mcu(d, bits, idct, state.skip);
            if (r == DEC_OK) r = output_mcu(d, emit, conv, x, y);
            if (r != DEC_OK) {
                d.bitBuffer = bits.buffer;
                d.bitCount = bits.count;
                return r;
            }
        }
    }
    d.bitBuffer = bits.buffer;
    d.bitCount = bits.count;
    return DEC_OK;
}

}  // namespace orvelo
