// A 64 KiB picture downloaded over the virtual HID bus to the simulated device, through the
// whole stack (hub, transfer worker, frame layer, HID link, reader thread, notification road).
//
// Peers in the same run:
// - BM_BusFloor: the same 263 exchanges of four reports out and one in, straight on the bus
//   handles with no protocol and no device at all: what any host code must pay on this bus.
// - BM_BareHost: the same reports the download writes (start, data and end frames, built before
//   the clock starts), written straight on the bus handles to the same simulated device, each
//   reply report waited for by a reader thread: the bus, the device model and the timing model
//   without any host code. What the download costs beyond it is the host's own.
// - With the USB timing model the peer is the protocol's own ceiling: one 64-byte report per
//   millisecond each way, four reports a 250-byte frame, so 62.5 ms per 16 KiB ~ 50 KB/s
//   (reported as the counter share_of_50kBps).
//
// On that model the time is the bus's, so what the host costs is CPU time. The whole process's
// CPU time counts (the simulated device runs on the host's writer thread, and every sleep and
// wake-up is paid in the kernel, which per-thread user time would miss); each thread's share and
// its context switches are printed beside it, so that a thread that spins or wakes too often
// shows. The figures are medians of repetitions run interleaved with the peers' (see main).
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "app/corvelo_hub.h"
#include "bench_hub_view.h"
#include "link/frame_link.h"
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
constexpr uint8_t kSlot = 2;

using bench::NullView;

double process_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// What one thread has cost so far: CPU time (user and kernel, from the scheduler's own
// accounting) and context switches, given up (waits) and forced.
struct ThreadCost {
    double cpuUs = 0;
    double waits = 0, preempted = 0;
};

std::vector<int> thread_ids() {
    std::vector<int> tids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') tids.push_back(std::atoi(entry->d_name));
        }
        closedir(dir);
    }
    std::sort(tids.begin(), tids.end());
    return tids;
}

ThreadCost thread_cost(int tid) {
    ThreadCost cost;
    const std::string dir = "/proc/self/task/" + std::to_string(tid) + "/";
    std::ifstream schedstat(dir + "schedstat");
    double ns = 0;
    if (schedstat >> ns) cost.cpuUs = ns * 1e-3;
    std::ifstream status(dir + "status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            cost.waits = std::stod(line.substr(line.find(':') + 1));
        if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            cost.preempted = std::stod(line.substr(line.find(':') + 1));
    }
    return cost;
}

std::map<int, ThreadCost> thread_costs() {
    std::map<int, ThreadCost> costs;
    for (int tid : thread_ids()) costs[tid] = thread_cost(tid);
    return costs;
}

// Thread ids in the order the kernel handed them out: ids grow, but wrap at pid_max, so a few
// ids taken in quick succession start after the widest gap between them.
std::vector<int> in_order_started(std::vector<int> tids) {
    if (tids.size() < 2) return tids;
    int pidMax = 1 << 22;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
    std::sort(tids.begin(), tids.end());
    size_t first = 0;
    int widest = tids.front() + pidMax - tids.back();
    for (size_t i = 1; i < tids.size(); ++i) {
        if (tids[i] - tids[i - 1] > widest) {
            widest = tids[i] - tids[i - 1];
            first = i;
        }
    }
    std::rotate(tids.begin(), tids.begin() + static_cast<ptrdiff_t>(first), tids.end());
    return tids;
}

// Names for the threads a benchmark started, in the order it started them.
struct ThreadNames {
    std::map<int, std::string> names;
    // Names the threads that appeared since `before`, in order; spare names are left unused.
    void NameNew(const std::vector<int>& before, const std::vector<std::string>& inOrder) {
        std::vector<int> started;
        for (int tid : thread_ids()) {
            if (std::find(before.begin(), before.end(), tid) == before.end() && !names.count(tid))
                started.push_back(tid);
        }
        size_t next = 0;
        for (int tid : in_order_started(started))
            names[tid] = next < inOrder.size() ? inOrder[next++] : "thread " + std::to_string(tid);
    }
};

