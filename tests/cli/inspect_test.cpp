// orvelo-cli inspect as a user runs it: the report, the exit status and the PPM dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/jpeg/jpeg_picture.h"
#include "platform/file/file.h"
#if ORVELO_POSIX
#include "support/measure_process.h"
#endif
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/tiny_jpeg.h"

namespace {

using orvelo::path_from_utf8;
using orvelo::path_to_utf8;
using orvelo::test::testdata_path;

// The status starts at -1, a value that none of the exit statuses expected here (0, 1 and 2) can
// be confused with.
struct CliRun {
    int status = -1;
    std::string output;  // standard output, then standard error
};

CliRun run_cli(std::vector<std::string> args) {
    // The program itself must be the first entry, as argv[0]. The vector is taken by value, so the
    // insertion changes only this function's copy.
    args.insert(args.begin(), ORVELO_CLI);
    const orvelo::test::ProcessResult r = orvelo::test::run_process(args);
    // All of standard error follows all of standard output, so the order in which the two streams
    // were written is lost. Tests may look for words in the result but not for their order across
    // streams.
    return {r.status, r.out + r.err};
}

std::string read_text(const std::filesystem::path& path) {
    return orvelo::test::read_file_text(path_to_utf8(path));
}

#if ORVELO_POSIX
// Peak memory (max RSS, kB) of an orvelo-cli process, its output thrown away; -1 when it fails.
long cli_peak_memory_kb(const std::vector<std::string>& cliArgs) {
    std::vector<std::string> argv = {ORVELO_CLI};
    argv.insert(argv.end(), cliArgs.begin(), cliArgs.end());
    const orvelo::test::ProcessMeasurement m = orvelo::test::measure_process(argv);
    // A caller must check for a value above 0 before it subtracts two peaks, or a failed run would
    // look like a very small one.
    return m.ok ? m.maxRssKb : -1;
}
#endif

class InspectCommand : public ::testing::Test {
protected:
    // Must stay declared before dir_: members are initialised in declaration order, and dir_ is
    // built from this one's path.
    orvelo::test::TempDir tempDir_{"inspect"};
    std::filesystem::path dir_ = path_from_utf8(tempDir_.path(""));
};

TEST_F(InspectCommand, ReportsWhatAUserNeedsToKnow) {
    struct Case {
        const char* file;
        int status;
        std::vector<std::string> lines;
    };
    // Each entry in lines is a piece of text to be found anywhere in the output, so the report may
    // gain other lines without failing the test. Status 0 goes with a picture that can be used, 1
    // with one that is refused or damaged.
    const Case cases[] = {
        {"jpeg/baseline/photoshop_dri25_444_exifthumb_200x200.jpg",
         0,
         {"JPEG, baseline", "200 x 200", "4:4:4", "every 25 MCUs", "can be converted"}},
        {"jpeg/baseline/peacock_gray_100x75.jpg", 0, {"greyscale", "restart interval:  none"}},
        {"jpeg/refuse/prog_sof2_ijg_420.jpg",
         1,
         {"227 x 149", "4:2:0", "progressive JPEG: not supported, save it as baseline"}},
        {"jpeg/refuse/cmyk_sof0_adobe0_32x32.jpg", 1, {"CMYK: not supported"}},
        {"jpeg/corrupt/trunc_1024_of_2305_420.jpg", 1, {"damaged data", "first 16 of 75 rows"}},
        {"gif/valid/giflib_treescap_87a_40x40.gif", 0, {"GIF87a", "40 x 40"}},
        {"gif/valid/wuffs_harvesters_1165x859.gif",
         0,
         {"1165 x 859", "this GIF is 1165 × 859: the device shows its top-left 160 × 128",
          "--gif-fit"}},
        {"MANIFEST.tsv", 1, {"not a picture the device takes (.jpg, .jpeg or .gif)"}},
    };
    for (const Case& c : cases) {
        const CliRun r = run_cli({"inspect", testdata_path(c.file)});
        EXPECT_EQ(r.status, c.status) << c.file << "\n" << r.output;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.output.find(line), std::string::npos) << c.file << ": " << line << "\n"
                                                              << r.output;
    }
    // A GIF that fits shows whole: no word about a corner.
    const CliRun fits =
        run_cli({"inspect", testdata_path("gif/valid/go_video001_5bpp_32colours.gif")});
    EXPECT_EQ(fits.output.find("top-left"), std::string::npos) << fits.output;
    // Wrong usage has a status of its own: 2 when the file argument is missing, against 1 when a
    // file is named but cannot be used.
    EXPECT_EQ(run_cli({"inspect"}).status, 2);
    EXPECT_EQ(run_cli({"inspect", "/no/such/picture.jpg"}).status, 1);
}

