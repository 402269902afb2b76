// orvelo-cli convert, run as a user runs it: the real program in a folder of its own.
#include <gtest/gtest.h>
#if ORVELO_POSIX
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/texts/file_words.h"
#include "app/texts/option_words.h"
#include "app/texts/picture_words.h"
#include "picture/gif/gif_renderer.h"
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/picture_conversion.h"
#include "picture/picture_fit.h"
#include "support/png_canvas.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

using namespace orvelo;
using namespace orvelo::test;
namespace fs = std::filesystem;

namespace {

// Runs the convert command as a separate process in a temporary folder and judges it by its exit
// status, its printed text and the files it leaves. Expected pictures are worked out inside the
// test process, by check_picture or GifRenderer, from the same source and options, so the program
// is compared with the conversion code and not with stored results. Status 0 stands for a finished
// conversion, 1 for a picture or output place that cannot be used, and 2 for a wrong command line.
// The tests use run_cli to start the program and then compare bytes, pixels or words.
bool exists(const std::string& path) {
    return fs::exists(path_from_utf8(path));
}

// Runs orvelo-cli with `args` in `folder` of `dir`, after `prefix` (a command that runs it as
// another user, for example).
ProcessResult run_cli(const TempDir& dir, const std::vector<std::string>& args,
                      const std::string& folder = "", const std::vector<std::string>& prefix = {}) {
    // The order matters: a prefix such as setpriv takes the program and its arguments as its own
    // trailing arguments, so it has to stand first.
    std::vector<std::string> argv = prefix;
    argv.push_back(ORVELO_CLI);
    argv.insert(argv.end(), args.begin(), args.end());
    // The child starts in this folder, so relative names in args, and the default "jpg.bin", land
    // there and not in the folder of the test runner.
    return run_process(argv, dir.path(folder));
}

// The canvas words without their unused top byte (white starts as 0xFFFFFFFF).
std::vector<uint32_t> colours(const PictureCanvas& c) {
    // Works on a copy. The GIF test compares a canvas the renderer goes on drawing into, so the
    // mask must not reach the original words.
    std::vector<uint32_t> v(c.pixels.begin(), c.pixels.end());
    // 0xFFFFFFFF and 0x00FFFFFF both become 0xFFFFFF, so two whites that differ in the top byte
    // alone compare equal.
    for (uint32_t& w : v) w &= 0xFFFFFF;
    return v;
}

}  // namespace