// One repetition's cost per frame: the process's CPU, and each thread's.
struct FrameCost {
    double cpuUs = 0, switches = 0;
    std::vector<std::pair<std::string, ThreadCost>> threads;
};

// Every repetition of each benchmark, for the summary at the end.
std::map<std::string, std::vector<FrameCost>>& frame_costs() {
    static std::map<std::string, std::vector<FrameCost>> runs;
    return runs;
}

// The cost per frame over a benchmark's timed loop, as counters and for the summary.
class CostPerFrame {
public:
    explicit CostPerFrame(benchmark::State& state)
        : m_state(state), m_threads(thread_costs()), m_start(process_cpu_us()) {}
    void Stop(const std::string& name, const ThreadNames& names) {
        const double cpu = process_cpu_us() - m_start;
        const auto threads = thread_costs();
        const double frames = static_cast<double>(m_state.iterations() * kFrames);
        if (frames == 0) return;
        FrameCost cost;
        cost.cpuUs = cpu / frames;
        for (const auto& [tid, end] : threads) {
            const auto start = m_threads.find(tid);
            if (start == m_threads.end()) continue;
            ThreadCost t{(end.cpuUs - start->second.cpuUs) / frames,
                         (end.waits - start->second.waits) / frames,
                         (end.preempted - start->second.preempted) / frames};
            cost.switches += t.waits + t.preempted;
            const auto named = names.names.find(tid);
            std::string label =
                named != names.names.end() ? named->second : "thread " + std::to_string(tid);
            if (tid == getpid()) label = "main";
            cost.threads.emplace_back(label, t);
        }
        m_state.counters["cpu_us_per_frame"] = cost.cpuUs;
        m_state.counters["switches_per_frame"] = cost.switches;
        frame_costs()[name].push_back(std::move(cost));
    }

private:
    benchmark::State& m_state;
    std::map<int, ThreadCost> m_threads;
    double m_start;
};

