// GIFs fitted to the 160 x 128 screen by `orvelo-cli convert --gif-fit` beside
// `gifsicle --resize 160x128 -O2`, whole processes in the same run, on the 380-frame 472 x 298
// and the 1165 x 859 GIFs of the test data and on a long wide panning GIF made here:
//   time     median of the runs, and the median of the ratios of runs taken one after the other
//            (target: ours at most 0.5 of gifsicle's), beside the same of CPU time
//   size     of the fitted file (target: at most gifsicle's)
//   quality  PSNR of the frames as the device plays them against an exact area average of the
//            original's composited frames (target: no worse than gifsicle's)
//   memory   peak RSS of each process, and of ours fitting a 2000-frame GIF made here
//
//   gif_fit_bench [FOLDER]   (FOLDER for the made GIFs and outputs, default: the temp folder)
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/gif_fit_reference.h"
#include "support/measure_process.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace orvelo::test;

constexpr int kRuns = 5;

// Writes a GIF with giflib: a 256-colour global table, `frames` frames from `draw`, each
// (x, y, w, h, indices) with a delay of 4 and transparent index 255, looping forever.
struct MadeFrame {
    int x, y, w, h;
    std::vector<GifPixelType> indices;
};

bool make_gif(const std::string& path, int width, int height, int frames,
              const std::function<MadeFrame(int)>& draw) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) return false;
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].Red = static_cast<GifByteType>(i);
        colours[i].Green = static_cast<GifByteType>((i * 7) % 256);
        colours[i].Blue = static_cast<GifByteType>(255 - i);
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    const GifByteType loop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    for (int f = 0; ok && f < frames; ++f) {
        MadeFrame m = draw(f);
        const GifByteType control[4] = {1 << 2 | 1, 4, 0, 255};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
             EGifPutImageDesc(gif, m.x, m.y, m.w, m.h, false, nullptr) == GIF_OK;
        for (int r = 0; ok && r < m.h; ++r)
            ok = EGifPutLine(gif, &m.indices[static_cast<size_t>(r * m.w)], m.w) == GIF_OK;
    }
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// A long wide landscape panned by 3 pixels a frame: every frame changes all of the screen.
bool make_long_wide(const std::string& path) {
    constexpr int kW = 1280, kH = 240, kFrames = 300;
    return make_gif(path, kW, kH, kFrames, [](int f) {
        MadeFrame m{0, 0, kW, kH, std::vector<GifPixelType>(size_t{kW} * kH)};
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int u = x + 3 * f;
                const int hill = 120 + (u % 400 < 200 ? u % 200 : 200 - u % 200) / 3;
                const int v = y < hill ? (y * 100) / hill : 110 + (u / 9 + y / 6) % 24 * 5;
                m.indices[static_cast<size_t>(y * kW + x)] = static_cast<GifPixelType>(v % 255);
            }
        return m;
    });
}

// 2000 frames on a 640 x 400 screen: a full first frame, then a sprite moving about.
bool make_many_frames(const std::string& path) {
    constexpr int kW = 640, kH = 400;
    return make_gif(path, kW, kH, 2000, [](int f) {
        if (f == 0) {
            MadeFrame m{0, 0, kW, kH, std::vector<GifPixelType>(size_t{kW} * kH)};
            for (size_t i = 0; i < m.indices.size(); ++i)
                m.indices[i] = static_cast<GifPixelType>((i % kW) / 3 % 200);
            return m;
        }
        MadeFrame m{(f * 7) % (kW - 40), (f * 3) % (kH - 40), 40, 40,
                    std::vector<GifPixelType>(1600)};
        for (size_t i = 0; i < m.indices.size(); ++i)
            m.indices[i] = static_cast<GifPixelType>((i / 40 + static_cast<size_t>(f)) % 250);
        return m;
    });
}

// PSNR of every frame the fitted file plays on the device, against the exact average of the
// original's composited frames; -1 when the frame counts differ.
double quality(const std::string& original, const std::string& fitted, size_t& frames) {
    const PlayedGif played = play_on_device(read_file_bytes(fitted));
    frames = played.frames.size();
    double squares = 0;
    size_t n = 0;
    composite_frames(read_file_bytes(original), [&](const std::vector<uint32_t>& canvas, int w,
                                                    int h, uint16_t) {
        if (n < played.frames.size())
            squares += squared_error(played.frames[n], area_average_exact(canvas, w, h));
        ++n;
    });
    if (n != played.frames.size()) return -1;
    return psnr_of(squares,
                   static_cast<double>(n) * orvelo::kCanvasWidth * orvelo::kCanvasHeight * 3);
}

