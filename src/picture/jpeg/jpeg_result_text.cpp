// The words for the decoder's results, shared by every command that reports on a picture.
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/picture_refusal.h"

namespace orvelo {

namespace {

// Both languages travel as one pair, so a single choice of cause serves both. The views point at
// string literals and stay valid for the whole run.
struct Words {
    std::string_view english;
    std::string_view chinese;
};

// The precise cause, where the decoder recorded one. The switch has no default label, so a
// compiler that warns about unhandled enumerators will point out a newly added JpegRefusal that
// has no words yet.
Words refusal_text(JpegRefusal why) {
    switch (why) {
        case JpegRefusal::None:
            break;
        case JpegRefusal::NotJpeg:
            return {"not a JPEG picture", "不是 JPEG 图片"};
        // Same words as DEC_INPUT_ERROR in code_text, which the scan decoder always pairs with
        // this refusal. Keep the two alike, so that the message does not depend on which of the
        // tables supplied it.
        case JpegRefusal::Truncated:
            return {"damaged data: the file ends too early", "数据已损坏：文件提前结束"};
        case JpegRefusal::Progressive:
            return {"progressive JPEG: not supported, save it as baseline",
                    "渐进式 JPEG：不支持，请另存为基线 JPEG"};
        case JpegRefusal::Lossless:
            return {"lossless JPEG: not supported, save it as baseline",
                    "无损 JPEG：不支持，请另存为基线 JPEG"};
        case JpegRefusal::Arithmetic:
            return {"arithmetic-coded JPEG: not supported, save it as baseline",
                    "算术编码的 JPEG：不支持，请另存为基线 JPEG"};
        case JpegRefusal::Extended:
            return {"12-bit or extended JPEG: not supported, save it as baseline",
                    "12 位或扩展 JPEG：不支持，请另存为基线 JPEG"};
        case JpegRefusal::Hierarchical:
            return {"hierarchical JPEG: not supported, save it as baseline",
                    "分层 JPEG：不支持，请另存为基线 JPEG"};
        case JpegRefusal::NoImage:
            return {"damaged data: the file holds no picture", "数据已损坏：文件中没有图像"};
        case JpegRefusal::ComponentCount:
            return {"colour components: not supported (only greyscale and YCbCr)",
                    "颜色分量：不支持（仅支持灰度和 YCbCr）"};
        case JpegRefusal::Cmyk:
            return {"CMYK: not supported", "CMYK：不支持"};
        case JpegRefusal::Sampling:
            return {"chroma sampling: not supported (only 4:4:4, 4:2:2 and 4:2:0)",
                    "色度采样：不支持（仅支持 4:4:4、4:2:2 和 4:2:0）"};
        case JpegRefusal::Precision:
            return {"not 8 bits per sample: not supported", "每个样本不是 8 位：不支持"};
        case JpegRefusal::RgbColour:
            return {"RGB-coded JPEG: not supported, save it as YCbCr",
                    "RGB 编码的 JPEG：不支持，请另存为 YCbCr"};
        case JpegRefusal::SeparateScans:
            return {"one scan per colour: not supported, save it as baseline",
                    "每种颜色单独扫描：不支持，请另存为基线 JPEG"};
        case JpegRefusal::TableLayout:
            return {"unusual table layout: not supported", "少见的表格布局：不支持"};
        case JpegRefusal::MissingTables:
            return {"damaged data: tables missing (Motion-JPEG frames are not supported)",
                    "数据已损坏：缺少表格（不支持 Motion-JPEG 帧）"};
        case JpegRefusal::BadSegment:
            return {"damaged data: bad header segment", "数据已损坏：文件头段有误"};
        case JpegRefusal::BadEntropyData:
            return {"damaged data", "文件已损坏"};
        case JpegRefusal::NoSize:
            return {"damaged data: no picture size", "数据已损坏：没有图片尺寸"};
        case JpegRefusal::TableTooLong:
            return {"table segment too long: not supported", "表格段过长：不支持"};
        case JpegRefusal::PoolTooSmall:
            return {"too many tables: not supported", "表格过多：不支持"};
    }
    // Reached for None and for values outside the enumeration. The empty English text is the sign
    // on which result_words falls back to the result code.
    return {};
}

// The coarser words, by result code alone. They serve the outcomes that have no refusal behind
// them, and failures for which none was recorded.
Words code_text(JpegResult code) {
    switch (code) {
        case DEC_OK:
            return {"can be converted", "可以转换"};
        case DEC_INTERRUPTED:
            return {"decoding was stopped", "解码已停止"};
        case DEC_INPUT_ERROR:
            return {"damaged data: the file ends too early", "数据已损坏：文件提前结束"};
        case DEC_POOL_EXHAUSTED:
            return {"too many tables: not supported", "表格过多：不支持"};
        case DEC_SEGMENT_TOO_LONG:
            return {"table segment too long: not supported", "表格段过长：不支持"};
        case DEC_BAD_PARAMETER:
            return {"scale out of range", "缩放比例超出范围"};
        case DEC_BAD_DATA:
            return {"damaged data", "文件已损坏"};
        case DEC_UNSUPPORTED:
            return {"kind of JPEG not supported", "不支持此类 JPEG"};
    }
    // Keeps a value outside the enumeration from yielding an empty message.
    return {"unknown decoder result", "未知的解码结果"};
}

// The refusal is ignored for these three codes, as they do not describe a fault in the file: a
// stop comes from the emit callback and a bad scale from the caller, and neither sets a refusal in
// the scan decoder, so whatever the field holds says nothing about them. For the other codes the
// refusal wins: DEC_UNSUPPORTED with Progressive gives the progressive text, while DEC_UNSUPPORTED
// with None gives "kind of JPEG not supported".
Words result_words(JpegResult code, JpegRefusal refusal) {
    if (code == DEC_OK || code == DEC_INTERRUPTED || code == DEC_BAD_PARAMETER)
        return code_text(code);
    const Words detail = refusal_text(refusal);
    // Only the English half is tested, yet it decides for both languages. An entry in refusal_text
    // must therefore fill both halves, or the Chinese message would come out empty.
    return detail.english.empty() ? code_text(code) : detail;
}

}  // namespace

std::string_view jpeg_result_text(JpegResult code, JpegRefusal refusal) {
    return result_words(code, refusal).english;
}

std::string_view jpeg_result_text_chinese(JpegResult code, JpegRefusal refusal) {
    return result_words(code, refusal).chinese;
}

}  // namespace orvelo
