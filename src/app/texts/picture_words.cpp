/*
 * Words the reason a picture was refused, and what the device shows of a large GIF. refusal_words
 * sorts the reasons into four groups: trouble with the file, a name or kind that does not match
 * the content, a failed write (worded by output_failure_words) and trouble with the content. Each
 * group's function picks a row of the constant tables and fills in the details the refusal
 * carries. These functions handle only the reasons sent to them, and their default branches rely
 * on that sorting.
 */
#include "app/texts/picture_words.h"

#include "app/texts/output_words.h"
#include "app/texts/text_fill.h"
#include "picture/picture_conversion.h"

namespace orvelo {

namespace {

// Some of these are whole sentences and others only parts: kBecameShorter, kAJpeg and kAGif are
// put into a mark of another text, and kOnlyTheseNames is added after one.
enum class RefusalText {
    kCannotOpen,      // {0} the file, {1} the system's words
    kNotRegularFile,  // {0} what it is (NodeText)
    kCannotRead,      // {0} the file, {1} the system's words or kBecameShorter
    kBecameShorter,
    kHoldsButNamed,     // {0} what it holds (kAJpeg, kAGif), {1} the name's extension
    kHoldsNoExtension,  // {0} what it holds
    kOnlyTheseNames,    // added to kHoldsButNamed or kHoldsNoExtension
    kHoldsNotAsked,     // {0} what it holds, {1} what was asked for
    kNotAPicture,
    kNoMemory,
    kNoMemoryForWidth,  // {0} the picture's width
    kTooLarge,          // {0} the file's size
    kGifHeader,
    kGifNoFrame,
    kAnimationFailed,   // {0} the system's words
    kGifTooLargeToFit,  // {0} its pixels
    kGifFitTooLarge,
    kGifFitFailed,  // {0} giflib's words
    kAJpeg,
    kAGif,
    kCount,
};

// The limits on bytes and pixels are typed into the words of both languages, so a limit changed in
// the code that checks it must be changed here by hand as well.
constexpr auto kRefusalTexts = text_table<RefusalText>({
    {"cannot open '{0}': {1}", "无法打开“{0}”：{1}"},
    {"not a regular file ({0})", "不是普通文件（{0}）"},
    {"cannot read '{0}': {1}", "无法读取“{0}”：{1}"},
    {"it became shorter", "读取时文件变短了"},
    {"this file holds {0} but is named {1}", "此文件是 {0}，但扩展名为 {1}"},
    {"this file holds {0} but its name has no extension", "此文件是 {0}，但文件名没有扩展名"},
    {"; only .jpg, .jpeg and .gif files are taken", "；只接受 .jpg、.jpeg 和 .gif 文件"},
    {"this file holds {0}, not {1}", "此文件是 {0}，不是 {1}"},
    {"not a picture the device takes (.jpg, .jpeg or .gif)",
     "不是设备支持的图片（.jpg、.jpeg 或 .gif）"},
    {"not enough memory", "内存不足"},
    {"not enough memory for a picture {0} pixels wide", "内存不足，无法处理宽 {0} 像素的图片"},
    {"the picture is {0} bytes; the device takes pictures of at most 16777215 bytes",
     "图片有 {0} 字节；设备只接受不超过 16777215 字节的图片"},
    {"not a GIF picture, or its header is damaged", "不是 GIF 图片，或其文件头已损坏"},
    {"the GIF has no frame that can be drawn (it is empty or damaged)",
     "此 GIF 没有可显示的帧（文件为空或已损坏）"},
    {"cannot start the animation: {0}", "无法启动动画：{0}"},
    {"the GIF is too large to fit to the screen ({0} pixels; at most 16777216)",
     "此 GIF 太大，无法缩放到屏幕（{0} 像素；最多 16777216）"},
    {"fitted to the screen, the GIF would still be larger than the 16777215 bytes the device "
     "takes",
     "缩放到屏幕后，此 GIF 仍大于设备可接受的 16777215 字节"},
    {"cannot write the fitted GIF: {0}", "无法写出缩放后的 GIF：{0}"},
    {"a JPEG", "JPEG"},
    {"a GIF", "GIF"},
});

// What a path that is no regular file turned out to be.
enum class NodeText { kFolder, kFifo, kCharDevice, kBlockDevice, kSocket, kOther, kCount };

// These stand inside the brackets of kNotRegularFile: a folder gives "not a regular file (it is a
// folder)".
constexpr auto kNodeTexts = text_table<NodeText>({
    {"it is a folder", "它是文件夹"},
    {"it is a FIFO", "它是 FIFO（命名管道）"},
    {"it is a character device", "它是字符设备"},
    {"it is a block device", "它是块设备"},
    {"it is a socket", "它是套接字"},
    {"it is not a file of data", "它不是数据文件"},
});

NodeText node_text(NodeKind node) {
    switch (node) {
        case NodeKind::kFolder:
            return NodeText::kFolder;
        case NodeKind::kFifo:
            return NodeText::kFifo;
        case NodeKind::kCharDevice:
            return NodeText::kCharDevice;
        case NodeKind::kBlockDevice:
            return NodeText::kBlockDevice;
        case NodeKind::kSocket:
            return NodeText::kSocket;
        // Shares the return below with a value no case names, so an unexpected node still gets the
        // general words.
        case NodeKind::kOther:
            break;
    }
    return NodeText::kOther;
}

// Tests for JPEG alone, so whatever else comes in is called a GIF; a further picture kind would
// need its own row and test. The view points at the table's constant text and stays valid after
// the return.
std::string_view kind_words(PictureKind kind, Language language) {
    return kRefusalTexts(kind == PictureKind::kJpeg ? RefusalText::kAJpeg : RefusalText::kAGif,
                         language);
}

// "this file holds a GIF but is named .jpg", and the same when the name has no extension.
std::string holds_but_named(const PictureRefusal& why, Language language) {
    // The row for a name without an extension has no {1}, so the empty extension passed along with
    // it leaves no trace.
    const RefusalText text =
        why.extension.empty() ? RefusalText::kHoldsNoExtension : RefusalText::kHoldsButNamed;
    return fill_in(kRefusalTexts(text, language), {kind_words(why.held, language), why.extension});
}

std::string file_words(const PictureRefusal& why, Language language) {
    switch (why.kind) {
        case RefusalKind::kCannotOpen:
            return fill_in(kRefusalTexts(RefusalText::kCannotOpen, language),
                           {why.file, why.system});
        case RefusalKind::kNotRegularFile:
            return fill_in(kRefusalTexts(RefusalText::kNotRegularFile, language),
                           {kNodeTexts(node_text(why.type), language)});
        // Stands for kCannotRead, the one other reason refusal_words sends here.
        default: {
            // Empty system words mean that no call failed but the file ended early, which reads
            // "cannot read 'a.gif': it became shorter".
            const std::string_view cause =
                !why.system.empty() ? std::string_view(why.system)
                                    : kRefusalTexts(RefusalText::kBecameShorter, language);
            return fill_in(kRefusalTexts(RefusalText::kCannotRead, language), {why.file, cause});
        }
    }
}

std::string name_words(const PictureRefusal& why, Language language) {
    switch (why.kind) {
        case RefusalKind::kNamedAsOther:
            return holds_but_named(why, language);
        // A GIF where a JPEG was asked for gives "this file holds a GIF, not a JPEG".
        case RefusalKind::kNotTheKindAsked:
            return fill_in(kRefusalTexts(RefusalText::kHoldsNotAsked, language),
                           {kind_words(why.held, language), kind_words(why.expected, language)});
        // The added part begins with its own semicolon, so a JPEG named .png gives "this file
        // holds a JPEG but is named .png; only .jpg, .jpeg and .gif files are taken".
        case RefusalKind::kUnsupportedName:
            return holds_but_named(why, language) +
                   std::string(kRefusalTexts(RefusalText::kOnlyTheseNames, language));
        // Stands for kNotAPicture, where no kind was recognised that could be named.
        default:
            return std::string(kRefusalTexts(RefusalText::kNotAPicture, language));
    }
}

// The refusals that carry no name: what the content turned out to be.
std::string content_words(const PictureRefusal& why, Language language) {
    // What the number counts depends on the reason: pixels of width for kNoMemoryForWidth, bytes
    // for kTooLarge and pixels in all for kGifTooLargeToFit. The other reasons leave it unused. It
    // is kept in a local because fill_in takes views, not copies.
    const std::string number = std::to_string(why.number);
    switch (why.kind) {
        case RefusalKind::kNoMemoryForWidth:
            return fill_in(kRefusalTexts(RefusalText::kNoMemoryForWidth, language), {number});
        case RefusalKind::kJpeg:
            // The decoder's results have words of their own, chosen from both the code and the
            // refusal, so no row of kRefusalTexts is used.
            return std::string(jpeg_result_words(why.jpegCode, why.jpegRefusal, language));
        case RefusalKind::kTooLarge:
            return fill_in(kRefusalTexts(RefusalText::kTooLarge, language), {number});
        case RefusalKind::kGifHeader:
            return std::string(kRefusalTexts(RefusalText::kGifHeader, language));
        case RefusalKind::kGifNoFrame:
            return std::string(kRefusalTexts(RefusalText::kGifNoFrame, language));
        case RefusalKind::kAnimationFailed:
            return fill_in(kRefusalTexts(RefusalText::kAnimationFailed, language), {why.system});
        case RefusalKind::kGifTooLargeToFit:
            return fill_in(kRefusalTexts(RefusalText::kGifTooLargeToFit, language), {number});
        case RefusalKind::kGifFitTooLarge:
            return std::string(kRefusalTexts(RefusalText::kGifFitTooLarge, language));
        case RefusalKind::kGifFitFailed:
            return fill_in(kRefusalTexts(RefusalText::kGifFitFailed, language), {why.system});
        // Stands for kNoMemory. A reason that refusal_words does not list also ends here and would
        // be worded as a lack of memory, so a new one needs its case in both functions.
        default:
            return std::string(kRefusalTexts(RefusalText::kNoMemory, language));
    }
}

enum class GifText { kCorner, kFitted, kCount };

// {0} is the GIF's width and {1} its height; the screen's 160 × 128 is part of the words.
constexpr auto kGifTexts = text_table<GifText>({
    {"this GIF is {0} × {1}: the device shows its top-left 160 × 128",
     "此 GIF 为 {0} × {1}：设备只显示其左上角的 160 × 128"},
    {"this GIF is {0} × {1}: the device shows it fitted to its 160 × 128 screen",
     "此 GIF 为 {0} × {1}：设备显示缩放到其 160 × 128 屏幕的画面"},
});

}  // namespace

// The size is not compared with the screen here: the caller decides whether the sentence applies.
// The number strings last until the return statement ends, which covers fill_in's use of their
// views.
std::string gif_corner_words(uint32_t width, uint32_t height, Language language) {
    return fill_in(kGifTexts(GifText::kCorner, language),
                   {std::to_string(width), std::to_string(height)});
}

std::string gif_fitted_words(uint32_t width, uint32_t height, Language language) {
    return fill_in(kGifTexts(GifText::kFitted, language),
                   {std::to_string(width), std::to_string(height)});
}

// Every reason is listed and there is no default, so a compiler that warns about unhandled
// enumerators can point at a new one. The group chosen here matters: a reason sent to the wrong
// function gets that function's default sentence.
std::string refusal_words(const PictureRefusal& why, Language language) {
    switch (why.kind) {
        case RefusalKind::kNone:
            return {};
        case RefusalKind::kCannotOpen:
        case RefusalKind::kNotRegularFile:
        case RefusalKind::kCannotRead:
            return file_words(why, language);
        case RefusalKind::kNamedAsOther:
        case RefusalKind::kNotTheKindAsked:
        case RefusalKind::kNotAPicture:
        case RefusalKind::kUnsupportedName:
            return name_words(why, language);
        // The refusal carries the whole output failure, which has its own sentence; this one is
        // empty if that failure's problem is kNone.
        case RefusalKind::kCannotWrite:
            return output_failure_words(why.output, language);
        case RefusalKind::kNoMemory:
        case RefusalKind::kNoMemoryForWidth:
        case RefusalKind::kJpeg:
        case RefusalKind::kTooLarge:
        case RefusalKind::kGifHeader:
        case RefusalKind::kGifNoFrame:
        case RefusalKind::kAnimationFailed:
        case RefusalKind::kGifTooLargeToFit:
        case RefusalKind::kGifFitTooLarge:
        case RefusalKind::kGifFitFailed:
            // These go on to content_words below the switch.
            break;
    }
    return content_words(why, language);
}

// Fixes the language, so the printed reason does not follow the window's choice.
std::string conversion_reason(const ConversionResult& result) {
    return refusal_words(result.refusal, Language::kEnglish);
}

}  // namespace orvelo
