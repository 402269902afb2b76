// A picture's refusal worded in both languages: every kind has a Chinese sentence of its own
// around the details (file names, the system's words), and the English stays as orvelo-cli
// has always printed it.
#include "app/texts/picture_words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/texts/output_words.h"
#include "picture/picture_conversion.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

using namespace orvelo;

namespace {

// Latin words that a Chinese sentence may keep: names of formats and colour models.
const std::set<std::string> kKeptNames = {"JPEG", "GIF",    "FIFO", "YCbCr", "RGB",
                                          "CMYK", "Motion", "jpg",  "jpeg",  "gif"};

// Each search starts again at the beginning of the text, so a match formed by an earlier removal
// goes too: taking "ab" out of "aabb" leaves "ab" and then nothing.
void erase_all(std::string& text, const std::string& part) {
    // An empty part is found at 0 every time and erasing it removes nothing, so without this
    // return the loop would never end.
    if (part.empty()) return;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part))
        text.erase(at, part.size());
}

// The Latin words of `text` that are not kept names: an English sentence left untranslated
// shows up here.
std::vector<std::string> stray_latin_words(std::string text,
                                           const std::vector<std::string>& details) {
    // The details go first because they are Latin text by right: "Permission denied" inside a
    // Chinese sentence would otherwise count as two untranslated words.
    for (const std::string& d : details) erase_all(text, d);
    std::vector<std::string> words;
    std::string word;
    // The added space ends a word that stands at the very end of the text; without it that word
    // would never be checked.
    for (const char c : text + " ") {
        // Only ASCII letters build a word. Digits, punctuation and the bytes of a Chinese
        // character end it, so "jpg.bin" is read as "jpg" and "bin".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            word += c;
            continue;
        }
        // The match is on the whole word and its case: "JPEG" and "jpeg" are kept names, "Jpeg"
        // would be stray. The test for an empty word skips runs of separators.
        if (!word.empty() && !kKeptNames.count(word)) words.push_back(word);
        word.clear();
    }
    return words;
}

// One ideograph is enough. Chinese punctuation alone does not count: the full-width colon begins
// with 0xEF and the curly quotes with 0xE2, and bytes inside a character stay below 0xC0.
bool has_chinese(const std::string& text) {
    // Every CJK ideograph of the basic block is three bytes in UTF-8, led by 0xE4..0xE9.
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE6 is negative and would fail the comparison
        // below, so it is made unsigned first.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0xE4 && b <= 0xE9) return true;
    }
    return false;
}

// One message in both languages. The details are the parts that no translation may change: each
// must appear in both sentences, and their letters are left out of the search for untranslated
// words.
struct Worded {
    std::string name;
    std::string english;
    std::string chinese;
    std::vector<std::string> details;
};

// The checks shared by the tests below. They are EXPECTs, so one message can report several faults
// at once and the caller's loop goes on to the next; the trace names the message that failed.
void expect_both_languages(const Worded& w) {
    SCOPED_TRACE(w.name);
    EXPECT_FALSE(w.english.empty());
    EXPECT_FALSE(w.chinese.empty());
    EXPECT_NE(w.chinese, w.english);
    EXPECT_TRUE(has_chinese(w.chinese)) << w.chinese;
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // stray words themselves.
    EXPECT_EQ(stray_latin_words(w.chinese, w.details), std::vector<std::string>{}) << w.chinese;
    // This is the other half of the check on details: removing them above would hide one that the
    // sentence had dropped. An empty detail passes here, as it is found in any string.
    for (const std::string& d : w.details) {
        EXPECT_NE(w.chinese.find(d), std::string::npos) << w.chinese << " lacks " << d;
        EXPECT_NE(w.english.find(d), std::string::npos) << w.english << " lacks " << d;
    }
}

