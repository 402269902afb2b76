#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <vector>

#include "app/corvelo_hub.h"
#include "platform/hid/hid_backend.h"
#include "platform/ui_loop.h"
#include "sim/simulated_device.h"
#include "support/hub_inspector.h"
#include "support/recording_view.h"

using namespace orvelo;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

enum class Link { Hid, Serial };

std::string link_name(const ::testing::TestParamInfo<Link>& info) {
    return info.param == Link::Hid ? "Hid" : "Serial";
}

Bytes pattern(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return b;
}

// The device's simulator answers at once: a fraction of the real time-outs is plenty, and a
// lost reply then costs half a second instead of two to four.
constexpr LinkTimeouts kQuickTimeouts{.pictureStart = 0.5f,
                                      .pictureEnd = 0.5f,
                                      .firmwareStart = 0.5f,
                                      .firmwareEnd = 0.5f,
                                      .data = 0.5f,
                                      .reportWrite = std::chrono::milliseconds(300)};

class Download : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("orvelo-dl-" + std::to_string(s_run) + "-" + std::to_string(++s_counter));
        fs::create_directories(m_dir);
        if (GetParam() == Link::Hid) {
            use_virtual_hid_backend();
            m_device = sim::attach_simulated_device();
            m_hub.SetTimeouts(kQuickTimeouts);
            m_hub.Start(HubOptions{.enableHid = true});
            ASSERT_TRUE(m_loop.RunUntil([&] { return m_view.HidConnected(); }, 5s))
                << "the simulated device was not taken";
        } else {
#if ORVELO_HAS_PTY
            std::string error;
            auto serial = sim::open_simulated_serial_device(&error);
            ASSERT_TRUE(serial) << error;
            const std::string path = serial->SlavePath();
            m_device = std::move(serial);
            m_hub.SetTimeouts(kQuickTimeouts);
            m_hub.Start(HubOptions{.enableHid = false});
            ASSERT_EQ(m_hub.OpenSerialPort(path), 1);
#endif
        }
    }

    void TearDown() override {
        m_hub.Stop();
        m_device.reset();
        use_system_hid_backend();
        fs::remove_all(m_dir);
    }

    std::string WriteFile(const std::string& name, const Bytes& bytes) {
        const fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }

    // Queues the request and serves the UI thread until the worker has finished it; how it
    // ended.
    TransferEnd Run(uint8_t kind, const std::string& path, uint8_t slot = 2) {
        const size_t before = m_view.ends.size();
        m_hub.QueueTransfer(kind, path, slot);
        const bool ended = m_loop.RunUntil([&] { return m_view.ends.size() > before; }, 60s);
        EXPECT_TRUE(ended) << "the download did not end";
        if (!ended) return TransferEnd{};
        EXPECT_EQ(m_view.ends.size(), before + 1) << "one end per request";
        EXPECT_EQ(m_view.ends.back().kind, kind);
        return m_view.ends.back();
    }

    std::vector<uint8_t> Commands() const {
        std::vector<uint8_t> out;
        for (const auto& f : m_device->ReceivedFrames()) out.push_back(f.command);
        return out;
    }

    static inline int s_counter = 0;
    // Tells this run's folders from those of a run beside it.
    static inline const unsigned s_run = std::random_device{}();
    fs::path m_dir;
    UiLoop m_loop;
    test::RecordingView m_view;
    CorveloHub m_hub{m_view};
    HubInspector m_inside{m_hub};
    std::unique_ptr<sim::SimulatedDevice> m_device;
};

}  // namespace

TEST_P(Download, PicturesOfEverySizeArriveWhole) {
    struct Case {
        size_t size, frames;
    } cases[] = {{0, 1}, {250, 1}, {251, 2}, {501, 3}, {3000, 12}};
    for (const auto& c : cases) {
        const Bytes file = pattern(c.size);
        const size_t before = m_view.progress.size();
        const TransferEnd end = Run(kTransferPicture, WriteFile("jpg.bin", file), 1);
        EXPECT_TRUE(end.ok()) << c.size;
        EXPECT_EQ(end.result, 0) << c.size;
        EXPECT_EQ(m_view.transferTexts.back(), "dwonload picture ok") << c.size;
        const auto state = m_device->State();
        ASSERT_TRUE(state.pictures.count(1)) << c.size;
        EXPECT_EQ(state.pictures.at(1), file) << c.size;
        EXPECT_EQ(state.transfer.dataFrames, c.frames) << c.size;
        EXPECT_EQ(state.transfer.resends, 0u) << c.size;
        // Start, one step per frame (100 for the last), end.
        ASSERT_EQ(m_view.progress.size() - before, c.frames + 2) << c.size;
        EXPECT_EQ(m_view.progress[before + c.frames], 100) << c.size;
    }
}

