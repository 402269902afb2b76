// What convert and inspect write, and what they refuse to write, run as a user runs them.
#include <gtest/gtest.h>
#if ORVELO_POSIX
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

using namespace orvelo::test;
using orvelo::path_from_utf8;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

const std::string kPhoto = "jpeg/baseline/peacock_420_100x75.jpg";
const std::string kAnimation = "gif/valid/pygif_animation_zero_delays.gif";  // four frames

struct CliOutputs : ::testing::Test {
    TempDir dir{"cli-outputs"};

    ProcessResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), ORVELO_CLI);
        return run_process(args, dir.path(""));
    }
    fs::path Path(const std::string& name) { return path_from_utf8(dir.path(name)); }
    // The content only: a copy of the read-only test file would be read-only too, and Windows
    // does not remove such a file.
    std::string Copy(const std::string& testdata, const std::string& name) {
        dir.write(name, read_file_bytes(testdata_path(testdata)));
        return name;
    }
    Bytes Read(const std::string& name) { return read_file_bytes(dir.path(name)); }
    bool Exists(const std::string& name) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(Path(name), ec));
    }
#if ORVELO_POSIX
    mode_t Mode(const std::string& name) {
        struct stat st {};
        return ::lstat(dir.path(name).c_str(), &st) == 0 ? st.st_mode : 0;
    }
#endif
};

#if !ORVELO_POSIX
constexpr const char* kNoPosixFiles =
    "symbolic links, FIFOs, device nodes and file modes are POSIX means";
#endif

Bytes bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

// Refused before anything is written, exit 2: the picture itself as an output, two outputs
// that are one file, an empty or folder-like name.
TEST_F(CliOutputs, OutputsThatWouldDestroyTheirOwnInputAreRefused) {
    const Bytes photo = read_file_bytes(testdata_path(kPhoto));
    Copy(kPhoto, "photo.jpg");
    Copy(kAnimation, "anim.gif");
    fs::create_directories(Path("sub"));
    struct Case {
        std::vector<std::string> args;
        std::string words;
    };
    std::vector<Case> cases = {
        {{"convert", "photo.jpg", "-o", "photo.jpg"}, "is the picture itself"},
        {{"convert", "photo.jpg", "-o", "sub/../photo.jpg"}, "is the picture itself"},
        {{"convert", "photo.jpg", "--preview", "photo.jpg"}, "is the picture itself"},
        {{"inspect", "photo.jpg", "--dump", "photo.jpg"}, "is the picture itself"},
        {{"convert", "photo.jpg", "-o", "a.png", "--preview", "a.png"}, "name the same file"},
        {{"convert", "photo.jpg", "-o", "-", "--preview", "-"}, "name the same file"},
        // Two names of one file that is not there yet, through a folder that is not there.
        {{"convert", "photo.jpg", "-o", "a.png", "--preview", "./sub/../a.png"},
         "name the same file"},
        {{"convert", "anim.gif", "--preview", "f/frame-0002.png", "--frames", "f"}, "--frames"},
        {{"convert", "anim.gif", "-o", "f/delays.txt", "--frames", "f"}, "--frames"},
        {{"inspect", "photo.jpg", "--dump", ""}, "--dump needs a file name"},
        {{"convert", "photo.jpg", "-o", "x.bin/"}, "'x.bin/' names a folder"},
        {{"convert", "photo.jpg", "--preview", "sub/"}, "'sub/' names a folder"},
    };
#if ORVELO_POSIX
    fs::create_symlink("photo.jpg", Path("link.bin"));
    cases.push_back({{"convert", "photo.jpg", "-o", "link.bin"}, "is the picture itself"});
#endif
    for (const Case& c : cases) {
        const auto r = Cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args.back() << ": " << r.err;
        EXPECT_EQ(Read("photo.jpg"), photo) << c.args.back();
        EXPECT_FALSE(Exists("jpg.bin") || Exists("a.png") || Exists("f")) << c.args.back();
    }
}

