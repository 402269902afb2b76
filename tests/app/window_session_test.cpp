// The window session: the start in the run's language, the one way of closing, the port list
// of the firmware dialog, the width of the panes, and what pane 0 says while the HID link and
// the serial port both report.
#include "app/window_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "app/record_codes.h"
#include "app/texts/page_texts.h"
#include "app/texts/status_texts.h"
#include "platform/hid/hid_backend.h"
#include "platform/hid/virtual/virtual_hid_bus.h"
#include "platform/process_flags.h"
#include "platform/ui_loop.h"
#include "sim/simulated_device.h"
#include "support/recording_page_view.h"
#include "support/refusing_hid_backend.h"
#include "transfer/device_commands.h"
#if ORVELO_HAS_PTY
#include "support/pty_pair.h"
#endif

using namespace orvelo;
using namespace std::chrono_literals;
using test::RecordingPageView;

namespace {

// Keeps every text each pane was given, in order, besides what it shows now.
struct PaneHistoryView : RecordingPageView {
    std::vector<std::string> history[3];
    void SetPaneText(int pane, const std::string& text) override {
        RecordingPageView::SetPaneText(pane, text);
        history[pane].push_back(text);
    }
};

NotifyRecord hid_connect(uint8_t devices) {
    uint8_t payload[128] = {devices};
    NotifyRecord rec;
    make_notify_record(rec, 1, HID_NOTIFY_CONNECT, payload, sizeof payload);
    return rec;
}

struct SessionTest : ::testing::Test {
    UiLoop loop;
    PaneHistoryView view;

    void TearDown() override {
        g_isChinese = 0;
        g_exitRequested = 0;
    }
    static WindowOptions Options(bool chinese = false, std::string serialPort = {}) {
        WindowOptions options;
        options.chinese = chinese;
        options.serialPort = std::move(serialPort);
        return options;
    }
};

constexpr HubOptions kNoDevices{.enableHid = false, .watchDevices = false};

}  // namespace

// The hub's start sets pane 0 in the run's language and leaves the language as the run chose.
TEST_F(SessionTest, StartSaysPortClosedInTheLanguageOfTheRun) {
    const struct {
        bool chinese;
        const char* pane0;
    } cases[] = {{false, "port is close"}, {true, "未打开串口"}, {false, "port is close"}};
    for (const auto& c : cases) {
        WindowSession session(view, Options(c.chinese), nullptr);
        session.model().Show();
        session.Start(kNoDevices);
        EXPECT_EQ(view.panes[kStatusPaneLink], c.pane0) << c.chinese;
        EXPECT_EQ(g_isChinese.load() != 0, c.chinese);
        session.ShutDown();
        g_exitRequested = 0;
    }
}

// Closing asks only while firmware is being written, and only a Yes closes then; the question
// goes unasked once the close must not ask or the session has shut down.
TEST_F(SessionTest, ClosingAsksOnlyDuringAFirmwareUpdate) {
    const struct {
        bool busy;
        uint8_t kind;
        bool withoutAsking;
        std::deque<bool> answers;
        bool asked;
        bool mayClose;
    } cases[] = {
        {false, kTransferFirmware, false, {}, false, true},
        {true, kTransferPicture, false, {}, false, true},
        {true, kTransferFirmware, false, {}, true, false},  // no answer given: No
        {true, kTransferFirmware, false, {false}, true, false},
        {true, kTransferFirmware, false, {true}, true, true},
        {true, kTransferFirmware, true, {}, false, true},
    };
    for (const auto& c : cases) {
        WindowSession session(view, Options(), nullptr);
        if (c.busy) session.model().OnTransferQueued(c.kind);
        if (c.withoutAsking) session.CloseWithoutAsking();
        view.questions.clear();
        view.answers = c.answers;
        // What a front end that cannot ask while it goes reads instead: the same rule, asking
        // nothing.
        EXPECT_EQ(session.ClosingAsks(), c.asked);
        EXPECT_TRUE(view.questions.empty());
        EXPECT_EQ(session.MayClose(), c.mayClose);
        ASSERT_EQ(view.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(view.questions[0], page_text(PageText::FirmwareStopQuestion));
        }
        // Shut down, nothing is asked any more.
        session.ShutDown();
        view.questions.clear();
        EXPECT_FALSE(session.ClosingAsks());
        EXPECT_TRUE(session.MayClose());
        EXPECT_TRUE(view.questions.empty());
        g_exitRequested = 0;
    }
}

TEST_F(SessionTest, ShutDownHidesFirstStopsOnceAndSetsTheExitFlag) {
    WindowSession session(view, Options(), nullptr);
    session.Start(kNoDevices);
    int hidden = 0;
    session.ShutDown([&] {
        EXPECT_TRUE(session.IsShutDown());
        ++hidden;
    });
    session.ShutDown([&] { ++hidden; });
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(g_exitRequested.load(), 1u);
    // Nothing starts after the shutdown.
    session.Start(kNoDevices);
    EXPECT_TRUE(session.IsShutDown());
}

