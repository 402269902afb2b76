// The careful output writer: what it replaces, what it writes into, what it refuses, and what
// its messages say.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/texts/output_words.h"
#include "platform/file/atomic_file.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

using namespace orvelo;
using namespace orvelo::test;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// The failure in the words orvelo-cli prints.
std::string english(const OutputFailure& failure) {
    return output_failure_words(failure, Language::kEnglish);
}

bool write_text(const std::string& path, const std::string& text, std::string& error,
                OutputSync sync = OutputSync::kDurable) {
    OutputFailure failure;
    const bool ok = replace_file_atomically(
        path,
        [&text](std::FILE* f, std::string&) {
            return std::fwrite(text.data(), 1, text.size(), f) == text.size();
        },
        failure, sync);
    error = english(failure);
    return ok;
}

bool check_path(const std::string& path, std::string& error) {
    OutputFailure failure;
    const bool ok = check_output_path(path, failure);
    error = english(failure);
    return ok;
}

bool sync_folder(const std::string& folder, std::string& error) {
    OutputFailure failure;
    const bool ok = sync_folder_contents(folder, failure);
    error = english(failure);
    return ok;
}

size_t entries_in(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace

TEST(OutputFile, ALinkIsFollowedAndTheFileItNamesReplaced) {
    TempDir dir("out-link");
    dir.write("target.bin", bytes_of("old"));
    fs::create_directories(dir.path("sub"));
    fs::create_symlink("../target.bin", dir.path("sub/link.bin"));
    fs::create_symlink("sub/link.bin", dir.path("chain.bin"));
    fs::create_symlink("new-target.bin", dir.path("dangling.bin"));
    std::string error;
    ASSERT_TRUE(write_text(dir.path("chain.bin"), "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.path("chain.bin")));
    EXPECT_TRUE(fs::is_symlink(dir.path("sub/link.bin")));
    EXPECT_EQ(read_file_bytes(dir.path("target.bin")), bytes_of("new"));
    // A link whose file does not exist yet makes that file.
    ASSERT_TRUE(write_text(dir.path("dangling.bin"), "made", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.path("dangling.bin")));
    EXPECT_EQ(read_file_bytes(dir.path("new-target.bin")), bytes_of("made"));
    EXPECT_EQ(entries_in(dir.path("")), 5u) << "no temporary file is left behind";
    // A loop of links is refused in words.
    fs::create_symlink("loop-b", dir.path("loop-a"));
    fs::create_symlink("loop-a", dir.path("loop-b"));
    EXPECT_FALSE(write_text(dir.path("loop-a"), "x", error));
    EXPECT_NE(error.find("loop-a"), std::string::npos) << error;
}

TEST(OutputFile, TheReplacedFileKeepsItsPermissionBits) {
    TempDir dir("out-mode");
    for (const mode_t mode : {0600, 0640, 0444, 0755}) {
        const std::string path = dir.write("f-" + std::to_string(mode), bytes_of("old"));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        std::string error;
        ASSERT_TRUE(write_text(path, "new", error)) << error;
        EXPECT_EQ(mode_of(path) & 07777, mode) << std::oct << mode;
        EXPECT_EQ(read_file_bytes(path), bytes_of("new"));
    }
    // A new file gets the mode that the umask leaves, as any new file does.
    const mode_t mask = ::umask(022);
    std::string error;
    ASSERT_TRUE(write_text(dir.path("fresh"), "x", error)) << error;
    ::umask(mask);
    EXPECT_EQ(mode_of(dir.path("fresh")) & 07777, 0644u);
}

// A device is written into, never replaced: a character device made for the test that writes
// to nowhere, like /dev/null.
TEST(OutputFile, ACharacterDeviceIsWrittenIntoAndStays) {
    TempDir dir("out-device");
    const std::string node = dir.path("null");
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    std::string error;
    ASSERT_TRUE(write_text(node, "into the device", error)) << error;
    EXPECT_TRUE(S_ISCHR(mode_of(node)));
    EXPECT_EQ(entries_in(dir.path("")), 1u);
}

TEST(OutputFile, AFifoIsWrittenIntoWhileAProgramReadsIt) {
    TempDir dir("out-fifo");
    const std::string fifo = dir.path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    // Nobody reads: refused at once instead of waiting for a reader.
    EXPECT_FALSE(write_text(fifo, "lost", error));
    EXPECT_NE(error.find("no program reads"), std::string::npos) << error;
    EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string got;
    std::thread drain([&] {
        // Until a writer comes a FIFO reads as ended; poll waits for the first bytes.
        pollfd wait{reader, POLLIN, 0};
        if (::poll(&wait, 1, 20000) <= 0) return;
        ::fcntl(reader, F_SETFL, 0);
        char buf[256];
        ssize_t n;
        while ((n = ::read(reader, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    });
    const bool ok = write_text(fifo, "through the pipe", error);
    drain.join();
    ::close(reader);
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(got, "through the pipe");
    EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));
    EXPECT_EQ(entries_in(dir.path("")), 1u);
}

TEST(OutputFile, WhatCannotBeWrittenIsRefusedInWordsBeforeAnythingIsWritten) {
    TempDir dir("out-refuse");
    fs::create_directories(dir.path("folder"));
    dir.write("plain", bytes_of("x"));
    struct Case {
        std::string path, words;
    } cases[] = {
        {"", "no file name"},
        {dir.path("folder"), "is a folder"},
        {dir.path("folder") + "/", "names a folder"},
        {dir.path("x.bin") + "/", "names a folder"},
        {dir.path("folder/.."), "names a folder"},
        {dir.path("missing/x.bin"), "the folder '" + dir.path("missing") + "' does not exist"},
        {dir.path("plain/x.bin"), "is not a folder"},
    };
    for (const Case& c : cases) {
        std::string checked, written;
        EXPECT_FALSE(check_path(c.path, checked)) << c.path;
        EXPECT_FALSE(write_text(c.path, "x", written)) << c.path;
        EXPECT_NE(checked.find(c.words), std::string::npos) << c.path << ": " << checked;
        EXPECT_EQ(written, checked) << c.path;
    }
    EXPECT_EQ(entries_in(dir.path("")), 2u);
    EXPECT_EQ(read_file_bytes(dir.path("plain")), bytes_of("x"));
}

// The folder named in a message is the one the user gave, even when it goes up and down.
TEST(OutputFile, MessagesNameTheFolderAsGiven) {
    TempDir dir("out-words");
    std::string error;
    const std::string path = dir.path("nested/../x.ppm");
    EXPECT_FALSE(write_text(path, "x", error));
    EXPECT_NE(error.find("'" + dir.path("nested/..") + "' does not exist"), std::string::npos)
        << error;
    EXPECT_EQ(error.find(".orvelo"), std::string::npos) << error;
}

// Names up to the system's limit of 255 bytes work; the temporary name never adds to them.
TEST(OutputFile, TheLongestLegalNamesCanBeWritten) {
    TempDir dir("out-long");
    for (const size_t length : {200, 244, 250, 255}) {
        const std::string path = dir.path(std::string(length, 'n'));
        std::string error;
        EXPECT_TRUE(write_text(path, "new", error)) << length << ": " << error;
        EXPECT_TRUE(write_text(path, "again", error)) << length << ": " << error;
        EXPECT_EQ(read_file_bytes(path), bytes_of("again")) << length;
    }
    EXPECT_EQ(entries_in(dir.path("")), 4u);
}

TEST(OutputFile, AWriterThatGivesUpLeavesTheEarlierFile) {
    TempDir dir("out-giveup");
    const std::string path = dir.write("jpg.bin", bytes_of("earlier"));
    for (const OutputSync sync : {OutputSync::kDurable}) {
        OutputFailure failure;
        EXPECT_FALSE(replace_file_atomically(
            path,
            [](std::FILE* f, std::string& why) {
                std::fputs("half", f);
                why = "the encoder failed";
                return false;
            },
            failure, sync));
        EXPECT_EQ(english(failure), "the encoder failed");
    }
    EXPECT_EQ(read_file_bytes(path), bytes_of("earlier"));
    EXPECT_EQ(entries_in(dir.path("")), 1u);
}

TEST(OutputFile, PlainWritesGoInPlaceAndAreSyncedTogether) {
    TempDir dir("out-plain");
    const std::string path = dir.write("frame-0001.png", bytes_of("earlier frame"));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string error;
    ASSERT_TRUE(write_text(path, "frame", error, OutputSync::kPlain)) << error;
    ASSERT_TRUE(write_text(dir.path("frame-0002.png"), "two", error, OutputSync::kPlain)) << error;
    EXPECT_TRUE(sync_folder(dir.path(""), error)) << error;
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(read_file_bytes(path), bytes_of("frame"));
    EXPECT_FALSE(sync_folder(dir.path("missing"), error));
}

TEST(OutputFile, SameFileIsToldAcrossLinksAndSpellings) {
    TempDir dir("out-same");
    dir.write("a.bin", bytes_of("a"));
    fs::create_symlink("a.bin", dir.path("link.bin"));
    fs::create_directories(dir.path("sub"));
    EXPECT_TRUE(names_same_file(dir.path("a.bin"), dir.path("link.bin")));
    EXPECT_TRUE(names_same_file(dir.path("a.bin"), dir.path("sub/../a.bin")));
    EXPECT_TRUE(names_same_file(dir.path("new.bin"), dir.path("sub/../new.bin")));
    EXPECT_TRUE(names_same_file(dir.path("new.bin"), dir.path("./new.bin")));
    EXPECT_FALSE(names_same_file(dir.path("a.bin"), dir.path("new.bin")));
    EXPECT_FALSE(names_same_file(dir.path("new.bin"), dir.path("sub/new.bin")));
}

// A small file system that fills up: the earlier file stays whole, the message names the file
// as given and says why. Needs the right to mount, so it runs as root only.
TEST(OutputFile, AFullDiskLeavesTheEarlierFileAndSaysSo) {
    TempDir dir("out-full");
    const std::string mount = dir.path("small");
    fs::create_directories(mount);
    if (::geteuid() != 0 || ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    const std::string path = mount + "/jpg.bin";
    std::string error;
    ASSERT_TRUE(write_text(path, "earlier", error)) << error;
    const std::string big(256 * 1024, 'x');
    EXPECT_FALSE(write_text(path, big, error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_NE(error.find("'" + path + "'"), std::string::npos) << error;
    EXPECT_EQ(error.find(".orvelo"), std::string::npos) << error;
    EXPECT_EQ(read_file_bytes(path), bytes_of("earlier"));
    EXPECT_EQ(entries_in(mount), 1u);
    ::umount(mount.c_str());
}

// A folder that cannot take a new name: the check says so before anything is written. Root
// writes into any folder whose file system is writable, so as root the folder is a read-only
// mount.
TEST(OutputFile, AReadOnlyFolderIsRefusedAndItsFileStays) {
    TempDir dir("out-readonly");
    const std::string folder = dir.path("ro");
    fs::create_directories(folder);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    const std::string path = folder + "/jpg.bin";
    std::string error;
    ASSERT_TRUE(write_text(path, "earlier", error)) << error;
    if (asRoot) {
        ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    } else {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(check_path(path, error));
    EXPECT_NE(error.find("'" + path + "'"), std::string::npos) << error;
    EXPECT_FALSE(write_text(path, "new", error));
    EXPECT_EQ(read_file_bytes(path), bytes_of("earlier"));
    EXPECT_EQ(entries_in(folder), 1u);
    if (asRoot) ::umount(folder.c_str());
}

// A socket or a block device is neither replaced nor written into. The block device made here
// names no device (0, 0), so nothing could be harmed even by a wrong write.
TEST(OutputFile, SocketsAndBlockDevicesAreRefused) {
    TempDir dir("out-special");
    const std::string socketPath = dir.path("socket");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string error;
    EXPECT_FALSE(write_text(socketPath, "x", error));
    EXPECT_NE(error.find("is a socket"), std::string::npos) << error;
    EXPECT_TRUE(S_ISSOCK(mode_of(socketPath)));
    ::close(fd);

    const std::string block = dir.path("disk");
    if (::mknod(block.c_str(), S_IFBLK | 0600, makedev(0, 0)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    EXPECT_FALSE(write_text(block, "x", error));
    EXPECT_NE(error.find("is a block device"), std::string::npos) << error;
    EXPECT_TRUE(S_ISBLK(mode_of(block)));
}

// A descriptor's link that leads to no path of its own (a removed file still open here) is
// written into: renaming a new file "over" it would make a file named "… (deleted)".
TEST(OutputFile, ADescriptorOfARemovedFileIsWrittenInPlace) {
    TempDir dir("out-descriptor");
    const std::string path = dir.write("gone.bin", bytes_of("earlier content"));
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (!fs::exists(link)) {
        ::close(fd);
        GTEST_SKIP() << "no /proc here";
    }
    std::string error;
    EXPECT_TRUE(write_text(link, "new", error)) << error;
    char buf[32] = {};
    EXPECT_EQ(::pread(fd, buf, sizeof buf, 0), 3);
    EXPECT_STREQ(buf, "new");
    ::close(fd);
    EXPECT_EQ(entries_in(dir.path("")), 0u);
}
