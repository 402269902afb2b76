// Downloads from the command line, as a script would run them: against the simulated device
// served on a pseudo-terminal, and against the simulator on the virtual HID bus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "sim/simulated_device.h"
#include "support/png_canvas.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

using namespace orvelo;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

struct CliSend : ::testing::Test {
    test::TempDir tempDir{"cli-send"};
    fs::path dir = path_from_utf8(tempDir.path(""));
    std::unique_ptr<sim::SimulatedSerialDevice> device;

    void SetUp() override {
#if ORVELO_HAS_PTY
        device = sim::open_simulated_serial_device();
        ASSERT_TRUE(device);
#else
        // Downloads over a COM port are run by scripts/windows-tests.sh instead.
        GTEST_SKIP() << "the device is played on a pseudo-terminal, which this system has not";
#endif
    }

    std::string Write(const std::string& name, const Bytes& bytes) {
        return tempDir.write(name, bytes);
    }

    test::ProcessResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), {ORVELO_CLI, "--serial", device->SlavePath()});
        return test::run_process(args, path_to_utf8(dir));
    }
};

Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 13 + 5);
    return b;
}

}  // namespace

TEST_F(CliSend, PictureDefaultsToJpgBinInSlot2) {
    const Bytes picture = pattern(3000);
    Write("jpg.bin", picture);
    const auto r = Cli({"send-picture"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("dwonload picture ok"), std::string::npos) << r.out;
    EXPECT_EQ(device->State().pictures.at(2), picture);
}

TEST_F(CliSend, PictureFailureExitsWith1AndSaysSo) {
    device->SetRefuseStart(true);
    const auto r = Cli({"send-picture", "--slot", "1", Write("a.jpg", pattern(10))});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("dwonload picture fail"), std::string::npos) << r.out;
}