struct Runs {
    double seconds = 0;     // median
    double cpuSeconds = 0;  // median
    long maxRssKb = 0;
    bool ok = true;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ours and the peer's, one run after the other, kRuns times: a busy moment of the machine
// falls on both of a pair, and the ratio is the median of the pairs' ratios.
struct Pair {
    Runs ours, peer;
    double ratio = 0;     // wall time
    double cpuRatio = 0;  // user and system time
};

Pair run_pair(const std::vector<std::string>& ours, const std::vector<std::string>& peer) {
    Pair p;
    std::vector<double> times[2], cpu[2], ratios, cpuRatios;
    for (int i = 0; i < kRuns; ++i) {
        const ProcessMeasurement a = measure_process(ours);
        const ProcessMeasurement b = measure_process(peer);
        for (int k = 0; k < 2; ++k) {
            const ProcessMeasurement& m = k == 0 ? a : b;
            Runs& r = k == 0 ? p.ours : p.peer;
            r.ok = r.ok && m.ok;
            r.maxRssKb = std::max(r.maxRssKb, m.maxRssKb);
            times[k].push_back(m.seconds);
            cpu[k].push_back(m.cpuSeconds);
        }
        ratios.push_back(a.seconds / b.seconds);
        cpuRatios.push_back(a.cpuSeconds / b.cpuSeconds);
    }
    p.ours.seconds = median(times[0]);
    p.peer.seconds = median(times[1]);
    p.ours.cpuSeconds = median(cpu[0]);
    p.peer.cpuSeconds = median(cpu[1]);
    p.ratio = median(ratios);
    p.cpuRatio = median(cpuRatios);
    return p;
}

long file_size(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? -1 : static_cast<long>(n);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::string wide = (folder / "orvelo-long-wide-1280x240-300.gif").string();
    const std::string many = (folder / "orvelo-2000-frames-640x400.gif").string();
    if (!fs::exists(wide) && !make_long_wide(wide)) return 1;
    if (!fs::exists(many) && !make_many_frames(many)) return 1;
    const struct {
        const char* name;
        std::string path;
    } gifs[] = {
        {"muybridge 472x298, 380 frames",
         testdata_path("gif/valid/wuffs_gifplayer_muybridge_380_frames.gif")},
        {"harvesters 1165x859, 1 frame", testdata_path("gif/valid/wuffs_harvesters_1165x859.gif")},
        {"long wide 1280x240, 300 frames", wide},
        {"2000 frames 640x400", many},
    };
    // First every process, while this one is small (a child's peak memory counts what it
    // shared with this process before it started its program), then the frames compared.
    struct Result {
        Pair runs;
        std::string oursFile, peerFile;
    };
    std::vector<Result> results;
    for (const auto& g : gifs) {
        Result r;
        r.oursFile =
            (folder / ("orvelo-fit-ours-" + std::to_string(results.size()) + ".gif")).string();
        r.peerFile =
            (folder / ("orvelo-fit-gifsicle-" + std::to_string(results.size()) + ".gif")).string();
        r.runs = run_pair({ORVELO_CLI, "convert", g.path, "--gif-fit", "-o", r.oursFile},
                          {"gifsicle", "--resize", "160x128", "-O2", g.path, "-o", r.peerFile});
        results.push_back(r);
    }
    bool met = true;
    std::printf("%-32s %-9s %9s %9s %9s %8s %7s\n", "GIF", "tool", "time s", "bytes", "PSNR dB",
                "frames", "RSS MB");
    for (size_t i = 0; i < results.size(); ++i) {
        const auto& g = gifs[i];
        const Result& r = results[i];
        size_t fa = 0, fb = 0;
        const double qa = quality(g.path, r.oursFile, fa);
        const double qb = quality(g.path, r.peerFile, fb);
        const long sa = file_size(r.oursFile), sb = file_size(r.peerFile);
        const Runs& ours = r.runs.ours;
        const Runs& peer = r.runs.peer;
        std::printf("%-32s %-9s %9.3f %9ld %9.2f %8zu %7.1f\n", g.name, "orvelo", ours.seconds, sa,
                    qa, fa, static_cast<double>(ours.maxRssKb) / 1024);
        std::printf("%-32s %-9s %9.3f %9ld %9.2f %8zu %7.1f\n", "", "gifsicle", peer.seconds, sb,
                    qb, fb, static_cast<double>(peer.maxRssKb) / 1024);
        std::printf(
            "%-32s time ratio %.2f (CPU %.2f), size ratio %.2f, PSNR %+.2f dB, original "
            "%ld bytes\n",
            "", r.runs.ratio, r.runs.cpuRatio, static_cast<double>(sa) / static_cast<double>(sb),
            qa - qb, file_size(g.path));
        met = met && ours.ok && r.runs.ratio <= 0.5 && sa <= sb && qa >= qb;
        fs::remove(r.oursFile);
        fs::remove(r.peerFile);
    }
    std::printf("targets %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
