// Decoding the 12-megapixel phone photo at full size: orvelo's decoder beside libjpeg-turbo
// (its default SIMD build, integer IDCT) decoding the same bytes in full, in the same run;
// and the same for a greyscale version of the photo that libjpeg-turbo makes at the start, and
// for the photo with a restart marker after every MCU row (jpegtran -restart 1, lossless),
// whose intervals the two-thread decode shares between its threads. Then the colour photo at
// 1/8 size, the smooth conversion's first step, beside libjpeg-turbo's own 1/8 decode
// (scale_denom 8).
// Both write RGB into a full-size buffer allocated once. Prints the ratio ours / libjpeg-turbo
// of the fastest decode of each (thread CPU time), which other processes on a busy machine
// disturb less than mean wall-clock time. Ours also decodes on two threads, where the
// fastest wall time counts (and the CPU time of the whole process beside it): its ratio to
// our own one-thread decode and to libjpeg-turbo's; on a busy machine the second thread
// finds no free core and the figure says little.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "picture/jpeg/jpeg_decoder.h"
#include "picture/jpeg/jpeg_picture.h"
#include "support/test_files.h"

namespace {

const std::string kPicture =
    orvelo::test::testdata_path("jpeg/baseline/large/phone_12mp_4032x3024_420.jpg");

const std::vector<uint8_t>& picture_bytes() {
    static const std::vector<uint8_t> bytes = orvelo::test::read_file_bytes(kPicture);
    return bytes;
}

// The photo's luminance as a greyscale baseline JPEG (quality 90), made with libjpeg-turbo.
std::vector<uint8_t> make_greyscale(const std::vector<uint8_t>& colour) {
    jpeg_decompress_struct in;
    jpeg_error_mgr inErr;
    in.err = jpeg_std_error(&inErr);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, colour.data(), static_cast<unsigned long>(colour.size()));
    jpeg_read_header(&in, TRUE);
    in.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&in);
    jpeg_compress_struct out;
    jpeg_error_mgr outErr;
    out.err = jpeg_std_error(&outErr);
    jpeg_create_compress(&out);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &buffer, &size);
    out.image_width = in.output_width;
    out.image_height = in.output_height;
    out.input_components = 1;
    out.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&out);
    jpeg_set_quality(&out, 90, TRUE);
    jpeg_start_compress(&out, TRUE);
    std::vector<uint8_t> row(in.output_width);
    while (in.output_scanline < in.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&in, rows, 1);
        jpeg_write_scanlines(&out, rows, 1);
    }
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    jpeg_finish_compress(&out);
    jpeg_destroy_compress(&out);
    std::vector<uint8_t> grey(buffer, buffer + size);
    std::free(buffer);
    return grey;
}

const std::vector<uint8_t>& greyscale_bytes() {
    static const std::vector<uint8_t> bytes = make_greyscale(picture_bytes());
    return bytes;
}

// The photo with a restart marker after every MCU row, made with jpegtran; empty when jpegtran
// could not make it.
std::vector<uint8_t> make_restarts() {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("orvelo-restarts-" + std::to_string(getpid()) + ".jpg"))
                                 .string();
    const std::string command =
        "jpegtran -copy none -restart 1 -outfile '" + path + "' '" + kPicture + "'";
    std::vector<uint8_t> bytes;
    if (std::system(command.c_str()) == 0) bytes = orvelo::test::read_file_bytes(path);
    std::remove(path.c_str());
    return bytes;
}

const std::vector<uint8_t>& restart_bytes() {
    static const std::vector<uint8_t> bytes = make_restarts();
    return bytes;
}

// The photo in colour (0), greyscale (1), or in colour with restart markers (2).
const std::vector<uint8_t>& bytes_of(int64_t kind) {
    return kind == 0 ? picture_bytes() : kind == 1 ? greyscale_bytes() : restart_bytes();
}

const char* kind_name(int64_t kind) {
    return kind == 0 ? "colour" : kind == 1 ? "greyscale" : "colour with restarts";
}

std::map<std::string, double>& seconds_per_decode() {
    static std::map<std::string, double> times;
    return times;
}

struct Target {
    const std::vector<uint8_t>* bytes;
    size_t pos;
    std::vector<uint8_t>* rgb;
    size_t stride;
};

unsigned read_memory(orvelo::JpegDecoder* d, uint8_t* buffer, unsigned count) {
    Target& t = *static_cast<Target*>(d->device);
    const size_t left = t.bytes->size() - t.pos;
    const size_t n = count < left ? count : left;
    if (buffer == nullptr) {
        if (count > left) return 0;
    } else if (n > 0) {
        std::memcpy(buffer, t.bytes->data() + t.pos, n);
    }
    t.pos += n;
    return unsigned(n);
}

int copy_mcu(orvelo::JpegDecoder* d, const uint8_t* pixels, const orvelo::JpegRect& r) {
    Target& t = *static_cast<Target*>(d->device);
    const size_t cols = size_t(r.right - r.left + 1) * 3;
    uint8_t* dst = t.rgb->data() + r.top * t.stride + size_t(r.left) * 3;
    for (unsigned y = r.top; y <= r.bottom; ++y, dst += t.stride, pixels += cols)
        std::memcpy(dst, pixels, cols);
    return 1;
}

