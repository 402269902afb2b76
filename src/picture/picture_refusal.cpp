/*
 * Turns a refusal record into one sentence, in Chinese or, for any other language value, in
 * English. refusal_words sorts the kinds into groups: opening and reading the file, its name
 * against its content, the content itself, and writing the output. Each group has a helper that
 * words its own kinds and gives an empty string for the rest, so a new kind needs both a case in
 * its helper and a place in the switch of refusal_words. Nothing here keeps state or looks at the
 * file again; the sentences use only what the record carries.
 */
#include "picture/picture_refusal.h"

#include <string_view>

namespace orvelo {

namespace {

bool chinese(Language language) {
    return language == Language::kChinese;
}

// A name or path inside a sentence: quoted the way each language quotes.
std::string quoted(const std::string& name, Language language) {
    return chinese(language) ? "“" + name + "”" : "'" + name + "'";
}

// The clause that goes inside the brackets of the kNotRegularFile sentence, so it has no capital
// and no full stop. kOther leaves the switch for the general wording at the end.
std::string file_type_words(FileType type, Language language) {
    const bool zh = chinese(language);
    switch (type) {
        case FileType::kFolder:
            return zh ? "它是文件夹" : "it is a folder";
        case FileType::kFifo:
            return zh ? "它是 FIFO（命名管道）" : "it is a FIFO";
        case FileType::kCharDevice:
            return zh ? "它是字符设备" : "it is a character device";
        case FileType::kBlockDevice:
            return zh ? "它是块设备" : "it is a block device";
        case FileType::kSocket:
            return zh ? "它是套接字" : "it is a socket";
        case FileType::kOther:
            break;
    }
    return zh ? "它不是数据文件" : "it is not a file of data";
}

// The English words carry their article, so callers must not add one. Whatever is not kJpeg is
// worded as a GIF, so kOther must not reach this function; mismatch() sets held only when the
// first bytes were recognised.
std::string kind_words(PictureKind kind, Language language) {
    if (chinese(language)) return kind == PictureKind::kJpeg ? "JPEG" : "GIF";
    return kind == PictureKind::kJpeg ? "a JPEG" : "a GIF";
}

// "this file holds a GIF but is named .jpg", and the same when the name has no extension.
std::string holds_but_named(const PictureRefusal& why, Language language) {
    if (chinese(language)) {
        // The extension comes with its dot and in the letter case of the file's name. It is tested
        // for empty because the sentence would otherwise break off after "named": a GIF called
        // "photo" gives "this file holds a GIF but its name has no extension".
        return "此文件是 " + kind_words(why.held, language) +
               (why.extension.empty() ? "，但文件名没有扩展名" : "，但扩展名为 " + why.extension);
    }
    return "this file holds " + kind_words(why.held, language) +
           (why.extension.empty() ? " but its name has no extension"
                                  : " but is named " + why.extension);
}

// For a caller that asked for a kind the name did not choose, where blaming the extension would
// mislead. With held kGif and expected kJpeg it gives "this file holds a GIF, not a JPEG".
std::string not_the_kind_asked(const PictureRefusal& why, Language language) {
    if (chinese(language)) {
        return "此文件是 " + kind_words(why.held, language) + "，不是 " +
               kind_words(why.expected, language);
    }
    return "this file holds " + kind_words(why.held, language) + ", not " +
           kind_words(why.expected, language);
}

std::string file_words(const PictureRefusal& why, Language language) {
    const bool zh = chinese(language);
    switch (why.kind) {
        case RefusalKind::kCannotOpen:
            // The brackets around each choice are needed, since + binds tighter than ?: and would
            // otherwise join the rest of the sentence to the English branch alone. The English
            // pieces bring their own spaces; the Chinese ones need none.
            return (zh ? "无法打开" : "cannot open ") + quoted(why.file, language) +
                   (zh ? "：" : ": ") + why.system;
        case RefusalKind::kNotRegularFile:
            return (zh ? "不是普通文件（" : "not a regular file (") +
                   file_type_words(why.type, language) + (zh ? "）" : ")");
        case RefusalKind::kCannotRead: {
            // PictureFile::read_all leaves the system text empty when the file ended early without
            // a read error, so an empty text is worded as a file that became shorter.
            const std::string cause =
                !why.system.empty() ? why.system : (zh ? "读取时文件变短了" : "it became shorter");
            return (zh ? "无法读取" : "cannot read ") + quoted(why.file, language) +
                   (zh ? "：" : ": ") + cause;
        }
        default:
            return {};
    }
}

std::string name_words(const PictureRefusal& why, Language language) {
    const bool zh = chinese(language);
    switch (why.kind) {
        case RefusalKind::kNamedAsOther:
            return holds_but_named(why, language);
        case RefusalKind::kNotTheKindAsked:
            return not_the_kind_asked(why, language);
        case RefusalKind::kNotAPicture:
            return zh ? "不是设备支持的图片（.jpg、.jpeg 或 .gif）"
                      : "not a picture the device takes (.jpg, .jpeg or .gif)";
        case RefusalKind::kUnsupportedName:
            // Reached only when the content is a known picture under an extension that is not
            // taken, so held is set. A GIF named .png gives "this file holds a GIF but is named
            // .png; only .jpg, .jpeg and .gif files are taken".
            return holds_but_named(why, language) +
                   (zh ? "；只接受 .jpg、.jpeg 和 .gif 文件"
                       : "; only .jpg, .jpeg and .gif files are taken");
        default:
            return {};
    }
}

std::string content_words(const PictureRefusal& why, Language language) {
    const bool zh = chinese(language);
    // One field with two meanings: a width in pixels for kNoMemoryForWidth, a size in bytes for
    // kTooLarge. The other kinds do not use it.
    const std::string number = std::to_string(why.number);
    switch (why.kind) {
        case RefusalKind::kNoMemory:
            return zh ? "内存不足" : "not enough memory";
        case RefusalKind::kNoMemoryForWidth:
            return zh ? "内存不足，无法处理宽 " + number + " 像素的图片"
                      : "not enough memory for a picture " + number + " pixels wide";
        case RefusalKind::kJpeg:
            return std::string(zh ? jpeg_result_text_chinese(why.jpegCode, why.jpegRefusal)
                                  : jpeg_result_text(why.jpegCode, why.jpegRefusal));
        case RefusalKind::kTooLarge:
            // The limit, 2^24 - 1, is written out in both sentences rather than taken from a
            // constant, so a change must be made in each.
            return zh ? "图片有 " + number + " 字节；设备只接受不超过 16777215 字节的图片"
                      : "the picture is " + number +
                            " bytes; the device takes pictures of at most 16777215 bytes";
        case RefusalKind::kGifHeader:
            return zh ? "不是 GIF 图片，或其文件头已损坏"
                      : "not a GIF picture, or its header is damaged";
        case RefusalKind::kGifNoFrame:
            return zh ? "此 GIF 没有可显示的帧（文件为空或已损坏）"
                      : "the GIF has no frame that can be drawn (it is empty or damaged)";
        case RefusalKind::kAnimationFailed:
            return (zh ? "无法启动动画：" : "cannot start the animation: ") + why.system;
        default:
            return {};
    }
}

// Builds the Chinese sentence from the failure's fields; the English one arrives finished in
// why.english. A new OutputProblem without a case here falls to the last line, which shows only
// the file and the system's text.
std::string output_chinese(const OutputFailure& why) {
    const Language zh = Language::kChinese;
    const std::string file = quoted(why.file, zh);
    switch (why.problem) {
        case OutputProblem::kNone:
            return {};
        case OutputProblem::kNoName:
            return "未给出文件名";
        case OutputProblem::kNamesFolder:
            return file + "是文件夹，请给出文件名";
        case OutputProblem::kNotWritable:
            // Sockets and block devices get a hint about what can be written instead; other types
            // share the plain sentence below.
            if (why.type == FileType::kSocket)
                return file + "是套接字；只能写入文件、字符设备和 FIFO";
            if (why.type == FileType::kBlockDevice)
                return file + "是块设备（磁盘或分区），请写入文件";
            return file + "不是可写入的文件";
        case OutputProblem::kFifoNoReader:
            return file + "是没有程序读取的 FIFO";
        case OutputProblem::kFolderMissing:
            return "无法写入" + file + "：文件夹" + quoted(why.folder, zh) + "不存在";
        case OutputProblem::kFolderNotFolder:
            return "无法写入" + file + "：" + quoted(why.folder, zh) + "不是文件夹";
        case OutputProblem::kInFolder:
            return "无法在文件夹" + quoted(why.folder, zh) + "中写入" + file + "：" + why.system;
        // Neither has a sentence of its own: the system's text after the file name gives the
        // cause.
        case OutputProblem::kSystem:
        case OutputProblem::kWriter:
            break;
    }
    return "无法写入" + file + "：" + why.system;
}

}  // namespace

std::string output_failure_words(const OutputFailure& why, Language language) {
    return chinese(language) ? output_chinese(why) : why.english;
}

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
        case RefusalKind::kCannotWrite:
            // The cause lies in the nested output record, which convert_picture has filled by the
            // time it sets this kind; the file and system fields beside it are not read.
            return output_failure_words(why.output, language);
        case RefusalKind::kNoMemory:
        case RefusalKind::kNoMemoryForWidth:
        case RefusalKind::kJpeg:
        case RefusalKind::kTooLarge:
        case RefusalKind::kGifHeader:
        case RefusalKind::kGifNoFrame:
        case RefusalKind::kAnimationFailed:
            // These kinds leave the switch for content_words, as would a kind not listed above,
            // which would then come out as an empty string.
            break;
    }
    return content_words(why, language);
}

}  // namespace orvelo
