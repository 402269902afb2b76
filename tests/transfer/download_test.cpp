#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

#include "app/corvelo_hub.h"
#include "platform/hid/hid_backend.h"
#include "platform/ui_loop.h"
#include "sim/simulated_device.h"
#include "support/hub_inspector.h"
#include "support/recording_view.h"
#include "support/temp_dir.h"

using namespace orvelo;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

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
    }

    std::string WriteFile(const std::string& name, const Bytes& bytes) {
        return m_temp.write(name, bytes);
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

    test::TempDir m_temp{"download"};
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

// Each way a download fails ends it with the outcome that says why and the front end's "fail"
// text; the wire shows that nothing follows a start that was not accepted and that three lost
// replies end the download without an end frame.
TEST_P(Download, FailuresEndWithTheirOutcomeAndTheFailText) {
    struct Case {
        const char* name;
        std::function<void(sim::SimulatedDevice&)> fault;
        uint8_t kind;
        size_t size;
        TransferOutcome outcome;
        int result;  // the end's result; -1: not looked at
        const char* text;
        Bytes commands;  // the frames the device received in this case; empty: not looked at
    };
    const Case cases[] = {
        {"refused start",
         [](sim::SimulatedDevice& d) { d.SetRefuseStart(true); },
         kTransferPicture,
         300,
         TransferOutcome::Refused,
         -1,
         "dwonload picture fail",
         {0xAA}},
        {"no reply to the firmware start",
         [](sim::SimulatedDevice& d) { d.SetRefuseStart(true); },
         kTransferFirmware,
         300,
         TransferOutcome::NoReply,
         -1,
         "update fail",
         {0xF0}},
        {"the device's end result",
         [](sim::SimulatedDevice& d) { d.SetEndResult(5); },
         kTransferPicture,
         300,
         TransferOutcome::DeviceFailed,
         5,
         "dwonload picture fail",
         {}},
        {"three lost replies",
         [](sim::SimulatedDevice& d) { d.DropReplies(3, /*after=*/1); },
         kTransferPicture,
         600,
         TransferOutcome::NoReply,
         1,
         "dwonload picture fail",
         {0xAA, 0xAB, 0xAB, 0xAB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_device->ResetFaults();
        c.fault(*m_device);
        const size_t before = Commands().size();
        const TransferEnd end = Run(
            c.kind, WriteFile(c.kind == kTransferFirmware ? "f.lin" : "jpg.bin", pattern(c.size)));
        EXPECT_EQ(end.outcome, c.outcome);
        if (c.result >= 0) {
            EXPECT_EQ(end.result, c.result);
        }
        EXPECT_EQ(m_view.transferTexts.back(), c.text);
        // The device keeps the result it sent.
        if (c.outcome == TransferOutcome::DeviceFailed) {
            EXPECT_EQ(m_device->State().transfer.result, c.result);
        }
        const Bytes commands = Commands();
        if (!c.commands.empty()) {
            EXPECT_EQ(Bytes(commands.begin() + static_cast<long>(before), commands.end()),
                      c.commands);
        }
    }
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
    EXPECT_EQ(Run(kTransferPicture, m_temp.path("missing.bin")).outcome,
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
    // Large enough that a busy machine cannot finish it between the progress seen and the stop.
    m_hub.QueueTransfer(kTransferPicture, WriteFile("jpg.bin", pattern(4u << 20)), 1);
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