double clock_seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double thread_seconds() {
    return clock_seconds(CLOCK_THREAD_CPUTIME_ID);
}

void record(const std::string& name, double seconds) {
    auto [it, added] = seconds_per_decode().emplace(name, seconds);
    if (!added && seconds < it->second) it->second = seconds;
}

// Which picture (range 0) at which size (range 1: 0 full, 3 one eighth).
std::string case_name(const benchmark::State& state) {
    return std::string(kind_name(state.range(0))) + (state.range(1) == 3 ? " 1/8" : "");
}

// Range 2: 1 on one thread, 2 on two.
void BM_OrveloDecode(benchmark::State& state) {
    const auto& bytes = bytes_of(state.range(0));
    if (bytes.empty()) {
        state.SkipWithError("no picture");
        return;
    }
    const auto scale = uint8_t(state.range(1));
    const bool two = state.range(2) == 2;
    orvelo::jpeg_decoder_set_cores(two ? orvelo::JpegCores::Two : orvelo::JpegCores::One);
    std::vector<uint8_t> rgb(size_t(4032) * 3024 * 3);
    std::vector<uint8_t> pool(orvelo::kJpegPoolSize);
    for (auto _ : state) {
        const double start = two ? clock_seconds(CLOCK_MONOTONIC) : thread_seconds();
        const double cpuStart = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
        Target target{&bytes, 0, &rgb, size_t(4032) * 3};
        orvelo::JpegDecoder d;
        if (orvelo::jpeg_decoder_parse_headers(&d, read_memory, pool.data(), uint32_t(pool.size()),
                                               &target) != orvelo::DEC_OK ||
            orvelo::jpeg_decoder_decode(&d, copy_mcu, scale) != orvelo::DEC_OK) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(rgb.data());
        if (two) {
            record("orvelo two threads " + case_name(state),
                   clock_seconds(CLOCK_MONOTONIC) - start);
            record("orvelo two threads cpu " + case_name(state),
                   clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
        } else {
            record("orvelo " + case_name(state), thread_seconds() - start);
        }
    }
    orvelo::jpeg_decoder_set_cores(orvelo::JpegCores::Auto);
}

void BM_LibjpegTurboDecode(benchmark::State& state) {
    const auto& bytes = bytes_of(state.range(0));
    if (bytes.empty()) {
        state.SkipWithError("no picture");
        return;
    }
    std::vector<uint8_t> rgb(size_t(4032) * 3024 * 3);
    for (auto _ : state) {
        const double start = thread_seconds();
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.dct_method = JDCT_ISLOW;
        cinfo.out_color_space = JCS_RGB;
        cinfo.scale_num = 1;
        cinfo.scale_denom = state.range(1) == 3 ? 8 : 1;
        jpeg_start_decompress(&cinfo);
        const size_t stride = size_t(cinfo.output_width) * 3;
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[16];
            for (int i = 0; i < 16; ++i)
                rows[i] =
                    rgb.data() +
                    std::min<size_t>(cinfo.output_scanline + i, cinfo.output_height - 1) * stride;
            jpeg_read_scanlines(&cinfo, rows, 16);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(rgb.data());
        record("libjpeg-turbo " + case_name(state), thread_seconds() - start);
    }
}

// Colour, greyscale and colour with restarts at full size, and colour at 1/8.
void cases(benchmark::internal::Benchmark* b) {
    b->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 3});
    b->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

// The same on one thread and on two (1/8 size is decoded on one either way).
void our_cases(benchmark::internal::Benchmark* b) {
    for (int64_t cores : {1, 2}) {
        b->Args({0, 0, cores})->Args({1, 0, cores})->Args({2, 0, cores});
    }
    b->Args({0, 3, 1})->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

BENCHMARK(BM_OrveloDecode)->Apply(our_cases);
BENCHMARK(BM_LibjpegTurboDecode)->Apply(cases);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (picture_bytes().empty()) {
        std::fprintf(stderr, "cannot read %s\n", kPicture.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& t = seconds_per_decode();
    for (const char* kind : {"colour", "greyscale", "colour with restarts", "colour 1/8"}) {
        const std::string ours = std::string("orvelo ") + kind;
        const std::string peer = std::string("libjpeg-turbo ") + kind;
        if (t.count(ours) && t.count(peer))
            std::printf(
                "fastest %s decode (CPU time): orvelo %.1f ms, libjpeg-turbo %.1f ms; "
                "ratio %.2f\n",
                kind, t.at(ours) * 1e3, t.at(peer) * 1e3, t.at(ours) / t.at(peer));
        const std::string two = std::string("orvelo two threads ") + kind;
        const std::string twoCpu = std::string("orvelo two threads cpu ") + kind;
        if (t.count(two) && t.count(ours) && t.count(peer))
            std::printf(
                "fastest %s decode on two threads (wall time): %.1f ms, cpu %.1f ms; ratio to "
                "one thread %.2f, to libjpeg-turbo %.2f\n",
                kind, t.at(two) * 1e3, t.at(twoCpu) * 1e3, t.at(two) / t.at(ours),
                t.at(two) / t.at(peer));
    }
    return 0;
}
