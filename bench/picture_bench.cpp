// Picture conversion and GIF decoding beside libjpeg-turbo and giflib, in the same run:
//   Convert12MP          our whole JPEG path (decode, 160 x 128 stretch, encode)
//   DecoderOnly12MP      our decoder alone, at full size, keeping nothing
//   LibjpegTurboDecode   libjpeg-turbo's full decode of the same file (default settings)
//   GifAllFrames         our renderer drawing every frame of the 380-frame GIF
//   GiflibSlurp          giflib's DGifSlurp of the same file (every frame decoded)
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
// jpeglib.h needs <cstdio> first.
#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "picture/gif/gif_renderer.h"
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/jpeg/jpeg_encoder.h"
#include "picture/jpeg/jpeg_picture.h"
#include "picture/picture_conversion.h"
#include "support/test_files.h"

namespace {

using orvelo::test::read_file_bytes;
using orvelo::test::testdata_path;

const std::string kPhoto = testdata_path("jpeg/baseline/large/phone_12mp_4032x3024_420.jpg");
const std::string kAnimation = testdata_path("gif/valid/wuffs_gifplayer_muybridge_380_frames.gif");

// The conversion's check and write steps, into a sink instead of "jpg.bin".
void Convert12MP(benchmark::State& state) {
    // Opened once, outside the timed loop, so only the conversion itself is measured.
    std::FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        const orvelo::CheckedPicture picture = orvelo::check_picture(kPhoto);
        std::string error;
        if (!picture.result.ok || !orvelo::write_picture_file(picture, sink, error)) {
            state.SkipWithError("conversion failed");
            // Break rather than return, so the sink is still closed below.
            break;
        }
    }
    std::fclose(sink);
}
BENCHMARK(Convert12MP)->Unit(benchmark::kMillisecond);

// Our decoder alone at full size, with an emit that keeps nothing: how much of Convert12MP is
// decoding.
struct MemorySource {
    // Borrowed, so the vector must outlive every read made through this source.
    const std::vector<uint8_t>* bytes;
    size_t pos;
};

// The decoder's input callback, with two modes. With a buffer it copies what is left, up to count;
// with a null buffer it only skips ahead. With 10 bytes left and 16 asked for, a read delivers 10
// and returns 10, while a skip returns 0 and leaves pos where it was.
unsigned source_read(orvelo::JpegDecoder* d, uint8_t* buffer, unsigned count) {
    auto& s = *static_cast<MemorySource*>(d->device);
    // Cannot wrap below zero: pos only grows by n, which is capped at what is left.
    const size_t left = s.bytes->size() - s.pos;
    const size_t n = std::min(static_cast<size_t>(count), left);
    if (buffer != nullptr) std::memcpy(buffer, s.bytes->data() + s.pos, n);
    if (buffer == nullptr && n < count) return 0;
    s.pos += n;
    return static_cast<unsigned>(n);
}

int discard(orvelo::JpegDecoder*, const uint8_t* pixels, const orvelo::JpegRect&) {
    // Makes the pixels count as used, so the compiler cannot drop the work that produced them.
    benchmark::DoNotOptimize(pixels);
    return 1;
}

void DecoderOnly12MP(benchmark::State& state) {
    const std::vector<uint8_t> bytes = read_file_bytes(kPhoto);
    // One pool serves every pass, which keeps its allocation out of the timing.
    auto pool = std::make_unique<uint8_t[]>(orvelo::kJpegPoolSize);
    for (auto _ : state) {
        // A fresh source per pass puts pos back to 0; a reused one would already stand at the end
        // of the data.
        MemorySource source{&bytes, 0};
        orvelo::JpegDecoder d;
        // Headers first, then the decode on the same decoder; the || skips the decode when the
        // headers fail.
        if (orvelo::jpeg_decoder_parse_headers(&d, source_read, pool.get(), orvelo::kJpegPoolSize,
                                               &source) != orvelo::DEC_OK ||
            orvelo::jpeg_decoder_decode(&d, discard, 0) != orvelo::DEC_OK) {
            state.SkipWithError("decoding failed");
            break;
        }
    }
}
BENCHMARK(DecoderOnly12MP)->Unit(benchmark::kMillisecond);

