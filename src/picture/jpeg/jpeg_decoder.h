// Baseline JPEG decoder: sequential DCT, Huffman coding, 8-bit samples, greyscale or YCbCr
// with 4:4:4, 4:2:2 or 4:2:0 sampling. It works inside one memory pool given by the caller and
// touches the heap only for a decode on two threads (a band ring of a fixed 512 KB, and copies
// of runs of restart intervals, at most 1 MB); input is pulled through a read callback, and
// the picture is pushed out one MCU at a time as RGB through an emit callback, at 1/1, 1/2,
// 1/4 or 1/8 size.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvelo {

enum JpegResult : unsigned {
    DEC_OK = 0,
    DEC_INTERRUPTED = 1,       // the emit callback returned 0
    DEC_INPUT_ERROR = 2,       // the read callback delivered fewer bytes than needed
    DEC_POOL_EXHAUSTED = 3,    // the pool cannot hold a buffer or table
    DEC_SEGMENT_TOO_LONG = 4,  // a SOF0, DHT, DQT, DRI or SOS segment exceeds the input buffer
    DEC_BAD_PARAMETER = 5,     // scale above 3
    DEC_BAD_DATA = 6,          // damaged or inconsistent data
    DEC_UNSUPPORTED = 8,       // a JPEG process, component count or sampling we do not handle
};

// Why a picture was refused, in more detail than the result code; the words shown to the
// user come from jpeg_result_words() in app/texts/picture_words.h.
enum class JpegRefusal : uint8_t {
    None,
    NotJpeg,         // no start-of-image marker in the whole input
    Truncated,       // the input ended inside a marker segment or the picture data
    Progressive,     // SOF2, SOF6, SOF10, SOF14
    Lossless,        // SOF3, SOF7, SOF11, SOF15
    Arithmetic,      // SOF9
    Extended,        // SOF1: 12-bit samples or 16-bit tables
    Hierarchical,    // SOF5
    NoImage,         // end of image before any scan
    ComponentCount,  // neither 1 (greyscale) nor 3 (YCbCr) components
    Cmyk,            // 4 components
    Sampling,        // sampling other than 4:4:4, 4:2:2, 4:2:0
    Precision,       // SOF0 with samples other than 8 bits
    RgbColour,       // three components coded as RGB rather than YCbCr
    SeparateScans,   // one scan per component instead of one interleaved scan
    TableLayout,     // table selectors or ids this decoder does not handle
    MissingTables,   // a scan whose Huffman or quantisation tables were never defined
    BadSegment,      // a marker segment whose contents contradict themselves
    BadEntropyData,  // the compressed picture data is damaged
    NoSize,          // width or height 0 (no frame header, or one that needs DNL)
    TableTooLong,    // a table segment longer than the decoder's input buffer
    PoolTooSmall,
};

// One emitted MCU in output coordinates; all four edges inclusive.
struct JpegRect {
    uint16_t left;
    uint16_t right;
    uint16_t top;
    uint16_t bottom;
};

struct JpegDecoder;

// With a buffer: reads up to `count` bytes and returns how many (0 at the end or on error).
// With a null buffer: skips `count` bytes and returns `count`, or 0 on failure.
using JpegReadFn = unsigned (*)(JpegDecoder* decoder, uint8_t* buffer, unsigned count);
// `pixels` holds (right-left+1) x (bottom-top+1) RGB pixels, rows without gaps, top row
// first; it belongs to the decoder and is overwritten by the next MCU. Nonzero goes on.
using JpegEmitFn = int (*)(JpegDecoder* decoder, const uint8_t* pixels, const JpegRect& rect);

// Reads the stream up to the start of the picture data. Clears `decoder`; everything it needs
// comes from `pool` (released by the caller after decoding). On DEC_OK the picture's size,
// components, sampling and restart interval can be read from the record.
JpegResult jpeg_decoder_parse_headers(JpegDecoder* decoder, JpegReadFn read, void* pool,
                                      uint32_t poolSize, void* device);
// Decodes every MCU and hands it to `emit`; scale 0..3 gives 1/1, 1/2, 1/4, 1/8 size. Called
// once, after a successful jpeg_decoder_parse_headers.
JpegResult jpeg_decoder_decode(JpegDecoder* decoder, JpegEmitFn emit, uint8_t scale);