TEST_F(CliSend, AFailureIsPrintedOnceIntoALog) {
    // Standard output is a pipe here, as when a script logs it.
    device->SetRefuseStart(true);  // the firmware start frame goes unanswered
    auto r = Cli({"send-firmware", Write("fw.lin", pattern(300))});
    EXPECT_EQ(r.status, 1);
    size_t count = 0;
    for (size_t at = r.out.find("update fail"); at != std::string::npos;
         at = r.out.find("update fail", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << r.out;
    EXPECT_NE(r.err.find("did not answer"), std::string::npos) << r.err;

    // A download that starts prints its start line and its outcome, once each.
    r = Cli({"send-picture", "--slot", "1", Write("a.jpg", pattern(10))});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "dwonload picture....\ndwonload picture fail\n");
}

TEST_F(CliSend, FirmwareGoesToItsLoadAddress) {
    const Bytes firmware = pattern(1234);
    const auto r = Cli({"send-firmware", Write("new.IMG", firmware)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("update ok ,CPU is reset"), std::string::npos) << r.out;
    const auto state = device->State();
    ASSERT_TRUE(state.firmware);
    EXPECT_EQ(state.firmware->bytes, firmware);
    EXPECT_EQ(state.firmware->loadAddress, 0xF00000u);
}

TEST_F(CliSend, FirmwareAddressComesFromTheNameTheUserGave) {
    fs::create_directories(dir / "kernel.linux");
    const Bytes firmware = pattern(300);
    Write("blob-v2", firmware);
    fs::create_symlink("blob-v2", dir / "new.img");
    fs::create_symlink("blob-v2", dir / "Boot.LIN");
    struct Case {
        std::string path;
        uint32_t address;
    } cases[] = {
        {"new.img", 0xF00000},  // a link to a file without extension
        {"Boot.LIN", 0x1000},
        {path_to_utf8(dir / "new.img"), 0xF00000},
        {Write("kernel.linux/fw.img", firmware), 0xF00000},
        {Write("fw.lin.img", firmware), 0xF00000},
        {"kernel.linux/../fw.lin.img", 0xF00000},
    };
    for (const auto& c : cases) {
        const auto r = Cli({"send-firmware", c.path});
        ASSERT_EQ(r.status, 0) << c.path << ": " << r.err;
        const auto state = device->State();
        ASSERT_TRUE(state.firmware) << c.path;
        EXPECT_EQ(state.firmware->bytes, firmware) << c.path;
        EXPECT_EQ(state.firmware->loadAddress, c.address) << c.path;
    }
}

// Refused in words before the link is used: exit 1 for a file that cannot be sent (missing,
// named neither .lin nor .img whatever it links to, a path too long for the record), 2 for
// arguments that are wrong.
TEST_F(CliSend, FilesThatCannotBeSentAreRefusedBeforeTheLinkIsUsed) {
    Write("fw.img", pattern(10));
    fs::create_symlink("fw.img", dir / "fw.bin");
    fs::create_directories(dir / "a.img");
    fs::path deep = dir;
    for (int i = 0; i < 3; ++i) deep /= std::string(200, 'a' + static_cast<char>(i));
    fs::create_directories(deep);
    std::ofstream(deep / "fw.lin") << "firmware";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string words;  // "": any words
    } cases[] = {
        {{"send-picture"}, 1, ""},                          // no jpg.bin here
        {{"send-picture", "missing.bin"}, 1, ""},           //
        {{"send-firmware", Write("fw2.bin", {1})}, 1, ""},  // neither .lin nor .img
        {{"send-firmware", "fw.bin"}, 1, ""},               // a link to an .img file
        {{"send-firmware", "fw.img.bin"}, 1, ""},           // only the last extension counts
        {{"send-firmware", "a.img/"}, 1, ""},               // a folder
        {{"send-firmware", "a.img"}, 1, ""},                //
        {{"send-firmware", "missing.lin"}, 1, ""},          //
        {{"send-firmware", path_to_utf8(deep / "fw.lin")}, 1, "too long"},
        {{"send-picture", "--slot", "3"}, 2, ""},  //
        {{"send-firmware"}, 2, ""},                //
        {{"send-picture", "a", "b"}, 2, ""},       //
    };
    for (const auto& c : cases) {
        const auto r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_FALSE(r.err.empty()) << c.args.back();
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args.back() << ": " << r.err;
    }
    EXPECT_EQ(device->State().framesReceived, 0u);
}

TEST(CliSimulated, SendsToTheSimulatedDeviceOverHid) {
    const test::TempDir dir("cli-sim");
    dir.write("jpg.bin", {'p', 'i', 'c', 't', 'u', 'r', 'e', ' ', 'b', 'y', 't', 'e', 's'});
    auto r = test::run_process({ORVELO_CLI, "--simulate-device", "send-picture"}, dir.path(""));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("dwonload picture ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("picture 2 holds 13 bytes"), std::string::npos) << r.out;
    r = test::run_process({ORVELO_CLI, "--simulate-device", "sync-time"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// What the simulated device shows after the download is what the preview promised, and the
// option is refused where there is no simulated screen to show.
TEST(CliSimulated, WritesTheDeviceScreenAfterADownload) {
    const test::TempDir dir("cli-screen");
    const std::string photo = test::testdata_path("jpeg/baseline/ijg_testorig_420_227x149.jpg");
    auto r =
        test::run_process({ORVELO_CLI, "convert", photo, "--preview", "preview.png"}, dir.path(""));
    ASSERT_EQ(r.status, 0) << r.err;
    r = test::run_process(
        {ORVELO_CLI, "--simulate-device", "send-picture", "--device-screen", "屏幕.png"},
        dir.path(""));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("device screen: "), std::string::npos) << r.out;
    PictureCanvas preview, screen;
    ASSERT_TRUE(test::read_png_canvas(dir.path("preview.png"), preview));
    ASSERT_TRUE(test::read_png_canvas(dir.path("屏幕.png"), screen));
    double error = 0;  // the quality-80 JPEG's loss, on average per channel
    for (size_t i = 0; i < preview.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            error += std::abs(int((preview.pixels[i] >> shift) & 0xFF) -
                              int((screen.pixels[i] >> shift) & 0xFF));
    EXPECT_LT(error / (3.0 * preview.pixels.size()), 4.0);

    struct Case {
        std::vector<std::string> args;
        const char* words;
    };
    const std::vector<Case> refused = {
        {{"send-picture", "--device-screen", "s.png"}, "needs --simulate-device"},
        {{"--simulate-device", "send-picture", "--device-screen"}, "needs a file name"},
        {{"--simulate-device", "send-picture", "--device-screen", "jpg.bin"}, "jpg.bin"},
        {{"--simulate-device", "send-picture", "--device-screen", "no/such/s.png"}, "s.png"},
    };
    const Bytes before = test::read_file_bytes(dir.path("jpg.bin"));
    for (const Case& c : refused) {
        std::vector<std::string> argv = {ORVELO_CLI};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        r = test::run_process(argv, dir.path(""));
        EXPECT_NE(r.status, 0) << c.words;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.words << ": " << r.err;
    }
    EXPECT_EQ(test::read_file_bytes(dir.path("jpg.bin")), before);
    EXPECT_FALSE(fs::exists(path_from_utf8(dir.path("s.png"))));
}