void LibjpegTurboDecode(benchmark::State& state) {
    // Lives outside the loop, so only the first pass allocates; later resizes to the same size
    // cost nothing.
    std::vector<uint8_t> rgb;
    for (auto _ : state) {
        // Opening and reading the file is part of the time here, while DecoderOnly12MP loads its
        // bytes before the loop.
        std::FILE* f = std::fopen(kPhoto.c_str(), "rb");
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr jerr{};
        // The error handler must be in place before the decompressor is created, since creation
        // itself can report errors through it.
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        // Must come after jpeg_read_header, which sets the default output format, and before
        // jpeg_start_decompress, which fixes it.
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        // The output size is settled only once decompression has started. For 4032 x 3024 this is
        // 36,578,304 bytes, three per pixel.
        rgb.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 3);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row =
                &rgb[static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 3];
            // Advances output_scanline, which both moves row on and ends the loop.
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(LibjpegTurboDecode)->Unit(benchmark::kMillisecond);

void GifAllFrames(benchmark::State& state) {
    const std::vector<uint8_t> data = read_file_bytes(kAnimation);
    auto renderer = std::make_unique<orvelo::GifRenderer>();
    auto canvas = std::make_unique<orvelo::PictureCanvas>();
    renderer->set_canvas(canvas.get());
    int frames = 0;
    for (auto _ : state) {
        canvas->clear_white();
        // Reading the header again in each pass starts the animation over from its first frame.
        renderer->read_header(data.data(), data.size());
        uint16_t delay = 0;
        // Any nonzero result ends the pass, so frames holds the number of frames actually drawn.
        for (frames = 0; renderer->next_frame(0, 0, delay) == 0; ++frames) {
        }
        benchmark::DoNotOptimize(canvas->pixels.data());
    }
    // Count from the last pass, shown in the table so that it can be compared with GiflibSlurp's.
    state.counters["frames"] = frames;
}
BENCHMARK(GifAllFrames)->Unit(benchmark::kMillisecond);

struct MemoryInput {
    const std::vector<uint8_t>* data;
    size_t pos;
};

// giflib's input callback. Near the end it returns fewer bytes than asked for, and 0 once the data
// is used up.
int read_memory(GifFileType* gif, GifByteType* out, int n) {
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    const size_t count = std::min(static_cast<size_t>(n), in->data->size() - in->pos);
    std::memcpy(out, in->data->data() + in->pos, count);
    in->pos += count;
    return static_cast<int>(count);
}

void GiflibSlurp(benchmark::State& state) {
    const std::vector<uint8_t> data = read_file_bytes(kAnimation);
    int frames = 0;
    for (auto _ : state) {
        MemoryInput in{&data, 0};
        int error = 0;
        // giflib keeps &in as UserData, which is where read_memory finds its position.
        GifFileType* gif = DGifOpen(&in, read_memory, &error);
        if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
            state.SkipWithError("giflib failed");
            break;
        }
        // Read before the close, which frees gif.
        frames = gif->ImageCount;
        DGifCloseFile(gif, &error);
    }
    state.counters["frames"] = frames;
}
BENCHMARK(GiflibSlurp)->Unit(benchmark::kMillisecond);

// Google Benchmark's table, and after it the ratio of ours to the peer's from the same run (the
// medians when run with --benchmark_repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the table is read back by scripts/bench.sh.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    // Keeps one pair of times per benchmark while passing the runs on to the table. Repetitions of
    // 10, 12 and 11 ms overwrite each other in turn, then the median, 11, replaces them; other
    // aggregates, such as the mean, are not stored.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration ? m_medians.count(r.run_name.function_name) == 0
                                                : r.aggregate_name == "median")
                m_seconds[r.run_name.function_name] = {r.GetAdjustedRealTime(),
                                                       r.GetAdjustedCPUTime()};
            // From here on a plain repetition of this benchmark can no longer overwrite its
            // median.
            if (r.aggregate_name == "median") m_medians.insert(r.run_name.function_name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints nothing if either benchmark did not run, for example when a filter left it out. Ours
    // at 30 ms against a peer's 20 ms gives 1.50, so above 1 means ours is slower.
    void print_ratio(const char* what, const std::string& ours, const std::string& peer) const {
        const auto a = m_seconds.find(ours), b = m_seconds.find(peer);
        if (a == m_seconds.end() || b == m_seconds.end()) return;
        std::printf("%s: ratio %.2f (CPU %.2f)\n", what, a->second.first / b->second.first,
                    a->second.second / b->second.second);
    }

private:
    // Values are in each benchmark's own time unit, milliseconds for those registered here. The
    // unit cancels in a ratio only if both sides share it.
    std::map<std::string, std::pair<double, double>> m_seconds;  // wall, CPU
    std::set<std::string> m_medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever remains is a mistake and stops the
    // run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Only after the run, when the reporter has its times. The names must match the benchmark
    // functions exactly, or the ratio line silently disappears.
    reporter.print_ratio("GIF rendering / giflib DGifSlurp, 380-frame GIF", "GifAllFrames",
                         "GiflibSlurp");
    return 0;
}