TEST_F(InspectCommand, DumpWritesTheDecodedPictureAsPpm) {
    const std::string src = testdata_path("jpeg/baseline/ijg_testorig_420_227x149.jpg");
    const auto out = dir_ / "out.ppm";
    const CliRun r = run_cli({"inspect", src, "--dump", path_to_utf8(out)});
    ASSERT_EQ(r.status, 0) << r.output;
    bool openFailed = false;
    // The reference comes from decoding the same file in this process, so the dump is held to the
    // library's decoder and not to a stored picture.
    const orvelo::JpegPicture p = orvelo::jpeg_decode_file(src, 0, openFailed);
    ASSERT_EQ(p.result, orvelo::DEC_OK);
    // The PPM is the text header followed by three bytes for each pixel, here 227 * 149 * 3 =
    // 101469. Building the string from iterators keeps zero bytes, where a C string would end at
    // the first one.
    const std::string expected = "P6\n227 149\n255\n" + std::string(p.rgb.begin(), p.rgb.end());
    EXPECT_EQ(read_text(out), expected);
    // The count holds only because the test writes nothing else to its folder: out.ppm must be the
    // single entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);  // no temporary left behind
}

// The dump goes out row by row as the picture is decoded: a tall picture whose PPM is 61 MB
// takes about as much memory as inspecting it without a dump, not the whole picture.
TEST_F(InspectCommand, DumpMemoryGrowsWithTheWidthNotTheHeight) {
#if !ORVELO_POSIX
    GTEST_SKIP() << "a child's peak memory is read through wait4";
#else
    constexpr uint16_t kWidth = 512, kHeight = 40000;
    const auto tall = dir_ / "tall.jpg";
    const std::vector<uint8_t> bytes =
        orvelo::test::TinyJpegWriter::striped_greyscale(kWidth, kHeight);
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before a child process reads it.
    std::ofstream(tall, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const auto out = dir_ / "tall.ppm";
    // The run without a dump is the baseline: subtracting it removes what the process and the
    // decoding cost in both runs, leaving what the dump adds.
    const long plain = cli_peak_memory_kb({"inspect", path_to_utf8(tall)});
    const long dumped =
        cli_peak_memory_kb({"inspect", path_to_utf8(tall), "--dump", path_to_utf8(out)});
    ASSERT_GT(plain, 0);
    ASSERT_GT(dumped, 0);
    // A greyscale source still gives three bytes per pixel: a 17-byte header plus 512 * 40000 * 3
    // = 61440000 bytes. The size check also shows that the measured run really wrote the whole
    // picture.
    EXPECT_EQ(std::filesystem::file_size(out),
              std::string("P6\n512 40000\n255\n").size() + size_t(kWidth) * kHeight * 3);
    const long pictureKb = long(kWidth) * kHeight * 3 / 1024;
    // The picture is 60000 kB, so the dump may add less than 7500 kB. Holding all the rows at once
    // would go far past that, while the margin absorbs the noise between two runs.
    EXPECT_LT(dumped - plain, pictureKb / 8)
        << "peak " << dumped << " kB, without the dump " << plain << " kB";
#endif
}

TEST_F(InspectCommand, DumpOfAPictureThatCannotBeDecodedFailsAndKeepsTheOldFile) {
    const auto out = dir_ / "out.ppm";
    std::ofstream(out) << "earlier";
    // The two files fail differently: the first is cut off after some rows can be decoded, the
    // second is a kind of JPEG that is not supported. Both runs aim at the same out.ppm, so the
    // old text has to survive both.
    for (const char* file :
         {"jpeg/corrupt/trunc_1024_of_2305_420.jpg", "jpeg/refuse/prog_sof2_ijg_420.jpg"}) {
        const CliRun r = run_cli({"inspect", testdata_path(file), "--dump", path_to_utf8(out)});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("orvelo-cli: cannot write"), std::string::npos) << r.output;
        EXPECT_EQ(read_text(out), "earlier");
    }
}