// An output that is certain to fail stops the command before the first file is written.
TEST_F(CliOutputs, NothingIsWrittenWhenALaterOutputWouldFail) {
    Copy(kPhoto, "photo.jpg");
    Copy(kAnimation, "anim.gif");
    dir.write("a-file", bytes_of("x"));
    fs::create_directories(Path("folder"));
    struct Case {
        std::vector<std::string> args;
        std::string words;
    };
    std::vector<Case> cases = {
        {{"convert", "anim.gif", "--frames", "a-file"}, "--frames 'a-file' is not a folder"},
        {{"convert", "anim.gif", "--frames", "a-file/f"}, "'a-file' is not a folder"},
        {{"convert", "photo.jpg", "--preview", "missing/p.png"},
         "the folder 'missing' does not exist"},
        {{"convert", "photo.jpg", "--preview", "folder"}, "'folder' is a folder"},
        {{"convert", "photo.jpg", "-o", "folder"}, "'folder' is a folder"},
    };
#if ORVELO_POSIX
    // Windows takes "nested/.." by the name alone, as the current folder, whether "nested" is
    // there or not: on Windows this is a name that can be written.
    cases.push_back({{"convert", "photo.jpg", "--preview", "nested/../p.png"},
                     "the folder 'nested/..' does not exist"});
#endif
    for (const Case& c : cases) {
        const auto r = Cli(c.args);
        EXPECT_EQ(r.status, 1) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args.back() << ": " << r.err;
        EXPECT_FALSE(Exists("jpg.bin")) << c.args.back();
    }
}

