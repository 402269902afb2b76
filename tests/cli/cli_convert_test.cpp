// orvelo-cli convert, run as a user runs it: the real program in a folder of its own.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "picture/gif_renderer.h"
#include "picture/jpeg_decoder.h"
#include "picture/picture_conversion.h"
#include "picture/picture_test_util.h"

using namespace orvelo;
using namespace orvelo::test;
namespace fs = std::filesystem;

namespace {

struct CliRun {
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

// Runs orvelo-cli with `args` (already quoted) in `folder` of `dir`, after `prefix` (a command
// that runs it as another user, for example).
CliRun run_cli(const TempDir& dir, const std::string& args, const std::string& folder = "",
               const std::string& prefix = "") {
    const std::string out = dir.path("stdout.txt"), err = dir.path("stderr.txt");
    const std::string command = "cd " + quoted(dir.path(folder)) + " && " + prefix +
                                quoted(ORVELO_CLI) + " " + args + " >" + quoted(out) + " 2>" +
                                quoted(err);
    const int raw = std::system(command.c_str());
    CliRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// A PNG read back as canvas words; false when it is not a 160 x 128 8-bit RGB PNG.
bool read_png_canvas(const std::string& path, PictureCanvas& canvas) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    const bool ok = image.width == kCanvasWidth && image.height == kCanvasHeight &&
                    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    png_image_free(&image);
    if (!ok) return false;
    for (size_t i = 0; i < canvas.pixels.size(); ++i)
        canvas.pixels[i] =
            static_cast<uint32_t>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    return true;
}

// The canvas words without their unused top byte (white starts as 0xFFFFFFFF).
std::vector<uint32_t> colours(const PictureCanvas& c) {
    std::vector<uint32_t> v(c.pixels.begin(), c.pixels.end());
    for (uint32_t& w : v) w &= 0xFFFFFF;
    return v;
}

}  // namespace

TEST(ConvertCommand, JpegBecomesJpgBinInTheCurrentFolderWithAPreview) {
    TempDir dir("cli-jpeg");
    const std::string picture = testdata_path("jpeg/baseline/ijg_testorig_420_227x149.jpg");
    CliRun r = run_cli(dir, "convert " + quoted(picture) + " --preview preview.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("227 x 149"), std::string::npos) << r.out;
    ASSERT_TRUE(fs::exists(dir.path("jpg.bin")));

    PictureCanvas expected, preview;
    ASSERT_TRUE(decode_jpeg_to_canvas(picture, expected).ok);
    ASSERT_TRUE(read_png_canvas(dir.path("preview.png"), preview));
    EXPECT_EQ(preview.pixels, expected.pixels);
}

TEST(ConvertCommand, GifIsCopiedAndItsFramesWritten) {
    TempDir dir("cli-gif");
    const std::string picture = testdata_path("gif/valid/pygif_animation_zero_delays.gif");
    CliRun r =
        run_cli(dir, "convert " + quoted(picture) + " -o out.bin --preview first.png --frames f");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file_bytes(dir.path("out.bin")), read_file_bytes(picture));
    EXPECT_FALSE(fs::exists(dir.path("jpg.bin")));
    EXPECT_NE(r.err.find("the device shows 160 x 128"), std::string::npos) << r.err;

    const std::vector<uint8_t> bytes = read_file_bytes(picture);
    auto renderer = std::make_unique<GifRenderer>();
    PictureCanvas canvas, png;
    renderer->set_canvas(&canvas);
    ASSERT_EQ(renderer->read_header(bytes.data(), bytes.size()), 0);
    uint16_t delay = 0;
    std::string delays;
    int n = 0;
    for (; renderer->next_frame(0, 0, delay) == 0; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", n + 1);
        ASSERT_TRUE(read_png_canvas(dir.path(std::string("f/") + name), png)) << name;
        EXPECT_EQ(colours(png), colours(canvas)) << name;
        if (n == 0) {
            ASSERT_TRUE(read_png_canvas(dir.path("first.png"), png));
            EXPECT_EQ(colours(png), colours(canvas)) << "the preview is the first frame";
        }
        delays += std::string(name) + " " + std::to_string(delay) + "\n";
    }
    EXPECT_EQ(n, 4);
    EXPECT_FALSE(fs::exists(dir.path("f/frame-0005.png")));
    EXPECT_NE(slurp(dir.path("f/delays.txt")).find(delays), std::string::npos);
}

// A picture that cannot be converted: status 1, the reason in words, "jpg.bin" untouched.
TEST(ConvertCommand, RefusedPicturesLeaveJpgBinUntouched) {
    TempDir dir("cli-refuse");
    std::vector<uint8_t> damaged =
        read_file_bytes(testdata_path("jpeg/baseline/peacock_420_100x75.jpg"));
    damaged.resize(damaged.size() / 2);
    dir.write("damaged.jpg", damaged);
    dir.write("fake.gif", {'n', 'o', 't', ' ', 'a', ' ', 'g', 'i', 'f'});
    dir.write("picture.png", {0x89, 'P', 'N', 'G'});
    const std::vector<uint8_t> earlier = {'o', 'l', 'd'};
    dir.write("jpg.bin", earlier);
    fs::copy_file(testdata_path("jpeg/baseline/peacock_444_100x75.jpg"), dir.path("good.JPG"));

    struct Case {
        std::string args, words;
    };
    const Case cases[] = {
        {"convert damaged.jpg",
         std::string(jpeg_result_text(DEC_INPUT_ERROR, JpegRefusal::Truncated))},
        {"convert " + quoted(testdata_path("jpeg/refuse/prog_sof2_ijg_420.jpg")),
         std::string(jpeg_result_text(DEC_UNSUPPORTED, JpegRefusal::Progressive))},
        {"convert fake.gif", "not a GIF picture"},
        {"convert " + quoted(testdata_path("gif/corrupt/wuffs_no_frames.gif")), "no frame"},
        {"convert picture.png", "not a picture the device takes"},
        {"convert missing.jpg", "No such file"},
        {"convert good.JPG -o no/such/folder/jpg.bin",
         "the folder 'no/such/folder' does not exist"},
    };
    for (const Case& c : cases) {
        CliRun r = run_cli(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(read_file_bytes(dir.path("jpg.bin")), earlier) << c.args;
    }
    EXPECT_EQ(run_cli(dir, "convert").status, 2);
    EXPECT_EQ(run_cli(dir, "convert good.JPG --frames f").status, 2);
    EXPECT_EQ(run_cli(dir, "convert good.JPG").status, 0) << "the extension in any letter case";
}

// The current folder is read-only: nothing is written, "jpg.bin" stays, the reason is given.
// Root writes anywhere, so as root the program runs as the user nobody.
TEST(ConvertCommand, ReadOnlyFolderLeavesJpgBinUntouched) {
    TempDir dir("cli-readonly");
    fs::create_directories(dir.path("ro"));
    const std::vector<uint8_t> earlier = {'o', 'l', 'd'};
    dir.write("ro/jpg.bin", earlier);
    std::string prefix;
    if (::geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        const std::string probe = prefix + quoted(ORVELO_CLI) + " --version >/dev/null 2>&1 && " +
                                  prefix + "test -r " +
                                  quoted(testdata_path("gif/valid/pygif_depth1.gif"));
        if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "nobody cannot reach the program";
        fs::permissions(dir.path(""), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    }
    fs::permissions(dir.path("ro"), fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    for (const char* picture :
         {"jpeg/baseline/peacock_420_100x75.jpg", "gif/valid/pygif_depth1.gif"}) {
        CliRun r = run_cli(dir, "convert " + quoted(testdata_path(picture)), "ro", prefix);
        EXPECT_EQ(r.status, 1) << picture << ": " << r.err;
        EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
        EXPECT_EQ(read_file_bytes(dir.path("ro/jpg.bin")), earlier) << picture;
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path("ro"))) ++files;
    EXPECT_EQ(files, 1u);
}
