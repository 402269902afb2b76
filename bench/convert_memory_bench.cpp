// Peak memory (max RSS) and time of a whole `orvelo-cli convert` process, beside libjpeg-turbo's
// djpeg decoding the same file in the same run, for the 12 MP phone photo and for a
// 280-megapixel greyscale JPEG made here with cjpeg, stretched (the default) and smoothed
// (--smooth, in each fit mode). Target: convert at most 24 MB for all of them.
//
//   convert_memory_bench [FOLDER]   (FOLDER for the big JPEG, default: the system's temp folder)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "big_jpeg.h"
#include "support/measure_process.h"

namespace {

using namespace orvelo::bench;
using orvelo::test::measure_process;
using orvelo::test::ProcessMeasurement;

constexpr long kTargetKb = 24 * 1024;

// Gradients and edges in grey, for cjpeg at quality 75.
void fill_grey(unsigned y, unsigned char* row) {
    for (unsigned x = 0; x < kBigWidth; ++x)
        row[x] = static_cast<unsigned char>(x / 37 + y / 23 + ((x / 400 + y / 300) % 2) * 100);
}

void report(const char* name, const char* tool, const ProcessMeasurement& m) {
    std::printf("  %-26s %-24s %s  max RSS %7.1f MB  %7.2f s\n", name, tool,
                m.ok ? "ok    " : "FAILED", static_cast<double>(m.maxRssKb) / 1024.0, m.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::string big = (folder / "orvelo-280mp-grey.jpg").string();
    const std::string out = (folder / "orvelo-bench-jpg.bin").string();
    if (!ensure_big_jpeg(big, "greyscale", "-grayscale -quality 75", 1, fill_grey)) return 1;
    struct Picture {
        const char* name;
        std::string path;
        double megapixels;
    };
    const Picture pictures[] = {
        {"12 MP photo 4032x3024", phone_photo_path(), 4032.0 * 3024 / 1e6},
        {"280 MP grey 20000x14000", big, double(kBigWidth) * kBigHeight / 1e6},
    };
    bool met = true;
    std::printf("peak memory of a whole process (target for convert: %ld MB)\n", kTargetKb / 1024);
    for (const Picture& p : pictures) {
        const ProcessMeasurement ours = measure_process({ORVELO_CLI, "convert", p.path, "-o", out});
        const ProcessMeasurement peer = measure_process({"djpeg", "-outfile", "/dev/null", p.path});
        report(p.name, "orvelo-cli convert", ours);
        report(p.name, "djpeg (full decode)", peer);
        std::printf(
            "  %-26s time ratio convert/djpeg %.2f; a full-size RGBA buffer would be %.0f MB\n", "",
            ours.seconds / peer.seconds, p.megapixels * 4);
        met = met && ours.ok && ours.maxRssKb <= kTargetKb;
        for (const char* fit : {"stretch", "crop", "fit"}) {
            const ProcessMeasurement smooth = measure_process(
                {ORVELO_CLI, "convert", p.path, "-o", out, "--smooth", "--fit", fit});
            report(p.name, (std::string("convert --smooth ") + fit).c_str(), smooth);
            met = met && smooth.ok && smooth.maxRssKb <= kTargetKb;
        }
    }
    fs::remove(out);
    std::printf("target %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