// One refusal of every kind, with details that a translation must carry along.
std::vector<PictureRefusal> one_of_each_kind() {
    std::vector<PictureRefusal> all;
    // The walk goes by number from the first named kind to the last, both included. A kind added
    // outside these two ends is not tested until the bounds are moved, and the numbers between
    // them must have no gaps.
    for (int k = static_cast<int>(RefusalKind::kCannotOpen);
         k <= static_cast<int>(RefusalKind::kCannotWrite); ++k) {
        // Every field is filled whatever the kind, so a sentence has all it could need. Which of
        // the values it must show is decided apart from this, in details_in.
        PictureRefusal why;
        why.kind = static_cast<RefusalKind>(k);
        why.file = "/home/lin/Pictures/holiday photo.jpg";
        why.system = "Permission denied";
        why.extension = ".png";
        // Six digits, so that a thousands separator would be noticed: details_in looks for
        // "123456" exactly as std::to_string writes it.
        why.number = 123456;
        why.held = PictureKind::kGif;
        why.expected = PictureKind::kJpeg;
        why.jpegCode = DEC_UNSUPPORTED;
        why.jpegRefusal = JpegRefusal::Progressive;
        why.output.problem = OutputProblem::kSystem;
        why.output.file = "jpg.bin";
        why.output.system = "No space left on device";
        all.push_back(why);
    }
    return all;
}

// Gives the values that the words for this kind must carry in both languages. It must be kept in
// step with the wording: a Latin detail that a Chinese sentence shows but this list lacks is
// reported as untranslated.
std::vector<std::string> details_in(const PictureRefusal& why) {
    switch (why.kind) {
        case RefusalKind::kCannotOpen:
        case RefusalKind::kCannotRead:
            return {why.file, why.system};
        case RefusalKind::kAnimationFailed:
        case RefusalKind::kGifFitFailed:
            return {why.system};
        case RefusalKind::kNamedAsOther:
        case RefusalKind::kUnsupportedName:
            return {why.extension};
        case RefusalKind::kNoMemoryForWidth:
        case RefusalKind::kTooLarge:
        case RefusalKind::kGifTooLargeToFit:
            return {std::to_string(why.number)};
        // The name and the system's words come from the nested output failure here, not from the
        // refusal's own file and system fields, which one_of_each_kind fills with other values.
        case RefusalKind::kCannotWrite:
            return {why.output.file, why.output.system};
        // Nothing is demanded of these kinds, so their Chinese sentence may hold no Latin word but
        // the kept names. A new kind lands here as well until it gets a case.
        default:
            return {};
    }
}

}  // namespace

TEST(PictureRefusalWords, EveryKindHasAChineseSentenceAroundItsDetails) {
    for (const PictureRefusal& why : one_of_each_kind()) {
        expect_both_languages({"kind " + std::to_string(static_cast<int>(why.kind)),
                               refusal_words(why, Language::kEnglish),
                               refusal_words(why, Language::kChinese), details_in(why)});
    }
    // A refusal that was never filled in has no words at all, not a general sentence.
    EXPECT_EQ(refusal_words(PictureRefusal{}, Language::kChinese), "");
}

TEST(GifCornerWords, SaysWhatTheDeviceShowsInBothLanguages) {
    EXPECT_EQ(gif_corner_words(1165, 859, Language::kEnglish),
              "this GIF is 1165 × 859: the device shows its top-left 160 × 128");
    // A second size shows that the numbers come from the arguments. The size must appear whole,
    // spaces and multiplication sign included, so a Chinese sentence writing "472×298" would fail.
    expect_both_languages({"corner",
                           gif_corner_words(472, 298, Language::kEnglish),
                           gif_corner_words(472, 298, Language::kChinese),
                           {"472 × 298", "160 × 128"}});
    EXPECT_EQ(gif_fitted_words(1165, 859, Language::kEnglish),
              "this GIF is 1165 × 859: the device shows it fitted to its 160 × 128 screen");
    expect_both_languages({"fitted",
                           gif_fitted_words(472, 298, Language::kEnglish),
                           gif_fitted_words(472, 298, Language::kChinese),
                           {"472 × 298", "160 × 128"}});
}

