// A 64 KiB picture downloaded over the virtual HID bus to the simulated device, through the
// whole stack (hub, transfer worker, frame layer, HID link, reader thread, notification road).
//
// Peers in the same run:
// - BM_BusFloor: the same 263 exchanges of four reports out and one in, straight on the bus
//   handles with no protocol at all: what any host code must pay on this bus.
// - With the USB timing model the peer is the protocol's own ceiling: one 64-byte report per
//   millisecond each way, four reports a 250-byte frame, so 62.5 ms per 16 KiB ~ 50 KB/s
//   (reported as the counter share_of_50kBps).
// - On that model the time is the bus's, so what the host costs is its CPU time: the whole
//   process's CPU time per frame (the simulated device's share included), printed at the end
//   beside the same figure of the bare bus on the same timing model (its sleeps and wake-ups
//   are the bus's, paid by any host); the difference is the host's own.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "app/corvelo_hub.h"
#include "bench_hub_view.h"
#include "platform/hid/hid_backend.h"
#include "platform/hid/virtual/virtual_hid_bus.h"
#include "platform/ui_loop.h"
#include "sim/simulated_device.h"
#include "sim/usb_pipe.h"

using namespace orvelo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr size_t kPictureSize = 64 * 1024;
constexpr size_t kFrames = (kPictureSize + 249) / 250;

using bench::NullView;

double process_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// CPU microseconds per frame of each repetition, by benchmark, for the summary at the end.
std::map<std::string, std::vector<double>>& cpu_per_frame() {
    static std::map<std::string, std::vector<double>> runs;
    return runs;
}

// The process's CPU time per frame over a benchmark's timed loop, as a counter and for the
// summary.
class CpuPerFrame {
public:
    explicit CpuPerFrame(benchmark::State& state) : m_state(state), m_start(process_cpu_us()) {}
    void Stop(const std::string& name) {
        const double frames = static_cast<double>(m_state.iterations() * kFrames);
        if (frames == 0) return;
        const double us = (process_cpu_us() - m_start) / frames;
        m_state.counters["cpu_us_per_frame"] = us;
        cpu_per_frame()[name].push_back(us);
    }

private:
    benchmark::State& m_state;
    double m_start;
};

std::string write_picture() {
    const fs::path p = fs::temp_directory_path() / ("orvelo-bench-" + std::to_string(getpid()));
    std::vector<char> bytes(kPictureSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

void download(benchmark::State& state, bool usbTiming) {
    const std::string path = write_picture();
    UiLoop loop;
    use_virtual_hid_backend();
    auto device = sim::attach_simulated_device({.usbTiming = usbTiming});
    NullView view;
    {
        CorveloHub hub(view);
        hub.Start();
        if (!loop.RunUntil([&] { return view.connected; }, 5s)) {
            state.SkipWithError("the simulated device was not taken");
            return;
        }
        CpuPerFrame cpu(state);
        for (auto _ : state) {
            const int before = view.ended;
            hub.QueueTransfer(kTransferPicture, path, 2);
            loop.RunUntil([&] { return view.ended > before; }, 60s);
            if (view.ended == before || !view.last.ok())
                state.SkipWithError("the download did not succeed");
        }
        cpu.Stop(usbTiming ? "download" : "download, no timing");
        hub.Stop();
    }
    device.reset();
    use_system_hid_backend();
    fs::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPictureSize));
    state.counters["frames_per_s"] = benchmark::Counter(
        static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(kFrames) * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (usbTiming) {
        state.counters["share_of_50kBps"] =
            benchmark::Counter(static_cast<double>(kPictureSize) / 50000.0,
                               benchmark::Counter::kIsIterationInvariantRate);
    }
}

void BM_DownloadHidImmediate(benchmark::State& state) {
    download(state, false);
}
void BM_DownloadHidUsbTiming(benchmark::State& state) {
    download(state, true);
}

// Four reports out and one in per exchange, straight on the bus handles: a writer, and a
// reader thread that wakes it for each input report. The least any threaded host can do.
void bus_floor(benchmark::State& state, bool usbTiming) {
    use_virtual_hid_backend();
    auto device = VirtualHidBus::instance().Plug({.serialNumber = "FLOOR"});
    int received = 0;
    // The bare bus pays the same sleeps and wake-ups as the simulated device.
    sim::UsbPipe out, in;
    device->SetOutputHandler([&](const uint8_t*, size_t) {
        if (usbTiming) out.Transfer();
        if (++received % 4 == 0) {
            uint8_t reply[65] = {};
            if (usbTiming) in.Transfer();
            device->SendInputReport(reply, sizeof reply);
        }
    });
    HidBackend& backend = hid_backend();
    auto writer = backend.Open(device->path(), HidAccess::Write).handle;
    auto reader = backend.Open(device->path(), HidAccess::Read).handle;
    std::mutex mutex;
    std::condition_variable cond;
    uint64_t replies = 0;
    std::thread readerThread([&] {
        uint8_t in[128];
        while (reader->Read(in, sizeof in) != 0) {
            std::lock_guard lock(mutex);
            ++replies;
            cond.notify_one();
        }
    });
    uint8_t report[65] = {};
    uint64_t expected = 0;
    CpuPerFrame cpu(state);
    for (auto _ : state) {
        for (size_t f = 0; f < kFrames; ++f) {
            for (int r = 0; r < 4; ++r) writer->Write(report, sizeof report, 1000ms);
            ++expected;
            std::unique_lock lock(mutex);
            cond.wait(lock, [&] { return replies >= expected; });
        }
    }
    cpu.Stop(usbTiming ? "bare bus" : "bare bus, no timing");
    reader->Close();
    readerThread.join();
    writer->Close();
    VirtualHidBus::instance().Unplug(device);
    use_system_hid_backend();
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(kFrames) * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BusFloor(benchmark::State& state) {
    bus_floor(state, false);
}
void BM_BusFloorUsbTiming(benchmark::State& state) {
    bus_floor(state, true);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The CPU figures in words, the median of each benchmark's repetitions; the host's own share is
// what the download costs beyond the bare bus on the same timing model.
void print_cpu_summary() {
    const auto& runs = cpu_per_frame();
    const auto value = [&](const std::string& name) {
        const auto found = runs.find(name);
        return found == runs.end() || found->second.empty() ? -1.0 : median(found->second);
    };
    const auto line = [&](const char* words, double us) {
        if (us >= 0) std::printf("%s: %.1f us\n", words, us);
    };
    const double download = value("download"), bus = value("bare bus");
    line("download cpu per frame", download);
    line("bare bus cpu per frame", bus);
    if (download >= 0 && bus >= 0) line("host cpu per frame", download - bus);
    line("download cpu per frame without timing", value("download, no timing"));
    line("bare bus cpu per frame without timing", value("bare bus, no timing"));
}

}  // namespace

BENCHMARK(BM_BusFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BusFloorUsbTiming)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DownloadHidImmediate)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DownloadHidUsbTiming)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_cpu_summary();
    return 0;
}
