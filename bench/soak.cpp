// The soak: a day of downloads with a flaky cable, compressed. Picture and firmware downloads
// over the virtual HID bus and over a pseudo-terminal, each with a fault chosen at random from
// a printed seed (a dropped reply, a corrupted check byte, noise, a device that answers with
// the wrong command, an unplug in the middle followed by a replug). Each download must end with
// the outcome the fault calls for, within the time its time-outs allow; the device must hold
// exactly the last picture and firmware it verified (the ones that ended "ok", and those whose
// end reply alone was lost); and threads, open descriptors and resident memory must be the same
// at the end as at the start.
//
//   soak [--pictures N] [--firmware N] [--seed S] [--link hid|serial|both]
//        [--scale F]  (multiplies both counts, e.g. 0.01 for a quick try)
//
// Exits 1 on the first download that breaks a rule, printing what happened and the seed.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/corvelo_hub.h"
#include "platform/hid/hid_backend.h"
#include "platform/ui_loop.h"
#include "sim/simulated_device.h"
#include "soak_process.h"

using namespace orvelo;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

// The simulator answers at once; under a loaded machine a reply still comes well within this.
constexpr float kReplyTimeout = 0.5f;
constexpr LinkTimeouts kSoakTimeouts{.pictureStart = kReplyTimeout,
                                     .pictureEnd = kReplyTimeout,
                                     .firmwareStart = kReplyTimeout,
                                     .firmwareEnd = kReplyTimeout,
                                     .data = kReplyTimeout,
                                     .reportWrite = std::chrono::milliseconds(500)};

enum class Fault { kNone, kDropReply, kCorruptReply, kNoise, kWrongCommand, kUnplug };
const char* const kFaultNames[] = {"none",  "dropped reply", "corrupted check byte",
                                   "noise", "wrong command", "unplug and replug"};

// A download's duration in the failure message: the soak's reply time-out is short, and a
// download that failed near a multiple of it points at a machine too busy to answer in time.
std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

struct Options {
    size_t pictures = 1000;
    size_t firmware = 100;
    uint64_t seed = 0;
    bool hid = true;
    bool serial = true;
};

// Only what the soak looks at: the last end and the link, no growing history.
struct SoakView : HubView {
    std::optional<TransferEnd> lastEnd;
    size_t ends = 0;
    bool hidConnected = false;
    void SetPaneText(int, const std::string&) override {}
    void SetProgress(int) override {}
    void ShowMessage(const std::string&) override {}
    void OnTransferEnded(const TransferEnd& end) override {
        lastEnd = end;
        ++ends;
    }
    void OnLinkChanged(const LinkState& state) override { hidConnected = state.hidConnected; }
};

struct Expected {
    std::map<uint8_t, Bytes> pictures;  // by slot
    std::optional<Bytes> firmware;
};

struct Tally {
    std::map<std::string, size_t> byFault;
    size_t ok = 0, failed = 0, replugs = 0;
    double longest = 0;  // seconds, the longest download
};

class Soak {
public:
    Soak(bool hid, std::mt19937_64& random, Tally& tally, const std::filesystem::path& folder)
        : m_hidLink(hid), m_random(random), m_tally(tally), m_folder(folder) {}

    bool Start() {
        m_hub.SetTimeouts(kSoakTimeouts);
        if (m_hidLink) {
            use_virtual_hid_backend();
            m_hub.Start(HubOptions{.enableHid = true});
        } else {
            m_hub.Start(HubOptions{.enableHid = false});
        }
        return Plug();
    }

    void Stop() {
        m_hub.Stop();
        m_device.reset();
        if (m_hidLink) use_system_hid_backend();
    }