TEST(ConvertCommand, JpegBecomesJpgBinInTheCurrentFolderWithAPreview) {
    TempDir dir("cli-jpeg");
    const std::string picture = testdata_path("jpeg/baseline/ijg_testorig_420_227x149.jpg");
    // No -o is given, which makes this the case for the default output name.
    const auto r = run_cli(dir, {"convert", picture, "--preview", "preview.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("227 x 149"), std::string::npos) << r.out;
    ASSERT_TRUE(exists(dir.path("jpg.bin")));

    PictureCanvas preview;
    const CheckedPicture expected = check_picture(picture);
    // Stops here if the reference conversion failed, because expected.canvas is dereferenced
    // below.
    ASSERT_TRUE(expected.result.ok);
    ASSERT_TRUE(read_png_canvas(dir.path("preview.png"), preview));
    EXPECT_EQ(preview.pixels, expected.canvas->pixels);
}

TEST(ConvertCommand, GifIsCopiedAndItsFramesWritten) {
    TempDir dir("cli-gif");
    const std::string picture = testdata_path("gif/valid/pygif_animation_zero_delays.gif");
    const auto r = run_cli(
        dir, {"convert", picture, "-o", "out.bin", "--preview", "first.png", "--frames", "f"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Byte equality shows that the GIF was not encoded again. The next check shows that -o
    // replaces the default name and does not add a second file.
    EXPECT_EQ(read_file_bytes(dir.path("out.bin")), read_file_bytes(picture));
    EXPECT_FALSE(exists(dir.path("jpg.bin")));
    // The size warning goes to the error stream although the status is 0, so text there does not
    // by itself mean failure.
    EXPECT_NE(r.err.find("the device shows 160 x 128"), std::string::npos) << r.err;

    const std::vector<uint8_t> bytes = read_file_bytes(picture);
    auto renderer = std::make_unique<GifRenderer>();
    PictureCanvas canvas, png;
    // The renderer draws into this canvas. After a successful next_frame it holds the picture that
    // the matching PNG must show.
    renderer->set_canvas(&canvas);
    ASSERT_EQ(renderer->read_header(bytes.data(), bytes.size()), 0);
    uint16_t delay = 0;
    std::string delays;
    int n = 0;
    // The loop ends at the first result other than 0, whether that is the end or an error. The
    // count of 4 checked afterwards catches a renderer that stops early.
    for (; renderer->next_frame(0, 0, delay) == 0; ++n) {
        char name[32];
        // File numbers start at 1 while n starts at 0: n = 0 gives "frame-0001.png" and n = 3
        // gives "frame-0004.png".
        std::snprintf(name, sizeof name, "frame-%04d.png", n + 1);
        ASSERT_TRUE(read_png_canvas(dir.path(std::string("f/") + name), png)) << name;
        EXPECT_EQ(colours(png), colours(canvas)) << name;
        if (n == 0) {
            ASSERT_TRUE(read_png_canvas(dir.path("first.png"), png));
            EXPECT_EQ(colours(png), colours(canvas)) << "the preview is the first frame";
        }
        // Builds the lines "name delay" in frame order. They are searched for as one block, so
        // delays.txt may hold other text around them, but not between them.
        delays += std::string(name) + " " + std::to_string(delay) + "\n";
    }
    EXPECT_EQ(n, 4);
    EXPECT_FALSE(exists(dir.path("f/frame-0005.png")));
    EXPECT_NE(read_file_text(dir.path("f/delays.txt")).find(delays), std::string::npos);
}

// A picture that cannot be converted: status 1, the reason in words, "jpg.bin" untouched.
TEST(ConvertCommand, RefusedPicturesLeaveJpgBinUntouched) {
    TempDir dir("cli-refuse");
    std::vector<uint8_t> damaged =
        read_file_bytes(testdata_path("jpeg/baseline/peacock_420_100x75.jpg"));
    // Half the file is kept, so the picture starts as a real JPEG and breaks off, which must be
    // reported as truncated and not as some other kind of file.
    damaged.resize(damaged.size() / 2);
    dir.write("damaged.jpg", damaged);
    // The extension promises a GIF and the content does not, so the refusal has to come from
    // reading the bytes.
    dir.write("fake.gif", {'n', 'o', 't', ' ', 'a', ' ', 'g', 'i', 'f'});
    dir.write("picture.png", {0x89, 'P', 'N', 'G'});
    // Known content in the default output. Comparing it after a failed run also catches an output
    // file that was emptied or partly written before the refusal.
    const std::vector<uint8_t> earlier = {'o', 'l', 'd'};
    dir.write("jpg.bin", earlier);
    // A sound picture that serves twice: with an output folder that does not exist it must fail,
    // and at the end it must convert.
    dir.write("good.JPG", read_file_bytes(testdata_path("jpeg/baseline/peacock_444_100x75.jpg")));

    struct Case {
        std::vector<std::string> args;
        std::string words;
    };
    // The JPEG and missing-file reasons are taken from the program's own word functions, so
    // rewording them there does not break the test. The other reasons are fixed text and must be
    // changed here too.
    const Case cases[] = {
        {{"damaged.jpg"},
         std::string(
             jpeg_result_words(DEC_INPUT_ERROR, JpegRefusal::Truncated, Language::kEnglish))},
        {{testdata_path("jpeg/refuse/prog_sof2_ijg_420.jpg")},
         std::string(
             jpeg_result_words(DEC_UNSUPPORTED, JpegRefusal::Progressive, Language::kEnglish))},
        {{"fake.gif"}, "not a GIF picture"},
        {{testdata_path("gif/corrupt/wuffs_no_frames.gif")}, "no frame"},
        {{"picture.png"}, "not a picture the device takes"},
        {{"missing.jpg"}, missing_file_words("missing.jpg", Language::kEnglish)},
        {{"good.JPG", "-o", "no/such/folder/jpg.bin"},
         "the folder 'no/such/folder' does not exist"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_cli(dir, args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args[0] << ": " << r.err;
        EXPECT_EQ(read_file_bytes(dir.path("jpg.bin")), earlier) << c.args[0];
    }
    // Usage errors give 2, not 1: here no picture is named, and in the next line --frames is asked
    // of a JPEG.
    EXPECT_EQ(run_cli(dir, {"convert"}).status, 2);
    EXPECT_EQ(run_cli(dir, {"convert", "good.JPG", "--frames", "f"}).status, 2);
    // This run succeeds and replaces "jpg.bin", so it has to stay after the checks that expect the
    // earlier content.
    EXPECT_EQ(run_cli(dir, {"convert", "good.JPG"}).status, 0)
        << "the extension in any letter case";
}

// The fit options reach the conversion: the preview and "jpg.bin" are the picture converted
// with exactly those options, and the report says how the picture was placed.
TEST(ConvertCommand, PictureOptionsChooseWhatTheDeviceShows) {
    TempDir dir("cli-fit");
    const std::string picture = testdata_path("jpeg/baseline/iptc_422_exifthumb_640x480.jpg");
    // Builds the options a command line should lead to. Fields not set here, gifFit among them,
    // keep their defaults.
    auto with = [](FitMode fit, bool smooth, uint32_t background = 0,
                   std::optional<std::array<double, 2>> at = std::nullopt) {
        PictureOptions o;
        o.fit = fit;
        o.smooth = smooth;
        o.background = background;
        o.cropAt = at;
        return o;
    };
    struct Case {
        std::vector<std::string> args;
        PictureOptions options;
        std::string words;
    };
    // The source is 640 x 480 and the screen 160 x 128, a ratio of 1.25. Crop keeps the height and
    // takes 480 * 1.25 = 600 columns, centred from (640 - 600) / 2 = 20. A point at 9999 is held
    // at the last possible start, 640 - 600 = 40. Fit divides by 4 to get 160 x 120 and leaves
    // (128 - 120) / 2 = 4 rows above. The "->" right after the size in the first case shows that
    // no ", smooth" was reported.
    const Case cases[] = {
        {{}, {}, "stretched to 160 x 128 ->"},
        {{"--fit", "stretch", "--smooth"},
         with(FitMode::Stretch, true),
         "stretched to 160 x 128, smooth"},
        {{"--fit", "crop"},
         with(FitMode::Crop, false),
         "cropped to 160 x 128 (600 x 480 from 20,0)"},
        {{"--fit", "crop", "--crop-at", "0,0", "--smooth"},
         with(FitMode::Crop, true, 0, std::array<double, 2>{0, 0}),
         "cropped to 160 x 128 (600 x 480 from 0,0), smooth"},
        {{"--crop-at", "9999,240", "--fit", "crop"},
         with(FitMode::Crop, false, 0, std::array<double, 2>{9999, 240}),
         "from 40,0"},
        {{"--fit", "fit", "--background", "ff8000"},
         with(FitMode::Fit, false, 0xFF8000),
         "fitted into 160 x 128 (160 x 120 at 0,4 on FF8000)"},
        {{"--smooth", "--fit", "fit", "--gif-fit"},
         with(FitMode::Fit, true),
         "fitted into 160 x 128 (160 x 120 at 0,4 on 000000), smooth"},
    };
    for (const Case& c : cases) {
        // The cases share one folder, so a run must overwrite the preview and "jpg.bin" of the run
        // before it.
        std::vector<std::string> args = {"convert", picture, "--preview", "p.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_cli(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.words), std::string::npos) << r.out;
        const CheckedPicture expected = check_picture(picture, c.options);
        ASSERT_TRUE(expected.result.ok);
        PictureCanvas preview;
        ASSERT_TRUE(read_png_canvas(dir.path("p.png"), preview));
        EXPECT_EQ(preview.pixels, expected.canvas->pixels) << r.out;
        std::string error;
        std::vector<uint8_t> bytes;
        // The reference file gets a folder of its own, away from the program's output.
        TempDir other("cli-fit-expected");
        const std::string file = other.path("expected.bin");
        std::FILE* out = open_file(file, "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(write_picture_file(expected, out, error)) << error;
        // Closing flushes the buffered bytes. Without it the file read back in the next line could
        // be short.
        std::fclose(out);
        EXPECT_EQ(read_file_bytes(dir.path("jpg.bin")), read_file_bytes(file)) << r.out;
    }
}

// --gif-fit: a GIF larger than the screen becomes a 160 x 128 GIF whose first frame the preview
// shows, and no warning about a corner; without it the GIF goes as it is, with the warning.
TEST(ConvertCommand, GifFitWritesA160x128Gif) {
    TempDir dir("cli-gif-fit");
    const std::string gif = testdata_path("gif/valid/imagers_large_anim_combine_1000x1000.gif");
    auto r = run_cli(dir, {"convert", gif, "--gif-fit", "--fit", "fit", "--preview", "p.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("GIF 1000 x 1000, fitted to 160 x 128"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("top left"), std::string::npos) << r.err;
    const std::vector<uint8_t> bytes = read_file_bytes(dir.path("jpg.bin"));
    // Guards the iterators below, which reach up to byte 10.
    ASSERT_GE(bytes.size(), 10u);
    // A GIF holds its screen width and height in bytes 6 to 9, low byte first: 160 is {160, 0} and
    // 128 is {128, 0}.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 10),
              (std::vector<uint8_t>{160, 0, 128, 0}));
    PictureOptions options;
    options.gifFit = true;
    options.fit = FitMode::Fit;
    const CheckedPicture expected = check_picture(gif, options);
    ASSERT_TRUE(expected.result.ok);
    EXPECT_EQ(bytes, *expected.gif);
    PictureCanvas preview;
    ASSERT_TRUE(read_png_canvas(dir.path("p.png"), preview));
    // Compared without the top byte, which may differ between a canvas read from a PNG and one
    // drawn from a GIF.
    EXPECT_EQ(colours(preview), colours(*expected.canvas));

    // The same folder again: "jpg.bin" holds the fitted GIF from the first run, so equality with
    // the source also proves that it was replaced.
    r = run_cli(dir, {"convert", gif});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("copied unchanged"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("top left"), std::string::npos) << r.err;
    EXPECT_EQ(read_file_bytes(dir.path("jpg.bin")), read_file_bytes(gif));
}

// A bad value is named in words, the exit status is the usage error's, and nothing is written.
TEST(ConvertCommand, BadPictureOptionValuesAreRefusedAndNothingIsWritten) {
    TempDir dir("cli-fit-bad");
    const std::string picture = testdata_path("jpeg/baseline/peacock_444_100x75.jpg");
    struct Case {
        std::vector<std::string> args;
        OptionProblem problem;
    };
    // The values are matched strictly: "CROP" fails on its letter case and "12345" for having five
    // digits. An empty value counts as a bad value, while an option with nothing after it counts
    // as lacking one.
    const Case cases[] = {
        {{"--fit", "zoom"}, OptionProblem::kBadFit},
        {{"--fit", "CROP"}, OptionProblem::kBadFit},
        {{"--fit", ""}, OptionProblem::kBadFit},
        {{"--fit"}, OptionProblem::kNeedsValue},
        {{"--background", "red"}, OptionProblem::kBadBackground},
        {{"--background", "12345"}, OptionProblem::kBadBackground},
        {{"--background"}, OptionProblem::kNeedsValue},
        {{"--crop-at", "100"}, OptionProblem::kBadCropAt},
        {{"--crop-at", "-1,20"}, OptionProblem::kBadCropAt},
        {{"--crop-at", "x,y"}, OptionProblem::kBadCropAt},
        {{"--crop-at"}, OptionProblem::kNeedsValue},
    };
    for (const Case& c : cases) {
        // The case's arguments come last, so an option without a value really ends the command
        // line. A valid --fit stands before them, which shows that a good earlier value does not
        // hide a bad later one.
        std::vector<std::string> args = {"convert", picture, "--preview", "p.png", "--fit", "fit"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_cli(dir, args);
        const std::string value = c.args.size() > 1 ? c.args[1] : "";
        EXPECT_EQ(r.status, 2) << c.args[0] << " " << value;
        EXPECT_NE(r.err.find(option_problem_words(c.problem, c.args[0], value, Language::kEnglish)),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(exists(dir.path("jpg.bin")));
        EXPECT_FALSE(exists(dir.path("p.png")));
    }
}

// The current folder is read-only: nothing is written, "jpg.bin" stays, the reason is given.
// Root writes anywhere, so as root the program runs as the user nobody.
TEST(ConvertCommand, ReadOnlyFolderLeavesJpgBinUntouched) {
#if !ORVELO_POSIX
    GTEST_SKIP() << "a folder's read-only attribute does not keep files from being made in it here";
#else
    TempDir dir("cli-readonly");
    fs::create_directories(path_from_utf8(dir.path("ro")));
    const std::vector<uint8_t> earlier = {'o', 'l', 'd'};
    // Written before the folder loses its write permission, since an ordinary user could not
    // create it afterwards.
    dir.write("ro/jpg.bin", earlier);
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        // Clearing the supplementary groups matters as well, because the groups of root would
        // otherwise stay with the process and could still grant access.
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        auto as_nobody = [&](std::vector<std::string> args) {
            args.insert(args.begin(), prefix.begin(), prefix.end());
            return run_process(args).status;
        };
        // A trial run tells a system that cannot do this test from a program that fails it: 127 is
        // taken as setpriv not being found, and any other failure, or unreadable test data, as the
        // other user having no access. Both skip the test.
        const int version = as_nobody({ORVELO_CLI, "--version"});
        if (version == 127) GTEST_SKIP() << "no setpriv";
        if (version != 0 ||
            as_nobody({"test", "-r", testdata_path("gif/valid/pygif_depth1.gif")}) != 0)
            GTEST_SKIP() << "nobody cannot reach the program";
        // The other user must be able to pass through the parent folder to reach "ro". The bits
        // are added, so the owner keeps its own.
        fs::permissions(dir.path(""), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    }
    // Replaces the whole mode and leaves no write bit. The owner bits serve an ordinary user
    // running the tests, the others bits serve nobody.
    fs::permissions(dir.path("ro"), fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    // One JPEG and one GIF, because the first is converted and the second copied, and both must
    // fail in the same way.
    for (const char* picture :
         {"jpeg/baseline/peacock_420_100x75.jpg", "gif/valid/pygif_depth1.gif"}) {
        const auto r = run_cli(dir, {"convert", testdata_path(picture)}, "ro", prefix);
        EXPECT_EQ(r.status, 1) << picture << ": " << r.err;
        EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
        EXPECT_EQ(read_file_bytes(dir.path("ro/jpg.bin")), earlier) << picture;
    }
    // The count must stay at 1, the earlier "jpg.bin", so a temporary or half-made file left in
    // the folder fails the test.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path("ro"))) ++files;
    EXPECT_EQ(files, 1u);
#endif
}

// Names in any script, for the picture and for every output; the report names them as given.
TEST(ConvertCommand, NamesInOtherScriptsAreReadAndWritten) {
    TempDir dir("cli-names");
    // The name mixes two scripts and a blank, so it also has to arrive as a single argument.
    dir.write("孔雀 Ωmega.jpg",
              read_file_bytes(testdata_path("jpeg/baseline/peacock_420_100x75.jpg")));
    fs::create_directories(path_from_utf8(dir.path("预览")));
    const auto r =
        run_cli(dir, {"convert", "孔雀 Ωmega.jpg", "-o", "图片.bin", "--preview", "预览/预览.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("图片.bin"), std::string::npos) << r.out;
    PictureCanvas preview;
    const CheckedPicture expected = check_picture(dir.path("孔雀 Ωmega.jpg"));
    ASSERT_TRUE(expected.result.ok);
    ASSERT_TRUE(read_png_canvas(dir.path("预览/预览.png"), preview));
    EXPECT_EQ(preview.pixels, expected.canvas->pixels);
    const auto bytes = read_file_bytes(dir.path("图片.bin"));
    ASSERT_GT(bytes.size(), 2u);
    // 0xFF 0xD8 is the marker that starts a JPEG, a sign that real picture data went into the file
    // with the given name.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_FALSE(exists(dir.path("jpg.bin")));
}
