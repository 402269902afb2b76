// `orvelo-cli inspect --dump` (the decoded picture as a PPM file) beside libjpeg-turbo's
// `djpeg -ppm` writing the same picture in the same run: time and peak memory (max RSS) of the
// whole processes, for the 12 MP phone photo and a 280-megapixel colour JPEG made here with
// cjpeg. Target: at most 24 MB for the dump of either; the time ratio is reported.
//
//   dump_bench [FOLDER]   (FOLDER for the big JPEG and the dumps, default: a new one in the
//                          system's temp folder, removed at the end)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "big_jpeg.h"
#include "support/measure_process.h"

namespace {

using namespace orvelo::bench;
using orvelo::test::measure_process;
using orvelo::test::ProcessMeasurement;

constexpr long kTargetKb = 24 * 1024;

// Colour gradients with hard edges, for cjpeg at 4:2:0, quality 85.
void fill_colour(unsigned y, unsigned char* row) {
    for (unsigned x = 0; x < kBigWidth; ++x) {
        const unsigned tile = (x / 400 + y / 300) % 2;
        row[3 * x] = static_cast<unsigned char>(x / 79 + tile * 90);
        row[3 * x + 1] = static_cast<unsigned char>(y / 55 + (x % 512 < 8 ? 200 : 0));
        row[3 * x + 2] = static_cast<unsigned char>((x + y) / 131 + tile * 40);
    }
}

void report(const char* tool, const ProcessMeasurement& m) {
    std::printf("    %-28s %s  max RSS %7.1f MB  %7.2f s\n", tool, m.ok ? "ok    " : "FAILED",
                static_cast<double>(m.maxRssKb) / 1024.0, m.seconds);
}

// The faster of `runs` runs, with the larger peak memory of them.
ProcessMeasurement best_of(unsigned runs, const std::vector<std::string>& argv) {
    ProcessMeasurement best;
    for (unsigned i = 0; i < runs; ++i) {
        const ProcessMeasurement m = measure_process(argv);
        if (i == 0 || m.seconds < best.seconds) best.seconds = m.seconds;
        best.maxRssKb = std::max(best.maxRssKb, m.maxRssKb);
        best.ok = (i == 0 || best.ok) && m.ok;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const bool ownFolder = argc <= 1;
    const fs::path folder =
        ownFolder ? fs::temp_directory_path() / ("orvelo-dump-bench-" + std::to_string(getpid()))
                  : fs::path(argv[1]);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string big = (folder / "orvelo-280mp-colour.jpg").string();
    const std::string ours = (folder / "orvelo.ppm").string();
    const std::string theirs = (folder / "djpeg.ppm").string();
    if (!ensure_big_jpeg(big, "colour", "-quality 85 -sample 2x2", 3, fill_colour)) return 1;
    struct Picture {
        const char* name;
        std::string path;
        unsigned runs;
    };
    const Picture pictures[] = {
        {"12 MP photo 4032x3024 4:2:0", phone_photo_path(), 3},
        {"280 MP colour 20000x14000 4:2:0", big, 1},
    };
    bool met = true;
    std::printf("PPM dump, whole processes, target for orvelo-cli: %ld MB\n", kTargetKb / 1024);
    for (const Picture& p : pictures) {
        std::printf("  %s\n", p.name);
        const ProcessMeasurement o =
            best_of(p.runs, {ORVELO_CLI, "inspect", p.path, "--dump", ours});
        const ProcessMeasurement d = best_of(p.runs, {"djpeg", "-ppm", "-outfile", theirs, p.path});
        // The dump is replaced atomically and so flushed to the disk before it takes the
        // name; djpeg followed by sync(1) of its output gives the same guarantee.
        const ProcessMeasurement ds = best_of(
            p.runs,
            {"sh", "-c", "djpeg -ppm -outfile \"$1\" \"$2\" && sync \"$1\"", "sh", theirs, p.path});
        report("orvelo-cli inspect --dump", o);
        report("djpeg -ppm", d);
        report("djpeg -ppm, then sync", ds);
        const bool sameSize = fs::file_size(ours, ec) == fs::file_size(theirs, ec) && !ec;
        std::printf(
            "    time ratio orvelo/djpeg %.2f, orvelo/(djpeg + sync) %.2f; PPM files of "
            "the same size: %s\n",
            o.seconds / d.seconds, o.seconds / ds.seconds, sameSize ? "yes" : "NO");
        met = met && o.ok && sameSize && o.maxRssKb <= kTargetKb;
        fs::remove(ours, ec);
        fs::remove(theirs, ec);
    }
    if (ownFolder) fs::remove_all(folder, ec);
    std::printf("target %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