TEST_P(Download, FirmwareCarriesItsLoadAddressAndSum) {
    const Bytes file = pattern(1000);
    struct Case {
        const char* name;
        uint32_t address;
    } cases[] = {{"a.img", 0xF00000}, {"B.LIN", 0x1000}, {"c.Img", 0xF00000}};
    for (const auto& c : cases) {
        EXPECT_TRUE(Run(kTransferFirmware, WriteFile(c.name, file)).ok()) << c.name;
        EXPECT_EQ(m_view.transferTexts.back(), "update ok ,CPU is reset") << c.name;
        const auto state = m_device->State();
        ASSERT_TRUE(state.firmware.has_value()) << c.name;
        EXPECT_EQ(state.firmware->bytes, file);
        EXPECT_EQ(state.firmware->loadAddress, c.address) << c.name;
    }
    const std::vector<uint8_t> commands = Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0xF1), 6);  // 2 of 4 frames each
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 0xF2), 6);
}

TEST_P(Download, AlternatesAsTheRepliesSay) {
    m_device->SetDataReply(sim::DataReply::kFirstCommand);
    Run(kTransferPicture, WriteFile("jpg.bin", pattern(1000)));
    // The device always answers 0xAB, so every frame after the first goes out as 0xAC.
    EXPECT_EQ(Commands(), (Bytes{0xAA, 0xAB, 0xAC, 0xAC, 0xAC, 0xAD}));
}

TEST_P(Download, TwoLostRepliesAreRetriedAndTheSameBytesResent) {
    m_device->DropReplies(2, /*after=*/2);  // start and first data frame answered
    const size_t before = m_view.progress.size();
    EXPECT_TRUE(Run(kTransferPicture, WriteFile("jpg.bin", pattern(1000))).ok());
    EXPECT_EQ(m_view.transferTexts.back(), "dwonload picture ok");
    const auto state = m_device->State();
    EXPECT_EQ(state.transfer.resends, 2u);
    EXPECT_EQ(state.transfer.resendMismatches, 0u);
    // The two failed tries repeat the previous percentage.
    const std::vector<int> p(m_view.progress.begin() + static_cast<long>(before),
                             m_view.progress.end());
    EXPECT_EQ(p, (std::vector<int>{0, 25, 25, 25, 50, 75, 100, 100}));
}

TEST_P(Download, ThreeLostRepliesEndTheDownloadWithoutAnEndFrame) {
    m_device->DropReplies(3, /*after=*/1);
    const TransferEnd end = Run(kTransferPicture, WriteFile("jpg.bin", pattern(600)));
    EXPECT_EQ(end.outcome, TransferOutcome::NoReply);
    EXPECT_EQ(end.result, 1);
    EXPECT_EQ(m_view.transferTexts.back(), "dwonload picture fail");
    EXPECT_EQ(Commands(), (Bytes{0xAA, 0xAB, 0xAB, 0xAB}));
}

TEST_P(Download, RefusalsAndResultsAreFailures) {
    m_device->SetRefuseStart(true);
    EXPECT_EQ(Run(kTransferPicture, WriteFile("jpg.bin", pattern(300))).outcome,
              TransferOutcome::Refused);
    EXPECT_EQ(m_view.transferTexts.back(), "dwonload picture fail");
    // No reply to the start frame.
    EXPECT_EQ(Run(kTransferFirmware, WriteFile("f.lin", pattern(300))).outcome,
              TransferOutcome::NoReply);
    EXPECT_EQ(m_view.transferTexts.back(), "update fail");
    EXPECT_EQ(Commands(), (Bytes{0xAA, 0xF0}));  // no data after either start

    m_device->ResetFaults();
    m_device->SetEndResult(5);
    const TransferEnd end = Run(kTransferPicture, WriteFile("jpg.bin", pattern(300)));
    EXPECT_EQ(end.outcome, TransferOutcome::DeviceFailed);
    EXPECT_EQ(end.result, 5);
    EXPECT_EQ(m_view.transferTexts.back(), "dwonload picture fail");
    EXPECT_EQ(m_device->State().transfer.result, 5);
}

TEST_P(Download, AReplyWithABadCheckByteCountsAsLost) {
    m_device->CorruptReplies(1, /*after=*/1);
    EXPECT_TRUE(Run(kTransferPicture, WriteFile("jpg.bin", pattern(600))).ok());
    EXPECT_EQ(m_view.transferTexts.back(), "dwonload picture ok");
    EXPECT_EQ(m_device->State().transfer.resends, 1u);
}