// "-" is standard output for -o, --preview and --dump; the report then goes to standard error.
TEST_F(CliOutputs, DashWritesToStandardOutput) {
    Copy(kPhoto, "photo.jpg");
    auto r = Cli({"convert", "photo.jpg", "-o", "made.bin", "--preview", "made.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Cli({"convert", "photo.jpg", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytes_of(r.out), Read("made.bin"));
    EXPECT_NE(r.err.find("stretched to 160 x 128"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists("jpg.bin"));
    // /dev/stdout is standard output as well, whatever it is (here a pipe, a link to no path).
    if (fs::exists("/dev/stdout")) {
        r = Cli({"convert", "photo.jpg", "-o", "/dev/stdout"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(bytes_of(r.out), Read("made.bin"));
        EXPECT_NE(r.err.find("stretched to 160 x 128"), std::string::npos) << r.err;
        r = Cli({"convert", "photo.jpg", "-o", "/dev/stdout", "--preview", "-"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("name the same file"), std::string::npos) << r.err;
    }
    r = Cli({"convert", "photo.jpg", "--preview", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytes_of(r.out), Read("made.png"));
    r = Cli({"inspect", "photo.jpg", "--dump", "made.ppm"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Cli({"inspect", "photo.jpg", "--dump", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytes_of(r.out), Read("made.ppm"));
    EXPECT_NE(r.err.find("100 x 75"), std::string::npos) << r.err;
}

TEST_F(CliOutputs, ALinkIsFollowedAndTheReplacedFileKeepsItsMode) {
#if !ORVELO_POSIX
    GTEST_SKIP() << kNoPosixFiles;
#else
    Copy(kPhoto, "photo.jpg");
    dir.write("real.bin", bytes_of("old"));
    ASSERT_EQ(::chmod(dir.path("real.bin").c_str(), 0600), 0);
    fs::create_symlink("real.bin", dir.path("jpg.bin"));
    const auto r = Cli({"convert", "photo.jpg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir.path("jpg.bin")));
    const Bytes made = Read("real.bin");
    ASSERT_GT(made.size(), 2u);
    EXPECT_EQ(made[0], 0xFF);
    EXPECT_EQ(made[1], 0xD8);
    EXPECT_EQ(Mode("real.bin") & 07777, 0600u);
#endif
}

// A device or a FIFO is written into and stays what it is.
TEST_F(CliOutputs, DevicesAndFifosAreWrittenIntoNotReplaced) {
#if !ORVELO_POSIX
    GTEST_SKIP() << kNoPosixFiles;
#else
    Copy(kAnimation, "anim.gif");
    ASSERT_EQ(::mkfifo(dir.path("pipe").c_str(), 0600), 0);
    auto r = Cli({"convert", "anim.gif", "-o", "pipe"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("'pipe' is a FIFO that no program reads from"), std::string::npos)
        << r.err;

    const int reader = ::open(dir.path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Bytes got;
    std::thread drain([&] {
        // Until a writer comes a FIFO reads as ended; poll waits for the first bytes.
        pollfd wait{reader, POLLIN, 0};
        if (::poll(&wait, 1, 20000) <= 0) return;
        ::fcntl(reader, F_SETFL, 0);
        uint8_t buf[4096];
        ssize_t n;
        while ((n = ::read(reader, buf, sizeof buf)) > 0) got.insert(got.end(), buf, buf + n);
    });
    r = Cli({"convert", "anim.gif", "-o", "pipe"});
    drain.join();
    ::close(reader);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got, read_file_bytes(testdata_path(kAnimation)));
    EXPECT_TRUE(S_ISFIFO(Mode("pipe")));

    if (::mknod(dir.path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        r = Cli({"convert", "anim.gif", "-o", "null", "--preview", "null2"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(S_ISCHR(Mode("null")));
    }
#endif
}

// Frames of an earlier, longer run go; files that are not our numbered frames stay.
TEST_F(CliOutputs, FramesOfAnEarlierRunAreRemoved) {
    Copy(kAnimation, "anim.gif");
    fs::create_directories(Path("f/frame-0007.png.d"));
    fs::create_directories(Path("f/frame-0010.png"));
    for (const char* name : {"frame-0001.png", "frame-0005.png", "frame-0012.png",
                             "frame-00006.png", "frame-5.png", "notes.txt", "Frame-0008.png"})
        dir.write(std::string("f/") + name, bytes_of("earlier"));
#if ORVELO_POSIX
    fs::create_symlink("../anim-copy.gif", Path("f/frame-0009.png"));
#else
    dir.write("f/frame-0009.png", bytes_of("earlier"));
#endif
    const auto r = Cli({"convert", "anim.gif", "--frames", "f"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int n = 1; n <= 4; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "f/frame-%04d.png", n);
        EXPECT_NE(Read(name), bytes_of("earlier")) << name;
    }
    for (const char* gone : {"f/frame-0005.png", "f/frame-0012.png", "f/frame-0009.png"})
        EXPECT_FALSE(Exists(gone)) << gone;
    for (const char* kept :
         {"f/frame-00006.png", "f/frame-5.png", "f/notes.txt", "f/Frame-0008.png",
          "f/frame-0007.png.d", "f/frame-0010.png", "f/delays.txt"})
        EXPECT_TRUE(Exists(kept)) << kept;
}

// Input that is not a regular file is refused at once: a FIFO would block reading forever.
TEST_F(CliOutputs, InputThatIsNotARegularFileIsRefusedAtOnce) {
    std::vector<std::string> inputs = {"folder.jpg", "folder"};
    fs::create_directories(Path("folder.jpg"));
    fs::create_directories(Path("folder"));
#if ORVELO_POSIX
    ASSERT_EQ(::mkfifo(dir.path("pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.path("pipe.gif").c_str(), 0600), 0);
    inputs.insert(inputs.end(), {"pipe.jpg", "pipe.gif"});
#endif
    for (const std::string& input : inputs) {
        for (const std::string command : {"convert", "inspect"}) {
            const auto r = Cli({command, input});
            EXPECT_EQ(r.status, 1) << command << " " << input;
            EXPECT_NE((r.out + r.err).find("not a regular file"), std::string::npos)
                << command << " " << input << ": " << r.out << r.err;
            EXPECT_EQ((r.out + r.err).find("9223372036854775807"), std::string::npos);
        }
    }
    EXPECT_FALSE(Exists("jpg.bin"));
}
