// The words for the decoder's results, shared by every command that reports on a picture.
#include "picture/jpeg_decoder.h"

namespace orvelo {

namespace {

// Gives the specific wording for a refusal. Each text is a string literal, so the returned view
// stays valid after the call and nobody has to free it.
std::string_view refusal_text(JpegRefusal why) {
    switch (why) {
        // None has no words of its own: it leaves the switch and ends in the empty view below.
        case JpegRefusal::None:
            break;
        case JpegRefusal::NotJpeg:
            return "not a JPEG picture";
        case JpegRefusal::Truncated:
            return "damaged data: the file ends too early";
        case JpegRefusal::Progressive:
            return "progressive JPEG: not supported, save it as baseline";
        case JpegRefusal::Lossless:
            return "lossless JPEG: not supported, save it as baseline";
        case JpegRefusal::Arithmetic:
            return "arithmetic-coded JPEG: not supported, save it as baseline";
        case JpegRefusal::Extended:
            return "12-bit or extended JPEG: not supported, save it as baseline";
        case JpegRefusal::Hierarchical:
            return "hierarchical JPEG: not supported, save it as baseline";
        case JpegRefusal::NoImage:
            return "damaged data: the file holds no picture";
        case JpegRefusal::ComponentCount:
            return "colour components: not supported (only greyscale and YCbCr)";
        case JpegRefusal::Cmyk:
            return "CMYK: not supported";
        case JpegRefusal::Sampling:
            return "chroma sampling: not supported (only 4:4:4, 4:2:2 and 4:2:0)";
        case JpegRefusal::Precision:
            return "not 8 bits per sample: not supported";
        case JpegRefusal::RgbColour:
            return "RGB-coded JPEG: not supported, save it as YCbCr";
        case JpegRefusal::SeparateScans:
            return "one scan per colour: not supported, save it as baseline";
        case JpegRefusal::TableLayout:
            return "unusual table layout: not supported";
        case JpegRefusal::MissingTables:
            return "damaged data: tables missing (Motion-JPEG frames are not supported)";
        case JpegRefusal::BadSegment:
            return "damaged data: bad header segment";
        case JpegRefusal::BadEntropyData:
            return "damaged data";
        case JpegRefusal::NoSize:
            return "damaged data: no picture size";
        case JpegRefusal::TableTooLong:
            return "table segment too long: not supported";
        case JpegRefusal::PoolTooSmall:
            return "too many tables: not supported";
    }
    // Empty means "no detail" to jpeg_result_text, which then words the result code instead. A
    // value with no case above lands here too.
    return {};
}

// The coarser wording, by result code alone. Several texts repeat those of refusal_text, so a
// change to one, such as "damaged data", needs the same change there to keep reports alike.
std::string_view code_text(JpegResult code) {
    switch (code) {
        case DEC_OK:
            return "can be converted";
        case DEC_INTERRUPTED:
            return "decoding was stopped";
        case DEC_INPUT_ERROR:
            return "damaged data: the file ends too early";
        case DEC_POOL_EXHAUSTED:
            return "too many tables: not supported";
        case DEC_SEGMENT_TOO_LONG:
            return "table segment too long: not supported";
        case DEC_BAD_PARAMETER:
            return "scale out of range";
        case DEC_BAD_DATA:
            return "damaged data";
        case DEC_UNSUPPORTED:
            return "kind of JPEG not supported";
    }
    // With no default in the switch, a compiler can warn when a new enumerator lacks a case; a
    // value outside the list still gets words.
    return "unknown decoder result";
}

}  // namespace

// Picks the most specific text at hand and never returns an empty view, since code_text has words
// for whatever it is given.
std::string_view jpeg_result_text(JpegResult code, JpegRefusal refusal) {
    // For these three codes the refusal is ignored, so DEC_INTERRUPTED with Truncated still reads
    // "decoding was stopped".
    if (code == DEC_OK || code == DEC_INTERRUPTED || code == DEC_BAD_PARAMETER)
        return code_text(code);
    const std::string_view detail = refusal_text(refusal);
    // DEC_UNSUPPORTED with Progressive gives the progressive text; with None it gives "kind of
    // JPEG not supported".
    return detail.empty() ? code_text(code) : detail;
}

}  // namespace orvelo