    // One download with one fault; false (after saying why) when a rule was broken.
    bool Download(bool firmware, size_t index) {
        const Bytes file = Content(firmware);
        const uint8_t slot = static_cast<uint8_t>(1 + m_random() % 2);
        const std::string path = (m_folder / (firmware ? "soak.img" : "jpg.bin")).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        const size_t frames = file.empty() ? 1 : (file.size() + 249) / 250;
        const size_t replies = frames + 2;  // start, data, end
        const Fault fault = static_cast<Fault>(m_random() % 6);
        // Which reply the fault hits, or after how many data frames the device goes.
        const uint32_t at =
            static_cast<uint32_t>(m_random() % (fault == Fault::kUnplug ? frames : replies));
        Arm(fault, at);

        const auto started = std::chrono::steady_clock::now();
        const size_t ends = m_view.ends;
        m_hub.QueueTransfer(firmware ? kTransferFirmware : kTransferPicture, path, slot);
        // Every try of every frame timing out, and room for a slow machine: never a hang.
        const auto bound = std::chrono::duration<double>(
            kReplyTimeout * (2 + 3.0 * static_cast<double>(frames)) + 5);
        const bool ended =
            m_loop.RunUntil([&] { return m_view.ends > ends; },
                            std::chrono::duration_cast<std::chrono::milliseconds>(bound));
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        m_tally.longest = std::max(m_tally.longest, took);
        const std::string what = std::string(firmware ? "firmware" : "picture") + " " +
                                 std::to_string(index) + " (" + std::to_string(file.size()) +
                                 " bytes, fault: " + kFaultNames[int(fault)] + " at " +
                                 std::to_string(at) + ", " + seconds_text(took) + ")";
        ++m_tally.byFault[kFaultNames[int(fault)]];
        if (!ended) return Fail(what, "did not end within " + std::to_string(bound.count()) + " s");

        // What the fault calls for: a lost start or end reply, or a vanished device, fails the
        // download; every other fault is absorbed. The device verified the file unless the
        // start or a data frame went unanswered for good.
        const bool lostStart =
            (fault == Fault::kDropReply || fault == Fault::kCorruptReply) && at == 0;
        const bool lostEnd =
            (fault == Fault::kDropReply || fault == Fault::kCorruptReply) && at == replies - 1;
        const bool shouldFail = lostStart || lostEnd || fault == Fault::kUnplug;
        const bool deviceHasIt = !lostStart && fault != Fault::kUnplug;
        const TransferEnd end = *m_view.lastEnd;
        if (end.ok() == shouldFail)
            return Fail(what, end.ok()
                                  ? "ended ok"
                                  : "failed (outcome " + std::to_string(int(end.outcome)) + ")");
        if (!end.ok() && end.outcome != TransferOutcome::NoReply)
            return Fail(what, "failed other than by a missing reply: outcome " +
                                  std::to_string(int(end.outcome)));
        end.ok() ? ++m_tally.ok : ++m_tally.failed;
        if (deviceHasIt) {
            if (firmware) {
                m_expected.firmware = file;
            } else {
                m_expected.pictures[slot] = file;
            }
        }
        if (!Holds(m_expected)) return Fail(what, "the device does not hold what it verified last");
        m_device->ResetFaults();
        if (fault == Fault::kUnplug) return Replug(what);
        return true;
    }

private:
    Bytes Content(bool firmware) {
        const size_t size = m_random() % (firmware ? 6000 : 3000);
        Bytes b(size);
        for (auto& x : b) x = static_cast<uint8_t>(m_random());
        return b;
    }

    void Arm(Fault fault, uint32_t at) {
        switch (fault) {
            case Fault::kNone:
                break;
            case Fault::kDropReply:
                m_device->DropReplies(1, at);
                break;
            case Fault::kCorruptReply:
                m_device->CorruptReplies(1, at);
                break;
            case Fault::kNoise:
                m_device->SetNoise(true);
                break;
            case Fault::kWrongCommand:
                m_device->SetDataReply(sim::DataReply::kFirstCommand);
                break;
            case Fault::kUnplug:
                m_device->UnplugAfterDataFrames(at);
                break;
        }
    }

    bool Holds(const Expected& expected) const {
        const sim::DeviceState state = m_device->State();
        if (state.pictures != expected.pictures) return false;
        if (expected.firmware.has_value() != state.firmware.has_value()) return false;
        return !expected.firmware || state.firmware->bytes == *expected.firmware;
    }

    // The cable goes back in: a device of the same identity, whose memory starts empty (the
    // simulator keeps no flash across a replug).
    bool Replug(const std::string& what) {
        ++m_tally.replugs;
        if (m_hidLink && !m_loop.RunUntil([&] { return !m_view.hidConnected; }, 5s))
            return Fail(what, "the host did not notice the unplug");
        m_device.reset();
        m_expected = {};
        if (!Plug()) return Fail(what, "the replugged device was not taken");
        return true;
    }

    bool Plug() {
        if (m_hidLink) {
            m_device = sim::attach_simulated_device();
            return m_loop.RunUntil([&] { return m_view.hidConnected; }, 5s);
        }
        std::string error;
        auto serial = sim::open_simulated_serial_device(&error);
        if (!serial) {
            std::fprintf(stderr, "no pseudo-terminal: %s\n", error.c_str());
            return false;
        }
        const std::string path = serial->SlavePath();
        m_device = std::move(serial);
        return m_hub.OpenSerialPort(path) == 1;
    }

