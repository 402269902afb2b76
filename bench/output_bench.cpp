// Writing the 380 preview frames of an animation, in the same run:
//   FramesDurable   each frame replaced on its own: temporary file, flush to the disk, rename,
//                   flush of the folder (how the device's picture file is written)
//   FramesPlain     each frame written in place, the folder's files flushed once at the end
//                   (how convert --frames writes them)
// The frames are 20 KB each, about what a 160 x 128 PNG of a photo takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/texts/output_words.h"
#include "platform/file/atomic_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 380;
constexpr size_t kFrameBytes = 20 * 1024;

struct Folder {
    fs::path path = fs::temp_directory_path() / ("orvelo-output-bench-" + std::to_string(getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
};

std::string words(const orvelo::OutputFailure& failure) {
    return orvelo::output_failure_words(failure, orvelo::Language::kEnglish);
}

void write_frames(benchmark::State& state, orvelo::OutputSync sync) {
    Folder folder;
    const std::vector<uint8_t> frame(kFrameBytes, 0x5A);
    const orvelo::AtomicWriteFn write = [&frame](std::FILE* file, std::string&) {
        return std::fwrite(frame.data(), 1, frame.size(), file) == frame.size();
    };
    for (auto _ : state) {
        orvelo::OutputFailure failure;
        for (int i = 1; i <= kFrames; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%04d.png", i);
            if (!orvelo::replace_file_atomically((folder.path / name).string(), write, failure,
                                                 sync)) {
                state.SkipWithError(words(failure).c_str());
                return;
            }
        }
        if (sync == orvelo::OutputSync::kPlain &&
            !orvelo::sync_folder_contents(folder.path.string(), failure)) {
            state.SkipWithError(words(failure).c_str());
            return;
        }
    }
}

void FramesDurable(benchmark::State& state) {
    write_frames(state, orvelo::OutputSync::kDurable);
}

void FramesPlain(benchmark::State& state) {
    write_frames(state, orvelo::OutputSync::kPlain);
}

BENCHMARK(FramesDurable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FramesPlain)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
