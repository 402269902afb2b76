// A 64 KiB picture downloaded over the virtual HID bus to the simulated device, through the
// whole stack (hub, transfer worker, frame layer, HID link, reader thread, notification road).
//
// Peers in the same run:
// - BM_BusFloor: the same 263 exchanges of four reports out and one in, straight on the bus
//   handles with no protocol at all: what any host code must pay on this bus.
// - With the USB timing model the peer is the protocol's own ceiling: one 64-byte report per
//   millisecond each way, four reports a 250-byte frame, so 62.5 ms per 16 KiB ~ 50 KB/s
//   (reported as the counter share_of_50kBps).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "app/corvelo_hub.h"
#include "bench_hub_view.h"
#include "platform/hid/hid_backend.h"
#include "platform/hid/virtual/virtual_hid_bus.h"
#include "platform/ui_loop.h"
#include "sim/simulated_device.h"

using namespace orvelo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr size_t kPictureSize = 64 * 1024;
constexpr size_t kFrames = (kPictureSize + 249) / 250;

using bench::NullView;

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
        for (auto _ : state) {
            const int before = view.ended;
            hub.QueueTransfer(kTransferPicture, path, 2);
            loop.RunUntil([&] { return view.ended > before; }, 60s);
            if (view.ended == before || !view.last.ok())
                state.SkipWithError("the download did not succeed");
        }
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
void BM_BusFloor(benchmark::State& state) {
    use_virtual_hid_backend();
    auto device = VirtualHidBus::instance().Plug({.serialNumber = "FLOOR"});
    int received = 0;
    device->SetOutputHandler([&](const uint8_t*, size_t) {
        if (++received % 4 == 0) {
            uint8_t reply[65] = {};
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
    for (auto _ : state) {
        for (size_t f = 0; f < kFrames; ++f) {
            for (int r = 0; r < 4; ++r) writer->Write(report, sizeof report, 1000ms);
            ++expected;
            std::unique_lock lock(mutex);
            cond.wait(lock, [&] { return replies >= expected; });
        }
    }
    reader->Close();
    readerThread.join();
    writer->Close();
    VirtualHidBus::instance().Unplug(device);
    use_system_hid_backend();
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(kFrames) * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_BusFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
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

BENCHMARK_MAIN();
