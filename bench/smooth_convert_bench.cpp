// Whole-process conversions of two photos, each beside its peer in the same run:
//   - the 12 MP phone photo of the test data, and an 8.3 MP (3840 x 2160) photo cut from it
//     with jpegtran, losslessly, with a restart marker after every MCU row;
//   - orvelo-cli convert (stretch, decoded at full size) beside djpeg's full decode:
//       djpeg -outfile /dev/null IN                           goal: convert / djpeg <= 0.6
//   - orvelo-cli convert --smooth beside ImageMagick's fast path for the same job, which lets
//     libjpeg decode at a reduced size:
//       /usr/bin/convert -define jpeg:size=320x256 IN -resize 160x128 OUT.jpg
//                                                             goal: smooth / ImageMagick <= 0.45
//   - and the start of orvelo-cli (--version) beside a bare C++ program's.
// The runs take turns, and each figure is the best of them, in wall time and in CPU time (user
// + system), so that other work on the machine weighs on all of them alike. Wall time is what
// the goals are about: the conversion decodes on two threads where the machine has two cores.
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
constexpr double kConvertGoal = 0.6;
constexpr double kSmoothGoal = 0.45;

struct Contender {
    std::string name;
    std::vector<std::string> argv;
    double wall = 1e9, cpu = 1e9;
    bool ok = true;
};

void measure(std::vector<Contender>& contenders, int runs) {
    for (int r = 0; r < runs; ++r) {
        for (Contender& k : contenders) {
            const ProcessMeasurement m = measure_process(k.argv);
            k.ok = k.ok && m.ok;
            k.wall = std::min(k.wall, m.seconds);
            k.cpu = std::min(k.cpu, m.cpuSeconds);
        }
    }
}

void print(const Contender& k) {
    std::printf("  %-36s %s  wall %7.1f ms  cpu %7.1f ms\n", k.name.c_str(),
                k.ok ? "ok    " : "FAILED", k.wall * 1e3, k.cpu * 1e3);
}

// Prints "<photo>: <what> / <peer>: wall R, cpu R" and tells whether the wall ratio meets `goal`.
bool ratio(const char* photo, const char* label, const Contender& ours, const Contender& peer,
           double goal) {
    const double wall = ours.wall / peer.wall;
    std::printf("  %s: %s: wall %.2f, cpu %.2f (goal <= %.2f)\n", photo, label, wall,
                ours.cpu / peer.cpu, goal);
    return ours.ok && peer.ok && wall <= goal;
}

// The 8.3 MP photo, cut from the 12 MP one on MCU boundaries (no re-encoding).
bool make_8mp_photo(const std::string& path) {
    const std::string command = "jpegtran -copy none -crop 3840x2160+96+432 -restart 1 -outfile '" +
                                path + "' '" + phone_photo_path() + "'";
    if (std::system(command.c_str()) == 0) return true;
    std::fprintf(stderr, "jpegtran could not make %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path folder =
        fs::temp_directory_path() / ("orvelo-smooth-bench-" + std::to_string(getpid()));
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string out = (folder / "jpg.bin").string();
    const std::string imOut = (folder / "im.jpg").string();
    const std::string photo8 = (folder / "photo-8.3mp.jpg").string();
    if (!make_8mp_photo(photo8)) return 1;
    struct Photo {
        const char* name;
        const char* shortName;
        std::string path;
    };
    const Photo photos[] = {
        {"12 MP photo 4032x3024 4:2:0", "12 MP", phone_photo_path()},
        {"8.3 MP photo 3840x2160 4:2:0, restarts", "8.3 MP", photo8},
    };
    bool met = true;
    for (const Photo& p : photos) {
        std::vector<Contender> c = {
            {"orvelo-cli convert (stretch)", {ORVELO_CLI, "convert", p.path, "-o", out}},
            {"djpeg (full decode)", {"djpeg", "-outfile", "/dev/null", p.path}},
            {"orvelo-cli convert --smooth", {ORVELO_CLI, "convert", p.path, "-o", out, "--smooth"}},
            {"ImageMagick jpeg:size + resize",
             {kImageMagick, "-define", "jpeg:size=320x256", p.path, "-resize", "160x128", imOut}},
            {"orvelo-cli --smooth --fit crop",
             {ORVELO_CLI, "convert", p.path, "-o", out, "--smooth", "--fit", "crop"}},
            {"orvelo-cli --smooth --fit fit",
             {ORVELO_CLI, "convert", p.path, "-o", out, "--smooth", "--fit", "fit"}},
        };
        measure(c, runs);
        std::printf("%s to 160 x 128, whole processes, best of %d\n", p.name, runs);
        for (const Contender& k : c) print(k);
        met = ratio(p.shortName, "convert / djpeg", c[0], c[1], kConvertGoal) && met;
        met = ratio(p.shortName, "smooth / ImageMagick", c[2], c[3], kSmoothGoal) && met;
    }
    std::vector<Contender> start = {
        {"orvelo-cli --version", {ORVELO_CLI, "--version"}},
        {"a bare C++ program", {ORVELO_BARE_PROGRAM}},
    };
    measure(start, runs * 3);
    std::printf("process start, best of %d\n", runs * 3);
    for (const Contender& k : start) print(k);
    std::printf("  start / bare program: wall %.2f, cpu %.2f\n", start[0].wall / start[1].wall,
                start[0].cpu / start[1].cpu);
    fs::remove_all(folder, ec);
    std::printf("goals %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