// How many threads jpeg_decoder_decode uses, for every decoder of the process. With two, the
// entropy-coded data is decoded on a thread of the decoder's own, a band of MCUs ahead of the
// caller's thread, which dequantises, transforms, converts and emits them: `read` is then
// called on that thread, `emit` always on the caller's. The output is the same either way.
enum class JpegCores : uint8_t {
    Auto,  // two on a machine with more than one core, for a picture large enough to gain
           // (and at 1/8 size only where it has restart intervals)
    One,   // the caller's thread only
    Two,   // two threads whatever the machine and the picture
};
void jpeg_decoder_set_cores(JpegCores cores);

// Sampling name of a parsed picture: "greyscale", "4:4:4", "4:2:2" or "4:2:0".
std::string_view jpeg_sampling_name(const JpegDecoder& decoder);

namespace jpeg_detail {

constexpr unsigned kInputBufferSize = 512;
constexpr unsigned kFastBits = 9;

// Huffman table in the pool: the symbols in table order, their canonical codes summarised
// per length, and a lookup on the next kFastBits bits for the short codes.
struct HuffmanTable {
    // (length << 8 | symbol) of the shortest code that the top kFastBits bits start with;
    // 0 when that code is longer than kFastBits or there is none.
    uint16_t fast[1u << kFastBits];
    uint16_t firstCode[17];    // code of the first symbol of each length (16-bit arithmetic)
    uint16_t firstSymbol[17];  // index in symbols of that symbol
    uint8_t counts[17];        // codes per length; counts[0] unused
    uint16_t symbolCount;
    const uint8_t* symbols;
    // AC tables only: for the next kFastBits bits, (value << 16 | run << 8 | bits used) of a
    // coefficient whose code and value bits both fit; 0 when they do not.
    int32_t* fastAc;
};

}  // namespace jpeg_detail

// Everything the decoder knows about one picture; owned by the caller, cleared by
// jpeg_decoder_parse_headers. All pointers point into the caller's pool.
struct JpegDecoder {
    uint32_t bytesLeft;      // bytes of the input buffer not yet consumed
    uint8_t* readPos;        // next input-buffer byte to consume
    uint8_t* inputBuffer;    // 512 bytes; also holds each marker segment while it is parsed
    uint8_t scale;           // output scale exponent 0..3, set by jpeg_decoder_decode
    uint8_t mcuWidth;        // MCU width in blocks, 1 or 2
    uint8_t mcuHeight;       // MCU height in blocks, 1 or 2
    uint8_t quantIds[3];     // quantisation table id of components 0, 1, 2
    uint8_t components;      // 1 (greyscale) or 3 (Y, Cb, Cr)
    int16_t dcPredictor[3];  // previous DC value of each component
    uint16_t restartInterval;
    uint16_t width;
    uint16_t height;
    // [table id][class: 0 DC, 1 AC]; null until defined.
    jpeg_detail::HuffmanTable* huffman[2][2];
    int32_t* dequant[4];    // 64 factors each, raster order, scaled for the IDCT
    int32_t* coefficients;  // 64 coefficients for each block of the MCU while decoding
    uint8_t* work;          // the MCU's RGB pixels during output, sized for the whole MCU
    uint8_t* mcuBuffer;     // luminance blocks, then Cb, then Cr: 64 samples each
    uint8_t* poolNext;
    uint32_t poolLeft;
    JpegReadFn read;
    void* device;  // the caller's context, never touched by the decoder

    // Beyond what the caller reads: the entropy decoder's state and the refusal detail.
    uint8_t tableSet[3];       // Huffman table id of each component, from the scan header
    uint8_t componentIds[3];   // component identifiers of the frame header
    uint8_t frameComponents;   // as the last frame header declared them, even a refused one
    uint8_t frameSampling[4];  // sampling bytes (H << 4 | V) of its first four components
    uint8_t adobeTransform;    // transform byte of an Adobe APP14 segment; 0xFF when absent
    JpegRefusal refusal;
    uint8_t inputStop;      // why the bit buffer stopped filling (see jpeg_bit_reader)
    uint8_t stopMarker;     // second byte of the marker that stopped it
    uint32_t bitCount;      // valid bits in bitBuffer
    uint64_t bitBuffer;     // next bits of the picture data, most significant first
    uint32_t streamOffset;  // bytes consumed from the start of the input while parsing
};

}  // namespace orvelo
