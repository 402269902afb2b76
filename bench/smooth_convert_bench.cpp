// Smooth conversion of the 12 MP phone photo, whole processes, in one run beside:
//   - ImageMagick's fast path for the same job, which lets libjpeg decode at a reduced size:
//       /usr/bin/convert -define jpeg:size=320x256 IN -resize 160x128 OUT.jpg
//   - our own stretch path (the default): orvelo-cli convert IN -o OUT
// Goals: smooth / ImageMagick <= 0.5 and smooth / stretch <= 0.35. The runs take turns, and
// each figure is the best of them, in wall time and in CPU time (user + system), so that other
// work on the machine weighs on all three alike.
//
//   smooth_convert_bench [RUNS]   (default 7)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "big_jpeg.h"
#include "support/measure_process.h"

namespace {

using namespace orvelo::bench;
using orvelo::test::measure_process;
using orvelo::test::ProcessMeasurement;

constexpr const char* kImageMagick = "/usr/bin/convert";  // /usr/local/bin/convert may wrap it

struct Contender {
    const char* name;
    std::vector<std::string> argv;
    double wall = 1e9, cpu = 1e9;
    bool ok = true;
};

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path folder =
        fs::temp_directory_path() / ("orvelo-smooth-bench-" + std::to_string(getpid()));
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string photo = phone_photo_path();
    const std::string out = (folder / "jpg.bin").string();
    const std::string imOut = (folder / "im.jpg").string();
    std::vector<Contender> c = {
        {"orvelo-cli convert --smooth", {ORVELO_CLI, "convert", photo, "-o", out, "--smooth"}},
        {"orvelo-cli convert (stretch)", {ORVELO_CLI, "convert", photo, "-o", out}},
        {"ImageMagick jpeg:size + resize",
         {kImageMagick, "-define", "jpeg:size=320x256", photo, "-resize", "160x128", imOut}},
        {"orvelo-cli --smooth --fit crop",
         {ORVELO_CLI, "convert", photo, "-o", out, "--smooth", "--fit", "crop"}},
        {"orvelo-cli --smooth --fit fit",
         {ORVELO_CLI, "convert", photo, "-o", out, "--smooth", "--fit", "fit"}},
    };
    for (int r = 0; r < runs; ++r) {
        for (Contender& k : c) {
            const ProcessMeasurement m = measure_process(k.argv);
            k.ok = k.ok && m.ok;
            k.wall = std::min(k.wall, m.seconds);
            k.cpu = std::min(k.cpu, m.cpuSeconds);
        }
    }
    std::printf("12 MP photo 4032x3024 4:2:0 to 160 x 128, whole processes, best of %d\n", runs);
    for (const Contender& k : c)
        std::printf("  %-34s %s  wall %7.1f ms  cpu %7.1f ms\n", k.name, k.ok ? "ok    " : "FAILED",
                    k.wall * 1e3, k.cpu * 1e3);
    const Contender& smooth = c[0];
    const Contender& stretch = c[1];
    const Contender& im = c[2];
    const double vsIm = smooth.wall / im.wall, vsStretch = smooth.wall / stretch.wall;
    std::printf("  smooth / ImageMagick: wall %.2f, cpu %.2f (goal <= 0.5)\n", vsIm,
                smooth.cpu / im.cpu);
    std::printf("  smooth / stretch:     wall %.2f, cpu %.2f (goal <= 0.35)\n", vsStretch,
                smooth.cpu / stretch.cpu);
    fs::remove_all(folder, ec);
    const bool met = smooth.ok && stretch.ok && im.ok && vsIm <= 0.5 && vsStretch <= 0.35;
    std::printf("goals %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