TEST(PictureRefusalWords, EveryDecoderResultAndRefusalHasChineseWords) {
    // Every listed result is paired with every refusal, including None, whether or not the decoder
    // would report the two together; no pair may yield an empty or untranslated text.
    for (int code : {DEC_INTERRUPTED, DEC_INPUT_ERROR, DEC_POOL_EXHAUSTED, DEC_SEGMENT_TOO_LONG,
                     DEC_BAD_PARAMETER, DEC_BAD_DATA, DEC_UNSUPPORTED}) {
        for (int r = static_cast<int>(JpegRefusal::None);
             r <= static_cast<int>(JpegRefusal::PoolTooSmall); ++r) {
            const auto result = static_cast<JpegResult>(code);
            const auto refusal = static_cast<JpegRefusal>(r);
            expect_both_languages(
                {"code " + std::to_string(code) + " refusal " + std::to_string(r),
                 std::string(jpeg_result_words(result, refusal, Language::kEnglish)),
                 std::string(jpeg_result_words(result, refusal, Language::kChinese)),
                 {}});
        }
    }
}

// Every output problem in both languages, around the names and the system's words.
TEST(OutputFailureWords, EveryProblemInBothLanguages) {
    // Name, folder and system words are set for every problem, so the exact comparisons also prove
    // what a sentence leaves out: kNoName mentions none of them. The node type matters to the
    // kNotWritable rows, where kOther gets the general sentence.
    const auto failure = [](OutputProblem problem, NodeKind type = NodeKind::kOther) {
        OutputFailure why;
        why.problem = problem;
        why.file = "jpg.bin";
        why.folder = "/usr/share";
        why.system = "Read-only file system";
        why.type = type;
        return why;
    };
    using P = OutputProblem;
    // The English tells more problems apart than the Chinese does. kIsFolder, kNameIsFolder and
    // kLinkIsFolder share one Chinese sentence, and so do kSystem, kNotOnDisk and kNotReplaced
    // among others, so equal Chinese texts here are intended. kWriter is the reverse: its English
    // is the system's words alone, while the Chinese adds the file name.
    const struct {
        OutputFailure why;
        const char* english;
        const char* chinese;
    } cases[] = {
        {failure(P::kNoName), "no file name given", "未给出文件名"},
        {failure(P::kNameIsFolder), "'jpg.bin' names a folder; give the name of a file",
         "“jpg.bin”是文件夹，请给出文件名"},
        {failure(P::kIsFolder), "'jpg.bin' is a folder; give the name of a file",
         "“jpg.bin”是文件夹，请给出文件名"},
        {failure(P::kLinkIsFolder), "the link 'jpg.bin' names a folder; give the name of a file",
         "“jpg.bin”是文件夹，请给出文件名"},
        {failure(P::kNotWritable, NodeKind::kSocket),
         "'jpg.bin' is a socket; only files, character devices and FIFOs can be written",
         "“jpg.bin”是套接字；只能写入文件、字符设备和 FIFO"},
        {failure(P::kNotWritable, NodeKind::kBlockDevice),
         "'jpg.bin' is a block device (a disk or a partition); write to a file",
         "“jpg.bin”是块设备（磁盘或分区），请写入文件"},
        {failure(P::kNotWritable), "'jpg.bin' is not a file that can be written",
         "“jpg.bin”不是可写入的文件"},
        {failure(P::kFifoNoReader), "'jpg.bin' is a FIFO that no program reads from",
         "“jpg.bin”是没有程序读取的 FIFO"},
        {failure(P::kFolderMissing),
         "cannot write 'jpg.bin': the folder '/usr/share' does not exist",
         "无法写入“jpg.bin”：文件夹“/usr/share”不存在"},
        {failure(P::kFolderNotFolder),
         "cannot write 'jpg.bin': the folder '/usr/share' is not a folder",
         "无法写入“jpg.bin”：“/usr/share”不是文件夹"},
        {failure(P::kFolderUnreadable),
         "cannot write 'jpg.bin': the folder '/usr/share' cannot be read: Read-only file system",
         "无法在文件夹“/usr/share”中写入“jpg.bin”：Read-only file system"},
        {failure(P::kInFolder),
         "cannot write 'jpg.bin' in the folder '/usr/share': Read-only file system",
         "无法在文件夹“/usr/share”中写入“jpg.bin”：Read-only file system"},
        {failure(P::kSystem), "cannot write 'jpg.bin': Read-only file system",
         "无法写入“jpg.bin”：Read-only file system"},
        {failure(P::kLinkNotFollowed), "cannot follow the link 'jpg.bin': Read-only file system",
         "无法写入“jpg.bin”：Read-only file system"},
        {failure(P::kNotOnDisk), "cannot write 'jpg.bin' to the disk: Read-only file system",
         "无法写入“jpg.bin”：Read-only file system"},
        {failure(P::kModeNotKept),
         "cannot give the new 'jpg.bin' the mode of the old: Read-only file system",
         "无法写入“jpg.bin”：Read-only file system"},
        {failure(P::kNotReplaced), "cannot replace 'jpg.bin': Read-only file system",
         "无法写入“jpg.bin”：Read-only file system"},
        {failure(P::kWriter), "Read-only file system", "无法写入“jpg.bin”：Read-only file system"},
        {failure(P::kFolderNotSynced),
         "cannot write the files in '/usr/share' to the disk: Read-only file system",
         "无法将“/usr/share”中的文件写入磁盘：Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(output_failure_words(c.why, Language::kEnglish), c.english);
        EXPECT_EQ(output_failure_words(c.why, Language::kChinese), c.chinese);
    }
    EXPECT_EQ(output_failure_words(OutputFailure{}, Language::kChinese), "");
}

// The folder as the user knows it: the one in the name, the current one for a bare name, or
// where a link points; and the copy kept when a replacement lost the earlier file.
TEST(OutputFailureWords, TheFolderAndTheKeptCopyAreNamed) {
    OutputFailure why;
    why.problem = OutputProblem::kFolderMissing;
    why.file = "out/jpg.bin";
    why.folder = "/home/lin/out";
    // These columns hold only the phrase for the folder; the loop puts the rest of the sentence
    // around it. The first row becomes "cannot write 'out/jpg.bin': the current folder
    // '/home/lin/out' does not exist". With no path known, the current folder is named without
    // quotes.
    const struct {
        FolderNaming naming;
        std::string folder;
        const char* english;
        const char* chinese;
    } cases[] = {
        {FolderNaming::kCurrent, "/home/lin/out", "the current folder '/home/lin/out'",
         "文件夹“/home/lin/out”"},
        {FolderNaming::kCurrent, "", "the current folder", "当前文件夹"},
        {FolderNaming::kLinkTarget, "/srv/pictures",
         "the folder '/srv/pictures' (where the link 'out/jpg.bin' points)",
         "文件夹“/srv/pictures”"},
    };
    // The same failure is used again for each row, so both the naming and the folder are set every
    // time and nothing carries over from the row before.
    for (const auto& c : cases) {
        why.folderNaming = c.naming;
        why.folder = c.folder;
        EXPECT_EQ(output_failure_words(why, Language::kEnglish),
                  std::string("cannot write 'out/jpg.bin': ") + c.english + " does not exist");
        EXPECT_EQ(output_failure_words(why, Language::kChinese),
                  std::string("无法写入“out/jpg.bin”：") + c.chinese + "不存在");
    }

    // A filled keptIn adds the closing parenthesis that says where the new content is; the
    // kNotReplaced row in the test above leaves it empty and gets no such ending. The system's own
    // full stop stays in front of it.
    OutputFailure lost;
    lost.problem = OutputProblem::kNotReplaced;
    lost.file = "jpg.bin";
    lost.system = "Access is denied.";
    lost.keptIn = "C:\\pictures\\.orvelo-12-0";
    EXPECT_EQ(output_failure_words(lost, Language::kEnglish),
              "cannot replace 'jpg.bin': Access is denied. (the new content is kept in "
              "'C:\\pictures\\.orvelo-12-0')");
    EXPECT_EQ(output_failure_words(lost, Language::kChinese),
              "无法写入“jpg.bin”：Access is denied.（新内容保存在“C:\\pictures\\.orvelo-12-0”中）");
}

// The refusals as the conversion makes them from real files, in the words each language uses.
TEST(PictureRefusalWords, RealRefusalsInBothLanguages) {
    const test::TempDir folder("refusal-words");
    const std::string dir = folder.path("");
    // Eight bytes, just the GIF signature and a little more: enough to tell what the file holds
    // but no whole picture. The expected words are about the name, so the name must be judged
    // before any decoding fails.
    const std::string gifNamedJpg =
        folder.write("gif-named.jpg", {'G', 'I', 'F', '8', '9', 'a', 1, 0});
    // The bytes that begin a JPEG, under a name that is not taken at all. The words must say both
    // what the file holds and which names are accepted.
    const std::string pngNamed = folder.write("photo.png", {0xFF, 0xD8, 0xFF, 0xE0});
    // The texts are looked for inside the sentence, not compared whole. The missing file gives
    // only the opening words, because the path and the system's reason after them vary with the
    // machine.
    const struct {
        const char* name;
        std::string picture;
        const char* english;
        const char* chinese;
    } cases[] = {
        {"progressive", test::testdata_path("jpeg/refuse/prog_sof2_ijg_420.jpg"),
         "progressive JPEG: not supported, save it as baseline",
         "渐进式 JPEG：不支持，请另存为基线 JPEG"},
        {"gif named .jpg", gifNamedJpg, "this file holds a GIF but is named .jpg",
         "此文件是 GIF，但扩展名为 .jpg"},
        {"jpeg named .png", pngNamed,
         "this file holds a JPEG but is named .png; only .jpg, .jpeg and .gif files are taken",
         "此文件是 JPEG，但扩展名为 .png；只接受 .jpg、.jpeg 和 .gif 文件"},
        {"folder", dir, "not a regular file (it is a folder)", "不是普通文件（它是文件夹）"},
        {"missing", folder.path("gone.jpg"), "cannot open '", "无法打开“"},
        {"gif without frames", test::testdata_path("gif/corrupt/wuffs_no_frames.gif"), "GIF",
         "GIF"},
    };
    for (const auto& c : cases) {
        const ConversionResult r = check_picture(c.picture).result;
        EXPECT_FALSE(r.ok) << c.name;
        const std::string english = refusal_words(r.refusal, Language::kEnglish);
        const std::string chinese = refusal_words(r.refusal, Language::kChinese);
        // The reason given by the conversion must be the English wording exactly, so the two
        // cannot drift apart.
        EXPECT_EQ(conversion_reason(r), english) << c.name;
        EXPECT_NE(english.find(c.english), std::string::npos) << c.name << ": " << english;
        EXPECT_NE(chinese.find(c.chinese), std::string::npos) << c.name << ": " << chinese;
        // The details come from the refusal the conversion really filled in, so the temporary path
        // of the missing file is expected in both sentences and not taken for untranslated words.
        expect_both_languages({c.name, english, chinese, details_in(r.refusal)});
    }
}

TEST(PictureRefusalWords, JpgBinThatCannotBeWrittenSaysSoInBothLanguages) {
    const test::TempDir folder("refusal-output");
    const std::string out = folder.path("jpg.bin");
    // A folder standing where the output should go makes the write fail on any system, without
    // depending on permissions. The picture itself is a good one, so the refusal can only be about
    // the output.
    std::filesystem::create_directory(out);
    PictureState page;
    const ConversionResult r =
        convert_picture(page, test::testdata_path("jpeg/baseline/peacock_420_100x75.jpg"), out);
    // The checks below read the refusal, which says something only when the conversion failed, so
    // the test stops here otherwise.
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.refusal.kind, RefusalKind::kCannotWrite);
    // The output is named by the full path it was given, not by "jpg.bin" alone. The English is
    // what shows that this is the kIsFolder sentence, since the Chinese one below is shared with
    // other problems.
    EXPECT_EQ(conversion_reason(r), "'" + out + "' is a folder; give the name of a file");
    EXPECT_EQ(refusal_words(r.refusal, Language::kChinese), "“" + out + "”是文件夹，请给出文件名");
}
