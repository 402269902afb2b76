/*
 * Turns the record of a failed write into one sentence. The failure's problem picks a sentence
 * pattern and its folder naming picks a phrase for the folder; the phrase is filled in first,
 * because it then goes into the sentence as one of four values. If the new content was kept in a
 * temporary file, a note naming that file is added at the end. No state is held: the same failure
 * and language give the same words.
 */
#include "app/texts/output_words.h"

#include "app/texts/text_fill.h"

namespace orvelo {

namespace {

// In every sentence {0} is the file as the caller named it, {1} its folder in words
// (FolderText), {2} the system's own words and {3} the folder's path.
enum class OutputText {
    kNoName,
    kNameIsFolder,
    kIsFolder,
    kLinkIsFolder,
    kSocket,
    kBlockDevice,
    kNotWritable,
    kFifoNoReader,
    kFolderMissing,
    kFolderNotFolder,
    kFolderUnreadable,
    kInFolder,
    kSystem,
    kLinkNotFollowed,
    kNotOnDisk,
    kModeNotKept,
    kNotReplaced,
    kWriter,
    kFolderNotSynced,
    kKeptIn,  // added to the sentence: {0} is the temporary file
    kCount,
};

// Rows are found by position, so two rows swapped would still compile and word the wrong failure.
// Several Chinese rows are alike and leave out marks that their English has; fill_in passes over a
// value that no mark asks for.
constexpr auto kOutputTexts = text_table<OutputText>({
    {"no file name given", "未给出文件名"},
    {"'{0}' names a folder; give the name of a file", "“{0}”是文件夹，请给出文件名"},
    {"'{0}' is a folder; give the name of a file", "“{0}”是文件夹，请给出文件名"},
    {"the link '{0}' names a folder; give the name of a file", "“{0}”是文件夹，请给出文件名"},
    {"'{0}' is a socket; only files, character devices and FIFOs can be written",
     "“{0}”是套接字；只能写入文件、字符设备和 FIFO"},
    {"'{0}' is a block device (a disk or a partition); write to a file",
     "“{0}”是块设备（磁盘或分区），请写入文件"},
    {"'{0}' is not a file that can be written", "“{0}”不是可写入的文件"},
    {"'{0}' is a FIFO that no program reads from", "“{0}”是没有程序读取的 FIFO"},
    {"cannot write '{0}': {1} does not exist", "无法写入“{0}”：{1}不存在"},
    {"cannot write '{0}': {1} is not a folder", "无法写入“{0}”：“{3}”不是文件夹"},
    {"cannot write '{0}': {1} cannot be read: {2}", "无法在{1}中写入“{0}”：{2}"},
    {"cannot write '{0}' in {1}: {2}", "无法在{1}中写入“{0}”：{2}"},
    {"cannot write '{0}': {2}", "无法写入“{0}”：{2}"},
    {"cannot follow the link '{0}': {2}", "无法写入“{0}”：{2}"},
    {"cannot write '{0}' to the disk: {2}", "无法写入“{0}”：{2}"},
    {"cannot give the new '{0}' the mode of the old: {2}", "无法写入“{0}”：{2}"},
    {"cannot replace '{0}': {2}", "无法写入“{0}”：{2}"},
    {"{2}", "无法写入“{0}”：{2}"},
    {"cannot write the files in '{3}' to the disk: {2}", "无法将“{3}”中的文件写入磁盘：{2}"},
    {" (the new content is kept in '{0}')", "（新内容保存在“{0}”中）"},
});

// {0} is the folder's path, {1} the link the caller named.
enum class FolderText { kAsWritten, kCurrent, kCurrentUnknown, kLinkTarget, kCount };

// These phrases go into the middle of a sentence as its {1}, so they carry no full stop. Their
// marks are numbered on their own: {1} here is the link, not the folder.
constexpr auto kFolderTexts = text_table<FolderText>({
    {"the folder '{0}'", "文件夹“{0}”"},
    {"the current folder '{0}'", "文件夹“{0}”"},
    {"the current folder", "当前文件夹"},
    {"the folder '{0}' (where the link '{1}' points)", "文件夹“{0}”"},
});

// A socket and a block device get a sentence that says what can be written instead; other kinds
// share the general one.
OutputText not_writable_text(NodeKind type) {
    switch (type) {
        case NodeKind::kSocket:
            return OutputText::kSocket;
        case NodeKind::kBlockDevice:
            return OutputText::kBlockDevice;
        default:
            return OutputText::kNotWritable;
    }
}

OutputText text_of(const OutputFailure& why) {
    switch (why.problem) {
        // kNone only completes the switch: output_failure_words returns before it would get here.
        case OutputProblem::kNone:
        case OutputProblem::kNoName:
            return OutputText::kNoName;
        case OutputProblem::kNameIsFolder:
            return OutputText::kNameIsFolder;
        case OutputProblem::kIsFolder:
            return OutputText::kIsFolder;
        case OutputProblem::kLinkIsFolder:
            return OutputText::kLinkIsFolder;
        case OutputProblem::kNotWritable:
            return not_writable_text(why.type);
        case OutputProblem::kFifoNoReader:
            return OutputText::kFifoNoReader;
        case OutputProblem::kFolderMissing:
            return OutputText::kFolderMissing;
        case OutputProblem::kFolderNotFolder:
            return OutputText::kFolderNotFolder;
        case OutputProblem::kFolderUnreadable:
            return OutputText::kFolderUnreadable;
        case OutputProblem::kInFolder:
            return OutputText::kInFolder;
        case OutputProblem::kSystem:
            return OutputText::kSystem;
        case OutputProblem::kLinkNotFollowed:
            return OutputText::kLinkNotFollowed;
        case OutputProblem::kNotOnDisk:
            return OutputText::kNotOnDisk;
        case OutputProblem::kModeNotKept:
            return OutputText::kModeNotKept;
        case OutputProblem::kNotReplaced:
            return OutputText::kNotReplaced;
        case OutputProblem::kWriter:
            return OutputText::kWriter;
        case OutputProblem::kFolderNotSynced:
            return OutputText::kFolderNotSynced;
    }
    // Answers a value that no case names; this general sentence needs just the file and the
    // system's words.
    return OutputText::kSystem;
}

FolderText folder_text(const OutputFailure& why) {
    switch (why.folderNaming) {
        case FolderNaming::kAsWritten:
            return FolderText::kAsWritten;
        case FolderNaming::kCurrent:
            // An empty path here means the current folder has no known name; the text without a
            // mark avoids a pair of empty quotes.
            return why.folder.empty() ? FolderText::kCurrentUnknown : FolderText::kCurrent;
        case FolderNaming::kLinkTarget:
            return FolderText::kLinkTarget;
    }
    return FolderText::kAsWritten;
}

}  // namespace

std::string output_failure_words(const OutputFailure& why, Language language) {
    // Must come before the lookup, since text_of would word kNone as a missing file name.
    if (why.problem == OutputProblem::kNone) return {};
    // The phrase is a value in the next filling and is not searched for marks again, so a folder
    // named {2} keeps its name there and does not turn into the system's words.
    const std::string folder =
        fill_in(kFolderTexts(folder_text(why), language), {why.folder, why.file});
    // The order of these values is what gives {0} to {3} their meaning in the sentences.
    std::string words =
        fill_in(kOutputTexts(text_of(why), language), {why.file, folder, why.system, why.folder});
    // A filling of its own, in which {0} is the temporary file. The row brings its own space or
    // full-width bracket, so the note joins directly: "cannot replace 'a.gif': … (the new content
    // is kept in 'a.tmp')".
    if (!why.keptIn.empty())
        words += fill_in(kOutputTexts(OutputText::kKeptIn, language), {why.keptIn});
    return words;
}

}  // namespace orvelo