    bool Fail(const std::string& what, const std::string& why) {
        std::fprintf(stderr, "soak: %s link, %s: %s\n", m_hidLink ? "HID" : "serial", what.c_str(),
                     why.c_str());
        return false;
    }

    const bool m_hidLink;
    std::mt19937_64& m_random;
    Tally& m_tally;
    const std::filesystem::path m_folder;
    UiLoop m_loop;
    SoakView m_view;
    CorveloHub m_hub{m_view};
    std::unique_ptr<sim::SimulatedDevice> m_device;
    Expected m_expected;
};

bool parse(int argc, char** argv, Options& o) {
    double scale = 1.0;
    bool seeded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (v == nullptr) return false;
        if (a == "--pictures") {
            o.pictures = std::strtoull(v, nullptr, 10);
        } else if (a == "--firmware") {
            o.firmware = std::strtoull(v, nullptr, 10);
        } else if (a == "--seed") {
            o.seed = std::strtoull(v, nullptr, 10);
            seeded = true;
        } else if (a == "--scale") {
            scale = std::strtod(v, nullptr);
        } else if (a == "--link") {
            o.hid = std::string(v) != "serial";
            o.serial = std::string(v) != "hid";
        } else {
            return false;
        }
        ++i;
    }
    o.pictures = static_cast<size_t>(static_cast<double>(o.pictures) * scale + 0.5);
    o.firmware = static_cast<size_t>(static_cast<double>(o.firmware) * scale + 0.5);
    if (!seeded) o.seed = std::random_device{}();
    return true;
}

// Pictures and firmware mixed evenly over the run.
bool run_link(bool hid, const Options& o, std::mt19937_64& random,
              const std::filesystem::path& folder) {
    Tally tally;
    Soak soak(hid, random, tally, folder);
    if (!soak.Start()) {
        std::fprintf(stderr, "soak: the %s device was not taken\n", hid ? "HID" : "serial");
        return false;
    }
    // The first download of each kind warms up what stays allocated (buffers, threads that
    // live as long as the program); the samples are taken after it and at the end.
    bool good = soak.Download(false, 0) && soak.Download(true, 0);
    const soak::ProcessSample before = soak::sample_process();
    const auto started = std::chrono::steady_clock::now();
    const size_t total = o.pictures + o.firmware;
    size_t pictures = 1, firmware = 1;
    for (size_t i = 2; good && i < total; ++i) {
        const bool fw = firmware * total < i * o.firmware;
        good = soak.Download(fw, fw ? firmware++ : pictures++);
    }
    const soak::ProcessSample after = soak::sample_process();
    soak.Stop();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "%-6s %zu pictures, %zu firmware in %.0f s: %zu ok, %zu failed as the fault called "
        "for, %zu replugs, longest download %.2f s\n",
        hid ? "HID" : "serial", pictures, firmware, seconds, tally.ok, tally.failed, tally.replugs,
        tally.longest);
    for (const auto& [fault, count] : tally.byFault)
        std::printf("         %-22s %zu\n", fault.c_str(), count);
    std::printf("         threads %zu -> %zu, descriptors %zu -> %zu, resident %zu -> %zu KiB\n",
                before.threads, after.threads, before.descriptors, after.descriptors,
                before.residentKiB, after.residentKiB);
    if (!good) return false;
    return soak::flat(before, after);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: soak [--pictures N] [--firmware N] [--seed S] "
                     "[--link hid|serial|both] [--scale F]\n");
        return 2;
    }
    std::printf("soak: seed %llu, %zu pictures and %zu firmware per link\n",
                static_cast<unsigned long long>(o.seed), o.pictures, o.firmware);
    std::fflush(stdout);
    std::mt19937_64 random(o.seed);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvelo-soak-" + std::to_string(o.seed));
    std::filesystem::create_directories(folder);
    bool good = true;
    if (good && o.hid) good = run_link(true, o, random, folder);
    if (good && o.serial) good = run_link(false, o, random, folder);
    std::filesystem::remove_all(folder);
    std::printf("soak: %s (seed %llu)\n", good ? "passed" : "FAILED",
                static_cast<unsigned long long>(o.seed));
    return good ? 0 : 1;
}