TEST_P(Download, FilesTheDeviceCannotTakeAreRefusedBeforeAnythingIsSent) {
    // Neither .lin nor .img.
    EXPECT_EQ(Run(kTransferFirmware, WriteFile("firmware.bin", pattern(100))).outcome,
              TransferOutcome::FileUnusable);
    EXPECT_EQ(m_view.transferTexts.back(), "update fail");
    EXPECT_EQ(Run(kTransferPicture, (m_dir / "missing.bin").string()).outcome,
              TransferOutcome::FileUnusable);
    EXPECT_EQ(m_view.transferTexts.back(), "dwonload picture fail");
    // The 3-byte length overflows.
    EXPECT_EQ(Run(kTransferPicture, WriteFile("huge.bin", Bytes(16u << 20))).outcome,
              TransferOutcome::FileUnusable);
    EXPECT_EQ(m_view.transferTexts.back(), "dwonload picture fail");
    EXPECT_TRUE(Commands().empty());
}

TEST_P(Download, OneShotCommandsAndNewRequestsDuringADownload) {
    const Bytes first = pattern(20000), second = pattern(700);
    m_hub.QueueTransfer(kTransferPicture, WriteFile("one.bin", first), 1);
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_view.progress.size() > 3; }, 10s));
    NotifyRecord rec;
    make_notify_record(rec, m_hub.MainWindow(), CMY_MESSAGE_105, nullptr, 0);
    m_hub.OnNotify(rec);  // a button pressed while the download runs
    m_hub.QueueTransfer(kTransferPicture, WriteFile("two.bin", second), 2);
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_view.ends.size() == 2; }, 60s));
    EXPECT_TRUE(m_view.ends[0].ok());
    EXPECT_TRUE(m_view.ends[1].ok());
    EXPECT_EQ(
        std::count(m_view.transferTexts.begin(), m_view.transferTexts.end(), "dwonload picture ok"),
        2);
    const auto state = m_device->State();
    EXPECT_EQ(state.pictures.at(1), first);
    EXPECT_EQ(state.pictures.at(2), second);
    EXPECT_EQ(state.displayMode, 1);
}

TEST_P(Download, AnUnplugInTheMiddleEndsInFailureWithoutAHang) {
    m_device->UnplugAfterDataFrames(2);
    EXPECT_EQ(Run(kTransferPicture, WriteFile("jpg.bin", pattern(2000))).outcome,
              TransferOutcome::NoReply);
    EXPECT_EQ(m_view.transferTexts.back(), "dwonload picture fail");
}

TEST_P(Download, StoppingTheHubEndsADownloadInProgressWithOneEnd) {
    m_hub.QueueTransfer(kTransferPicture, WriteFile("jpg.bin", pattern(50000)), 1);
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_view.progress.size() > 3; }, 10s));
    m_hub.Stop();
    ASSERT_EQ(m_view.ends.size(), 1u);
    EXPECT_EQ(m_view.ends[0].outcome, TransferOutcome::Stopped);
    EXPECT_EQ(m_view.transferTexts.back(), "dwonload picture fail");
}

TEST_P(Download, AStaleReplyIsNotTakenForTheStartFramesAnswer) {
    m_device->SetAnswerOneShots(true);
    m_device->DropReplies(1, /*after=*/1);  // the one-shot is answered, the start frame is not
    NotifyRecord rec;
    make_notify_record(rec, m_hub.MainWindow(), CMY_MESSAGE_105, nullptr, 0);
    m_hub.OnNotify(rec);  // its answer arrives and nobody waits for it
    m_loop.RunUntil([&] { return m_inside.link().m_rxReady.load() != 0; }, 2s);
    Run(kTransferPicture, WriteFile("jpg.bin", pattern(800)));
    EXPECT_EQ(m_view.transferTexts.back(), "dwonload picture fail");
    EXPECT_EQ(Commands(), (Bytes{0x1C, 0xAA}));  // no data without the device's consent
}

#if ORVELO_HAS_PTY
INSTANTIATE_TEST_SUITE_P(BothLinks, Download, ::testing::Values(Link::Hid, Link::Serial),
                         link_name);
#else
// The serial link is tested end to end under Wine through a COM port instead (scripts/).
INSTANTIATE_TEST_SUITE_P(BothLinks, Download, ::testing::Values(Link::Hid), link_name);
#endif
