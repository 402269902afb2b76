// The file layer by UTF-8 names: the same behaviour on every system, names in any script.
#include "platform/file/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file/atomic_file.h"
#include "support/temp_dir.h"

using namespace orvelo;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder through its own TempDir. Names go in as UTF-8 strings and come back as
// full paths, the form the file layer takes.
class FileLayer : public ::testing::Test {
protected:
    std::string Path(const std::string& utf8Name) const { return m_temp.path(utf8Name); }
    // Test files are written with replace_file_atomically itself, so the set-up exercises the
    // layer too. The check is an EXPECT because an ASSERT returns without a value, which a
    // function returning a string cannot do.
    std::string Write(const std::string& utf8Name, const std::string& content) const {
        OutputFailure failure;
        const std::string path = Path(utf8Name);
        EXPECT_TRUE(replace_file_atomically(path, reinterpret_cast<const uint8_t*>(content.data()),
                                            content.size(), failure))
            << failure.system;
        return path;
    }

    test::TempDir m_temp{"file"};
    // Taken from m_temp and therefore declared after it: members are initialized in the order of
    // their declaration.
    const fs::path& m_dir = m_temp.folder();
};

std::string text_of(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST_F(FileLayer, NamesInAnyScriptAreWrittenReadAndListedAsGiven) {
    // Three scripts beyond plain ASCII, and one ASCII name for comparison.
    for (const std::string name : {"图片.jpg", "Grüße.gif", "κόσμος.bin", "plain.bin"}) {
        const std::string path = Write(name, "content of " + name);
        const WholeFile whole = read_whole_file(path, 1024);
        ASSERT_EQ(whole.result, ReadWholeResult::kRead) << name << ": " << whole.error;
        EXPECT_EQ(text_of(whole.bytes), "content of " + name);
        EXPECT_EQ(file_status(path).kind, FileKind::kRegular);
        EXPECT_EQ(file_status(path).size, whole.bytes.size());
        // The system lists the file under the very name it was given.
        EXPECT_TRUE(fs::exists(m_dir / path_from_utf8(name))) << name;
        // The way from UTF-8 to a path and back has to return the same bytes.
        EXPECT_EQ(path_to_utf8(path_from_utf8(path).filename()), name);
    }
}

// A bare name, as a user types it in the folder they work in, replaces the file there: Wine's
// replacement call once refused such names for a file that already existed.
TEST_F(FileLayer, ABareNameReplacesTheFileInTheCurrentFolder) {
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const fs::path before = fs::current_path();
    fs::current_path(m_dir);
    for (const std::string name : {"图片.bin", "plain.bin"}) {
        // The first round creates the file and the second replaces it with a longer text, so both
        // a new and an existing name are covered.
        for (const std::string content : {"first", "second, longer"}) {
            OutputFailure failure;
            EXPECT_TRUE(replace_file_atomically(
                name, reinterpret_cast<const uint8_t*>(content.data()), content.size(), failure))
                << name << ": " << failure.system;
            EXPECT_EQ(text_of(read_whole_file(name, 1024).bytes), content) << name;
        }
    }
    fs::current_path(before);
    // Four writes to two names have to leave exactly two entries in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2)
        << "no temporary file is left beside them";
}

// The cap is inclusive: the file has 10 bytes, so a cap of 10 reads it and a cap of 9 refuses it.
// A refused read returns no bytes, not the first 9.
TEST_F(FileLayer, WholeFileReadsAreCappedBeforeAnythingIsRead) {
    const std::string path = Write("ten.bin", "0123456789");
    struct Case {
        uint64_t cap;
        ReadWholeResult result;
        size_t bytes;
    } cases[] = {
        {10, ReadWholeResult::kRead, 10},
        {100, ReadWholeResult::kRead, 10},
        {9, ReadWholeResult::kTooLarge, 0},
        {0, ReadWholeResult::kTooLarge, 0},
    };
    for (const Case& c : cases) {
        const WholeFile whole = read_whole_file(path, c.cap);
        EXPECT_EQ(whole.result, c.result) << "cap " << c.cap;
        EXPECT_EQ(whole.bytes.size(), c.bytes) << "cap " << c.cap;
        // The real size is reported for a refused file as well, so a caller can say how large it
        // was.
        EXPECT_EQ(whole.size, 10u) << "cap " << c.cap;
    }
    // An empty file fits even a cap of 0, since its 0 bytes do not exceed it. Success with no
    // bytes is thus a valid result, and only the result field tells it from a refusal.
    const WholeFile empty = read_whole_file(Write("empty.bin", ""), 0);
    EXPECT_EQ(empty.result, ReadWholeResult::kRead);
    EXPECT_TRUE(empty.bytes.empty());
}

TEST_F(FileLayer, MissingFilesAndFoldersAreRefusedInWords) {
    const WholeFile missing = read_whole_file(Path("missing.bin"), 100);
    EXPECT_EQ(missing.result, ReadWholeResult::kOpenFailed);
    EXPECT_FALSE(missing.error.empty());
    EXPECT_EQ(file_status(Path("missing.bin")).kind, FileKind::kMissing);

    // The folder carries a picture's extension, so the answer has to come from the disk and not
    // from the name.
    fs::create_directories(m_dir / "folder.jpg");
    const OpenedFile folder = open_regular_file(Path("folder.jpg"));
    // A folder yields no stream, and notRegular with the node kind says why, which lets a caller
    // tell it from a file that failed to open.
    EXPECT_EQ(folder.file, nullptr);
    EXPECT_TRUE(folder.notRegular);
    EXPECT_EQ(folder.node, NodeKind::kFolder);
    EXPECT_EQ(file_status(Path("folder.jpg")).kind, FileKind::kFolder);

    const std::string data = Write("数据.bin", "abc");
    OpenedFile opened = open_regular_file(data);
    ASSERT_NE(opened.file, nullptr) << opened.error;
    EXPECT_EQ(opened.size, 3u);
    // The opened stream belongs to the caller, who has to close it.
    std::fclose(opened.file);
}

TEST_F(FileLayer, AFailedReplacementLeavesTheEarlierFileAndNoLitter) {
    const std::string path = Write("图片.bin", "earlier");
    OutputFailure failure;
    // This overload lets a callback write the content. When the callback returns false, the
    // replacement is called off, and the text it left in why comes back as failure.system.
    EXPECT_FALSE(replace_file_atomically(
        path,
        [](std::FILE* file, std::string& why) {
            // Some content is written before the writer gives up. Had it gone into the target
            // itself, "earlier" would be lost and the check below would fail.
            std::fputs("half of the new", file);
            why = "the encoder gave up";
            return false;
        },
        failure));
    EXPECT_EQ(failure.problem, OutputProblem::kWriter);
    EXPECT_EQ(failure.file, path);
    EXPECT_EQ(failure.system, "the encoder gave up");
    EXPECT_EQ(text_of(read_whole_file(path, 100).bytes), "earlier");
    // One entry means that the half-written content was not left behind under another name.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);

    // The failed attempt must not stand in the way of a later one for the same name.
    Write("图片.bin", "later");
    EXPECT_EQ(text_of(read_whole_file(path, 100).bytes), "later");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(FileLayer, OutputsThatCannotBeWrittenAreToldBeforeWriting) {
    // One failure object serves all the calls, so each check has to set the problem anew; the
    // successful one at the end has to bring it back to kNone.
    OutputFailure failure;
    EXPECT_FALSE(check_output_path("", failure));
    EXPECT_EQ(failure.problem, OutputProblem::kNoName);
    fs::create_directories(m_dir / "dir");
    EXPECT_FALSE(check_output_path(Path("dir"), failure));
    EXPECT_EQ(failure.problem, OutputProblem::kIsFolder);
    EXPECT_EQ(failure.file, Path("dir"));
    // The same existing folder, now with a trailing slash: the name itself asks for a folder,
    // which is told apart from a plain name that happens to be one.
    EXPECT_FALSE(check_output_path(Path("dir/"), failure));
    EXPECT_EQ(failure.problem, OutputProblem::kNameIsFolder);
    // For a missing folder the failure also names that folder, here "nowhere" without the file
    // name behind it.
    EXPECT_FALSE(check_output_path(Path("nowhere/x.bin"), failure));
    EXPECT_EQ(failure.problem, OutputProblem::kFolderMissing);
    EXPECT_EQ(failure.folder, Path("nowhere"));
    EXPECT_EQ(failure.folderNaming, FolderNaming::kAsWritten);
    // The file need not exist yet; its folder does.
    EXPECT_TRUE(check_output_path(Path("新.bin"), failure)) << failure.system;
    EXPECT_EQ(failure.problem, OutputProblem::kNone);
}

TEST_F(FileLayer, SameFileByAnyOfItsNames) {
    const std::string path = Write("a.bin", "x");
    // The extra "." changes the spelling but not the file, so comparing the strings would not be
    // enough.
    EXPECT_TRUE(names_same_file(path, path_to_utf8(m_dir / "." / "a.bin")));
    EXPECT_FALSE(names_same_file(path, Path("b.bin")));
    // Neither spelling exists on the disk, yet they count as one file. A caller can thus compare
    // an output that is still to be written.
    EXPECT_TRUE(names_same_file(Path("new.bin"), path_to_utf8(m_dir / "." / "new.bin")));
}

// Made absolute as the system reads the name, without looking at the disk: nothing named here
// exists.
TEST_F(FileLayer, RelativeNamesAreMadeAbsoluteAgainstTheCurrentFolder) {
    const fs::path previous = fs::current_path();
    fs::current_path(m_dir);
    // The expected names start from the current folder as the system reports it, not from m_dir,
    // whose spelling may differ if a link lies on the way. It must be called after the change of
    // folder above. make_preferred turns slashes into backslashes on Windows.
    auto in_folder = [](const std::string& relative) {
        return path_to_utf8((fs::current_path() / path_from_utf8(relative)).make_preferred());
    };
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {"fw.lin", in_folder("fw.lin")},
        {"./fw.lin", in_folder("fw.lin")},
        {"sub/./固件.img", in_folder("sub/固件.img")},
        {Path("已经完整.img"), Path("已经完整.img")},
        {"", ""},
#ifdef _WIN32
        // Windows reads ".." without the disk, and a name that starts with a backslash on the
        // current folder's drive.
        {"sub/../fw.lin", in_folder("fw.lin")},
        {"\\fw.lin", path_to_utf8(fs::current_path().root_path() / "fw.lin")},
#else
        // ".." stays: the folder before it may be a link elsewhere.
        {"sub/../fw.lin", path_to_utf8(fs::current_path() / "sub/../fw.lin")},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(absolute_path(c.given), c.expected) << c.given;
    fs::current_path(previous);
}

TEST(LocalTime, TheClockReadsAsAPlausibleDate) {
    std::tm local{};
    ASSERT_TRUE(local_time(std::time(nullptr), local));
    // tm_year counts from 1900, so 2023 is stored as 123; months run from 0 to 11.
    EXPECT_GE(local.tm_year + 1900, 2023);
    EXPECT_GE(local.tm_mon, 0);
    EXPECT_LE(local.tm_mon, 11);
    EXPECT_FALSE(current_directory().empty());
}