// inspect's verdict is convert's: the name chooses the path, the content must match it, and
// the GIF path's own checks decide, for every GIF in the test set and for mislabelled files.
TEST_F(InspectCommand, InspectAndConvertAgree) {
    namespace fs = std::filesystem;
    // The bytes of source are stored under name, which lets one picture be tried with several
    // extensions.
    struct Case {
        std::string source, name;
        int status;  // -1: whatever convert says
        std::string words;
    };
    std::vector<Case> cases = {
        {"jpeg/baseline/peacock_420_100x75.jpg", "photo.gif", 1,
         "this file holds a JPEG but is named .gif"},
        {"jpeg/baseline/peacock_420_100x75.jpg", "photo", 1,
         "this file holds a JPEG but its name has no extension"},
        {"jpeg/baseline/peacock_420_100x75.jpg", "photo.png", 1,
         "this file holds a JPEG but is named .png"},
        {"gif/valid/pygif_depth1.gif", "anim.jpg", 1, "this file holds a GIF but is named .jpg"},
        {"gif/valid/pygif_depth1.gif", "anim.JPEG", 1, "this file holds a GIF but is named .JPEG"},
        {"jpeg/baseline/peacock_420_100x75.jpg", "photo.JPG", 0, ""},
        {"jpeg/corrupt/trunc_1024_of_2305_420.jpg", "cut.jpg", 1, ""},
        {"gif/corrupt/wuffs_no_frames.gif", "none.gif", 1, "no frame"},
        {"gif/corrupt/pygif_max_size_65535_screen_no_frames.gif", "big.gif", 1, "no frame"},
        {"gif/valid/pygif_max_width_65535x1.gif", "wide.gif", 0, ""},
    };
    // These files keep their own names and carry -1, so new files in either folder are covered
    // without an entry here.
    for (const char* folder : {"gif/valid", "gif/corrupt"}) {
        for (const auto& e : fs::directory_iterator(path_from_utf8(testdata_path(folder))))
            cases.push_back({std::string(folder) + "/" + path_to_utf8(e.path().filename()),
                             path_to_utf8(e.path().filename()), -1, ""});
    }
    for (const Case& c : cases) {
        const fs::path copy = dir_ / c.name;
        fs::remove(copy);
        // The content only: a copy of the read-only test file would be read-only too, and
        // Windows does not remove such a file.
        tempDir_.write(c.name, orvelo::test::read_file_bytes(testdata_path(c.source)));
        const CliRun convert =
            run_cli({"convert", path_to_utf8(copy), "-o", path_to_utf8(dir_ / "out.bin")});
        const CliRun inspect = run_cli({"inspect", path_to_utf8(copy)});
        // Checked for every case, including those with -1. The fixed status below is an extra
        // check, which stops both commands from being wrong in the same way.
        EXPECT_EQ(inspect.status, convert.status) << c.name << "\n"
                                                  << inspect.output << convert.output;
        if (c.status >= 0) {
            EXPECT_EQ(convert.status, c.status) << c.name << convert.output;
        }
        // Both commands have to give the reason, not just the same status.
        for (const CliRun* r : {&convert, &inspect})
            EXPECT_NE(r->output.find(c.words), std::string::npos) << c.name << ": " << r->output;
        fs::remove(copy);
    }
}

}  // namespace