TEST_F(SessionTest, PortNamesAreTheHubsListInItsOrder) {
    WindowSession session(view, Options(), nullptr);
    EXPECT_TRUE(session.PortNames().empty());
    PortList list;
    list.entries = {{3, "USB serial (COM3)", "/dev/ttyUSB0"}, {1, "COM1", "/dev/ttyS0"}};
    session.hub().SetPortList(list);
    EXPECT_EQ(session.PortNames(), (std::vector<std::string>{"USB serial (COM3)", "COM1"}));
    list.entries.pop_back();
    session.hub().SetPortList(list);
    EXPECT_EQ(session.PortNames(), std::vector<std::string>{"USB serial (COM3)"});
}

// The panes are as wide as the widest text they show: every text the hub and the model put in
// a pane, gathered here by making them say it, is among those measured, in both languages.
TEST_F(SessionTest, WidestPaneTextMeasuresEveryTextAPaneShows) {
    for (bool chinese : {false, true}) {
        PaneHistoryView shown;
        WindowSession session(shown, Options(chinese), nullptr);
        CorveloHub& hub = session.hub();
        PicturePageModel& model = session.model();
        session.Start(kNoDevices);
        hub.OnNotify(hid_connect(1));
        hub.OnNotify(hid_connect(0));
        EXPECT_EQ(hub.OpenSerialPort("/dev/orvelo-no-such-port"), 0);
#if ORVELO_HAS_PTY
        test::PtyPair pty;
        ASSERT_EQ(hub.OpenSerialPort(pty.path()), 1);
        hub.CloseSerialPort();
#endif
        for (uint32_t code : {CMY_MESSAGE_32, CMY_MESSAGE_33})
            for (uint32_t value : {0x10000u, 0x20064u, 0x30000u, 0x30001u})
                hub.OnNotify(make_progress_record(1, code, value));
        for (uint8_t command :
             {CMD_SET_TIME, CMD_DISPLAY_TOGGLE, CMD_FORMAT, CMD_ICON_MASK, CMD_BATTERY}) {
            model.OnCommandSent(command, true);
            model.OnCommandSent(command, false);
        }
        model.OnRequestDropped(CMY_MESSAGE_2, DropReason::NoLink);
        for (bool linked : {false, true}) {
            model.OnLinkChanged(LinkState{linked, false});
            for (auto outcome :
                 {TransferOutcome::DeviceFailed, TransferOutcome::Refused, TransferOutcome::NoReply,
                  TransferOutcome::FileUnusable, TransferOutcome::Stopped}) {
                model.OnTransferQueued(kTransferPicture);
                model.OnTransferEnded({kTransferPicture, outcome, 1});
            }
        }
        test::RefusingHidBackend refusing(true, "Permission denied");
        set_hid_backend(&refusing);
        refusing.Open("/dev/hidraw7", HidAccess::Write);
        model.OnLinkChanged(LinkState{});
        shown.RunPending();
        use_system_hid_backend();

        std::set<std::string> measured;
        const int widest = widest_pane_text([&](const std::string& s) {
            measured.insert(s);
            return static_cast<int>(s.size());
        });
        size_t gathered = 0;
        for (const auto& pane : shown.history) {
            for (const std::string& text : pane) {
                if (text.empty()) continue;
                ++gathered;
                EXPECT_TRUE(measured.count(text)) << "not measured: " << text;
                EXPECT_GE(widest, static_cast<int>(text.size())) << text;
            }
        }
        EXPECT_GT(gathered, 30u);
        session.ShutDown();
        g_exitRequested = 0;
    }
}

#if ORVELO_HAS_PTY
// Pane 0 names the link the frames go over while the HID link and the serial port both report,
// whatever order they come in: a look for the device that finds none (here, as under Wine, past
// other HID devices) leaves the open port named; a device that arrives takes pane 0 and gives
// it back to the port when it leaves.
TEST_F(SessionTest, PaneZeroNamesTheLinkTheFramesUse) {
    use_virtual_hid_backend();
    test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    std::vector<std::string>& pane0 = view.history[kStatusPaneLink];
    {
        WindowSession session(view, Options(false, pty.path()), nullptr);
        session.model().Show();
        session.Start(HubOptions{.enableHid = true, .watchDevices = false});
        // The port is opened once the window is up: after what the window runs first.
        view.RunPending();
        ASSERT_EQ(view.panes[kStatusPaneLink], "port is open");
        ASSERT_TRUE(session.hub().Link().serialOpen);

        // Waits for the HID link's next word on pane 0 and returns it.
        auto next_pane0 = [&] {
            const size_t seen = pane0.size();
            EXPECT_TRUE(loop.RunUntil([&] { return pane0.size() > seen; }, 20s));
            return pane0.empty() ? std::string() : pane0.back();
        };
        VirtualHidDeviceInfo other;
        other.vendorId = 0x045E;
        other.productId = 0x0040;
        auto mouse = VirtualHidBus::instance().Plug(other);
        EXPECT_EQ(next_pane0(), "port is open");
        auto device = sim::attach_simulated_device();
        EXPECT_EQ(next_pane0(), "device is connect");
        EXPECT_TRUE(session.hub().Link().hidConnected);
        device.reset();
        EXPECT_EQ(next_pane0(), "port is open");
        EXPECT_FALSE(session.hub().Link().hidConnected);
        session.hub().CloseSerialPort();
        EXPECT_EQ(view.panes[kStatusPaneLink], "port is close");
        VirtualHidBus::instance().Unplug(mouse);
        EXPECT_EQ(next_pane0(), "device is disconnect");
        session.ShutDown();
    }
    use_system_hid_backend();
}
#endif  // ORVELO_HAS_PTY