std::vector<uint8_t> picture_bytes() {
    std::vector<uint8_t> bytes(kPictureSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
    return bytes;
}

std::string write_picture() {
    const fs::path p = fs::temp_directory_path() / ("orvelo-bench-" + std::to_string(getpid()));
    const std::vector<uint8_t> bytes = picture_bytes();
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

void download(benchmark::State& state, bool usbTiming) {
    const std::string path = write_picture();
    UiLoop loop;
    use_virtual_hid_backend();
    ThreadNames names;
    auto device = sim::attach_simulated_device({.usbTiming = usbTiming});
    NullView view;
    {
        const std::vector<int> threadsBefore = thread_ids();
        CorveloHub hub(view);
        hub.Start();
        if (!loop.RunUntil([&] { return view.connected; }, 5s)) {
            state.SkipWithError("the simulated device was not taken");
            return;
        }
        // Started in this order by the hub (the arrival watch only where udev answers).
        names.NameNew(threadsBefore,
                      {"arrival watch", "transfer worker", "HID monitor", "HID reader"});
        CostPerFrame cost(state);
        for (auto _ : state) {
            const int before = view.ended;
            hub.QueueTransfer(kTransferPicture, path, kSlot);
            loop.RunUntil([&] { return view.ended > before; }, 60s);
            if (view.ended == before || !view.last.ok())
                state.SkipWithError("the download did not succeed");
        }
        cost.Stop(usbTiming ? "download" : "download, no timing", names);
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

using Report = std::array<uint8_t, 65>;

// The least a threaded host can do on the bus: a writer, and a reader thread that wakes it for
// each input report.
class BareHost {
public:
    explicit BareHost(const std::string& path)
        : m_writer(hid_backend().Open(path, HidAccess::Write).handle),
          m_reader(hid_backend().Open(path, HidAccess::Read).handle),
          m_thread([this] { Read(); }) {}
    ~BareHost() {
        m_reader->Close();
        m_thread.join();
        m_writer->Close();
    }
    // Writes the reports and waits until one more input report than before has come.
    void Exchange(const std::vector<Report>& reports) {
        for (const Report& report : reports) m_writer->Write(report.data(), report.size(), 1000ms);
        ++m_expected;
        std::unique_lock lock(m_mutex);
        m_cond.wait(lock, [&] { return m_replies >= m_expected; });
    }

private:
    void Read() {
        uint8_t in[128];
        while (m_reader->Read(in, sizeof in) != 0) {
            {
                std::lock_guard lock(m_mutex);
                ++m_replies;
            }
            m_cond.notify_one();
        }
    }

    std::shared_ptr<HidHandle> m_writer, m_reader;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    uint64_t m_replies = 0, m_expected = 0;
    std::thread m_thread;
};

// Four reports out and one in per exchange, straight on the bus handles, no device behind them.
void bus_floor(benchmark::State& state, bool usbTiming) {
    use_virtual_hid_backend();
    VirtualHidDeviceInfo info;
    info.serialNumber = "FLOOR";
    auto device = VirtualHidBus::instance().Plug(info);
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
    const std::vector<Report> reports(4, Report{});
    ThreadNames names;
    {
        const std::vector<int> before = thread_ids();
        BareHost host(device->path());
        names.NameNew(before, {"reader"});
        CostPerFrame cost(state);
        for (auto _ : state) {
            for (size_t f = 0; f < kFrames; ++f) host.Exchange(reports);
        }
        cost.Stop(usbTiming ? "bare bus" : "bare bus, no timing", names);
    }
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

// The reports of one picture download as the host writes them when every frame is answered
// at once: the start frame, data frames alternating their two commands, the end frame.
std::vector<std::vector<Report>> download_exchanges(const std::vector<uint8_t>& picture) {
    std::vector<std::vector<Report>> exchanges;
    const auto add = [&](uint8_t command, const uint8_t* payload, size_t n) {
        uint8_t frame[kFrameBufferSize] = {};
        const size_t size = build_frame(command, payload, static_cast<uint16_t>(n), frame);
        auto& reports = exchanges.emplace_back();
        for (size_t at = 0; at < size; at += kHidPiece) {
            Report& report = reports.emplace_back();
            report.fill(0);
            std::copy_n(frame + at, kHidPiece, report.begin() + 1);
        }
    };
    const auto size = static_cast<uint32_t>(picture.size());
    const uint8_t start[] = {kSlot, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                             static_cast<uint8_t>(size >> 16)};
    add(CMD_PIC_START, start, sizeof start);
    for (size_t at = 0, n = 0; at < picture.size(); at += n) {
        n = std::min<size_t>(kDataChunk, picture.size() - at);
        add((at / kDataChunk) % 2 == 0 ? CMD_PIC_DATA_A : CMD_PIC_DATA_B, picture.data() + at, n);
    }
    const uint32_t sum = FrameLink::ByteSum(picture.data(), size);
    const uint8_t end[] = {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8),
                           static_cast<uint8_t>(sum >> 16), static_cast<uint8_t>(sum >> 24)};
    add(CMD_PIC_END, end, sizeof end);
    return exchanges;
}

// The download's own reports to the same simulated device, with no host code in between.
void bare_host(benchmark::State& state, bool usbTiming) {
    use_virtual_hid_backend();
    ThreadNames names;
    auto device = sim::attach_simulated_device({.usbTiming = usbTiming});
    const std::vector<uint8_t> picture = picture_bytes();
    const auto exchanges = download_exchanges(picture);
    std::string path;
    for (const HidInterfaceInfo& info : hid_backend().ListInterfaces()) path = info.path;
    {
        const std::vector<int> before = thread_ids();
        BareHost host(path);
        names.NameNew(before, {"reader"});
        CostPerFrame cost(state);
        for (auto _ : state) {
            for (const auto& reports : exchanges) host.Exchange(reports);
        }
        cost.Stop(usbTiming ? "bare host" : "bare host, no timing", names);
    }
    const auto stored = device->State().pictures;
    if (!stored.count(kSlot) || stored.at(kSlot) != picture)
        state.SkipWithError("the device did not store the picture");
    device.reset();
    use_system_hid_backend();
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(kFrames) * 1e-6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BareHost(benchmark::State& state) {
    bare_host(state, false);
}
void BM_BareHostUsbTiming(benchmark::State& state) {
    bare_host(state, true);
}

template <typename T, typename Key>
const T& median_by(std::vector<T>& v, Key key) {
    std::sort(v.begin(), v.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    return v[(v.size() - 1) / 2];
}

struct Spread {
    double median = 0, low = 0, high = 0;  // low and high: the middle half lies between
};

// The difference of two benchmarks' CPU per frame over every pairing of their repetitions:
// robust against a repetition that a busy moment of the machine made slow, on either side.
Spread pair_differences(const std::vector<FrameCost>& a, const std::vector<FrameCost>& b) {
    std::vector<double> d;
    for (const FrameCost& x : a) {
        for (const FrameCost& y : b) d.push_back(x.cpuUs - y.cpuUs);
    }
    std::sort(d.begin(), d.end());
    if (d.empty()) return {};
    const auto at = [&](double q) {
        return d[static_cast<size_t>(q * static_cast<double>(d.size() - 1))];
    };
    return {at(0.5), at(0.25), at(0.75)};
}

// The figures in words: of each benchmark the repetition of median CPU time, with its threads.
// The host's own share is what the download costs beyond the bare host on the same device and
// timing model; beside it what it costs beyond the bare bus, where the device model counts as
// host.
void print_cost_summary() {
    auto& runs = frame_costs();
    const auto median = [&](const std::string& name) -> const FrameCost* {
        auto found = runs.find(name);
        if (found == runs.end() || found->second.empty()) return nullptr;
        return &median_by(found->second, [](const FrameCost& c) { return c.cpuUs; });
    };
    const auto line = [&](const char* words, const FrameCost* cost) {
        if (cost == nullptr) return;
        std::printf("%s: %.1f us, %.1f context switches\n", words, cost->cpuUs, cost->switches);
        for (const auto& [name, t] : cost->threads) {
            std::printf("    %-16s %7.1f us  %5.2f waits  %5.2f preempted\n", name.c_str(), t.cpuUs,
                        t.waits, t.preempted);
        }
    };
    const FrameCost* download = median("download");
    const FrameCost* bareHost = median("bare host");
    const FrameCost* bus = median("bare bus");
    std::printf("CPU per frame (whole process, median of %zu repetitions):\n",
                runs.count("download") ? runs["download"].size() : size_t{0});
    line("download cpu per frame", download);
    line("bare host cpu per frame", bareHost);
    line("bare bus cpu per frame", bus);
    if (download && bareHost) {
        const Spread host = pair_differences(runs["download"], runs["bare host"]);
        std::printf(
            "host cpu per frame: %.1f us (half of the pairings %.1f to %.1f), %.1f context "
            "switches\n",
            host.median, host.low, host.high, download->switches - bareHost->switches);
    }
    if (download && bus) {
        std::printf("host and device model cpu per frame: %.1f us\n",
                    pair_differences(runs["download"], runs["bare bus"]).median);
    }
    line("download cpu per frame without timing", median("download, no timing"));
    line("bare host cpu per frame without timing", median("bare host, no timing"));
    line("bare bus cpu per frame without timing", median("bare bus, no timing"));
}

}  // namespace

BENCHMARK(BM_BusFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BareHost)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DownloadHidImmediate)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// On the timing model one download takes 1.4 s: single downloads, repeated and interleaved
// with the peers' so that a busy moment of the machine falls on all three alike.
BENCHMARK(BM_BusFloorUsbTiming)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BareHostUsbTiming)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DownloadHidUsbTiming)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // Repetitions interleaved by default; a flag given on the command line still wins.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_cost_summary();
    return 0;
}
