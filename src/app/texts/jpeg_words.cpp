// The words for the decoder's results, shared by every command that reports on a picture.
#include "app/texts/picture_words.h"

namespace orvelo {

namespace {

// The first nine values answer a result code, the others a refusal. Some are reached from both
// sides: kEndsEarly stands for DEC_INPUT_ERROR and for JpegRefusal::Truncated, so a change to its
// words shows in both cases.
enum class JpegText {
    kConvertible,
    kInterrupted,
    kEndsEarly,
    kTooManyTables,
    kTableTooLong,
    kBadScale,
    kDamaged,
    kUnsupported,
    kUnknownResult,
    kNotJpeg,
    kProgressive,
    kLossless,
    kArithmetic,
    kExtended,
    kHierarchical,
    kNoImage,
    kComponentCount,
    kCmyk,
    kSampling,
    kPrecision,
    kRgbColour,
    kSeparateScans,
    kTableLayout,
    kMissingTables,
    kBadSegment,
    kNoSize,
    kCount,
};

// Rows must stay in JpegText's order. Each holds finished words with no places to fill, as
// jpeg_result_words returns them unchanged.
constexpr auto kJpegTexts = text_table<JpegText>({
    {"can be converted", "可以转换"},
    {"decoding was stopped", "解码已停止"},
    {"damaged data: the file ends too early", "数据已损坏：文件提前结束"},
    {"too many tables: not supported", "表格过多：不支持"},
    {"table segment too long: not supported", "表格段过长：不支持"},
    {"scale out of range", "缩放比例超出范围"},
    {"damaged data", "文件已损坏"},
    {"kind of JPEG not supported", "不支持此类 JPEG"},
    {"unknown decoder result", "未知的解码结果"},
    {"not a JPEG picture", "不是 JPEG 图片"},
    {"progressive JPEG: not supported, save it as baseline",
     "渐进式 JPEG：不支持，请另存为基线 JPEG"},
    {"lossless JPEG: not supported, save it as baseline", "无损 JPEG：不支持，请另存为基线 JPEG"},
    {"arithmetic-coded JPEG: not supported, save it as baseline",
     "算术编码的 JPEG：不支持，请另存为基线 JPEG"},
    {"12-bit or extended JPEG: not supported, save it as baseline",
     "12 位或扩展 JPEG：不支持，请另存为基线 JPEG"},
    {"hierarchical JPEG: not supported, save it as baseline",
     "分层 JPEG：不支持，请另存为基线 JPEG"},
    {"damaged data: the file holds no picture", "数据已损坏：文件中没有图像"},
    {"colour components: not supported (only greyscale and YCbCr)",
     "颜色分量：不支持（仅支持灰度和 YCbCr）"},
    {"CMYK: not supported", "CMYK：不支持"},
    {"chroma sampling: not supported (only 4:4:4, 4:2:2 and 4:2:0)",
     "色度采样：不支持（仅支持 4:4:4、4:2:2 和 4:2:0）"},
    {"not 8 bits per sample: not supported", "每个样本不是 8 位：不支持"},
    {"RGB-coded JPEG: not supported, save it as YCbCr", "RGB 编码的 JPEG：不支持，请另存为 YCbCr"},
    {"one scan per colour: not supported, save it as baseline",
     "每种颜色单独扫描：不支持，请另存为基线 JPEG"},
    {"unusual table layout: not supported", "少见的表格布局：不支持"},
    {"damaged data: tables missing (Motion-JPEG frames are not supported)",
     "数据已损坏：缺少表格（不支持 Motion-JPEG 帧）"},
    {"damaged data: bad header segment", "数据已损坏：文件头段有误"},
    {"damaged data: no picture size", "数据已损坏：没有图片尺寸"},
});

// Gives the general words for a result, used when no refusal says more. Each case returns, so a
// code reaches the line after the switch only when it has no case.
JpegText code_text(JpegResult code) {
    switch (code) {
        case DEC_OK:
            return JpegText::kConvertible;
        case DEC_INTERRUPTED:
            return JpegText::kInterrupted;
        case DEC_INPUT_ERROR:
            return JpegText::kEndsEarly;
        case DEC_POOL_EXHAUSTED:
            return JpegText::kTooManyTables;
        case DEC_SEGMENT_TOO_LONG:
            return JpegText::kTableTooLong;
        // These words are about the requested scale, not the file, so jpeg_result_words does not
        // let a refusal replace them.
        case DEC_BAD_PARAMETER:
            return JpegText::kBadScale;
        case DEC_BAD_DATA:
            return JpegText::kDamaged;
        case DEC_UNSUPPORTED:
            return JpegText::kUnsupported;
    }
    // A value outside the cases still gets words, and the table is never indexed with a raw result
    // code.
    return JpegText::kUnknownResult;
}

// The refusal's own words; the result code's when the refusal has none.
JpegText refusal_text(JpegRefusal why, JpegResult code) {
    // With no default here, a compiler that warns about unhandled enum values can point out a
    // refusal added without its words.
    switch (why) {
        // Leaves the switch for the code's words: DEC_UNSUPPORTED with None reads "kind of JPEG
        // not supported", while with Progressive it names the kind and says to save it as
        // baseline.
        case JpegRefusal::None:
            break;
        case JpegRefusal::NotJpeg:
            return JpegText::kNotJpeg;
        case JpegRefusal::Truncated:
            return JpegText::kEndsEarly;
        case JpegRefusal::Progressive:
            return JpegText::kProgressive;
        case JpegRefusal::Lossless:
            return JpegText::kLossless;
        case JpegRefusal::Arithmetic:
            return JpegText::kArithmetic;
        case JpegRefusal::Extended:
            return JpegText::kExtended;
        case JpegRefusal::Hierarchical:
            return JpegText::kHierarchical;
        case JpegRefusal::NoImage:
            return JpegText::kNoImage;
        case JpegRefusal::ComponentCount:
            return JpegText::kComponentCount;
        case JpegRefusal::Cmyk:
            return JpegText::kCmyk;
        case JpegRefusal::Sampling:
            return JpegText::kSampling;
        case JpegRefusal::Precision:
            return JpegText::kPrecision;
        case JpegRefusal::RgbColour:
            return JpegText::kRgbColour;
        case JpegRefusal::SeparateScans:
            return JpegText::kSeparateScans;
        case JpegRefusal::TableLayout:
            return JpegText::kTableLayout;
        case JpegRefusal::MissingTables:
            return JpegText::kMissingTables;
        case JpegRefusal::BadSegment:
            return JpegText::kBadSegment;
        // Shares the general words of DEC_BAD_DATA; the table has no row of its own for this
        // refusal.
        case JpegRefusal::BadEntropyData:
            return JpegText::kDamaged;
        case JpegRefusal::NoSize:
            return JpegText::kNoSize;
        case JpegRefusal::TableTooLong:
            return JpegText::kTableTooLong;
        // Told as too many tables, the same words that DEC_POOL_EXHAUSTED gets, so both ways of
        // reporting a full pool read alike.
        case JpegRefusal::PoolTooSmall:
            return JpegText::kTooManyTables;
    }
    // Reached by None and by a value without a case, so a refusal not listed above still yields
    // the code's words.
    return code_text(code);
}

}  // namespace

// The code is looked at first, then the refusal, then the code again if the refusal is None. The
// order matters: refusal_text prefers the refusal, so without the early return DEC_OK beside a
// leftover Progressive would be reported as an unsupported picture.
std::string_view jpeg_result_words(JpegResult code, JpegRefusal refusal, Language language) {
    // These results say all there is; a refusal beside them would be stale.
    if (code == DEC_OK || code == DEC_INTERRUPTED || code == DEC_BAD_PARAMETER)
        return kJpegTexts(code_text(code), language);
    // The code left here is a failure or an unknown value, so the refusal's closer words go first:
    // DEC_BAD_DATA with NoSize reads "damaged data: no picture size", with None just "damaged
    // data".
    return kJpegTexts(refusal_text(refusal, code), language);
}

}  // namespace orvelo
