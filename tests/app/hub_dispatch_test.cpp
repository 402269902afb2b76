/*
 * Feeds notify records straight into CorveloHub::OnNotify and checks what comes out: texts, bar
 * positions and events at a RecordingView, frames at the far end of a pseudo-terminal, and inner
 * state through HubInspector. No background thread runs, so a transfer request stays where the hub
 * put it and can be examined. Tests that need an open serial port are built only with
 * ORVELO_HAS_PTY.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/corvelo_hub.h"
#include "app/texts/status_texts.h"
#include "platform/process_flags.h"
#include "support/hub_inspector.h"
#if ORVELO_HAS_PTY
#include "support/pty_pair.h"
#endif
#include "support/recording_view.h"

using namespace orvelo;
using Bytes = std::vector<uint8_t>;
#if ORVELO_HAS_PTY
using test::PtyPair;
#endif
using test::RecordingView;

namespace {

NotifyRecord record(uint32_t code, const Bytes& payload = {}) {
    NotifyRecord rec;
    // With the default payload the size is 0, and data() of an empty vector may be null.
    make_notify_record(rec, 1, code, payload.data(), payload.size());
    return rec;
}

// The hub as the window's start-up leaves it, without the background threads.
struct HubFixture : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the view outlives the hub that
    // is given it, and the hub outlives its inspector.
    RecordingView view;
    CorveloHub hub{view};
    HubInspector inside{hub};
    // The language flag is global; a test that leaves it at 1 would change the texts the next one
    // expects.
    void TearDown() override { g_isChinese = 0; }
};

// Numbers count from 1 while the hub's port index counts from 0: the first path gets number 1 and
// is found at index 0.
PortList ports(std::initializer_list<std::string> paths) {
    PortList list;
    uint8_t number = 0;
    for (const std::string& p : paths) list.entries.push_back({++number, "port " + p, p});
    return list;
}

}  // namespace

TEST_F(HubFixture, ProgressRecordsBecomeTextsAndBarPositions) {
    // The upper 16 bits give the stage and the lower 16 its value. 0x20031 is stage 2 with 0x31,
    // so 49 percent; 0x30005 is stage 3, the end, with result 5. At the end only 0 means success,
    // and the bar stands at 100 even after a failure.
    struct Case {
        uint32_t code, value;
        const char* text;
        int bar;
    } cases[] = {
        {CMY_MESSAGE_33, 0x10000, "dwonload picture....", 0},
        {CMY_MESSAGE_33, 0x20007, "dwonload picture....07%", 7},
        {CMY_MESSAGE_33, 0x20064, "dwonload picture....100%", 100},
        {CMY_MESSAGE_33, 0x30000, "dwonload picture ok", 100},
        {CMY_MESSAGE_33, 0x30001, "dwonload picture fail", 100},
        {CMY_MESSAGE_33, 0x30005, "dwonload picture fail", 100},
        {CMY_MESSAGE_32, 0x10000, "update....", 0},
        {CMY_MESSAGE_32, 0x20031, "update....49%", 49},
        {CMY_MESSAGE_32, 0x30000, "update ok ,CPU is reset", 100},
        {CMY_MESSAGE_32, 0x30001, "update fail", 100},
    };
    // One hub takes all the cases in turn, so each record must replace the text and the bar
    // position left by the one before.
    for (const auto& c : cases) {
        hub.OnNotify(make_progress_record(1, c.code, c.value));
        EXPECT_EQ(view.panes[kStatusPaneTransfer], c.text) << std::hex << c.value;
        EXPECT_EQ(view.progress.back(), c.bar) << std::hex << c.value;
    }
}

TEST_F(HubFixture, OnlyEndRecordsEndATransferAndTheEventFollowsTheText) {
    // Copies the pane's text at the moment the end event arrives. If the hub sent the event before
    // setting the text, the copy would still show the progress text, such as "dwonload
    // picture....100%".
    struct EndCheck : RecordingView {
        std::vector<std::string> textAtEnd;
        void OnTransferEnded(const TransferEnd& end) override {
            RecordingView::OnTransferEnded(end);
            textAtEnd.push_back(panes[kStatusPaneTransfer]);
        }
    } v;
    CorveloHub h{v};
    // Start, 7 percent and 100 percent: even a full bar is not an end, which only a stage 3 record
    // reports.
    for (uint32_t value : {0x10000u, 0x20007u, 0x20064u}) {
        h.OnNotify(make_progress_record(1, CMY_MESSAGE_33, value));
        h.OnNotify(make_progress_record(1, CMY_MESSAGE_32, value));
    }
    EXPECT_TRUE(v.ends.empty());
    h.OnNotify(make_progress_record(1, CMY_MESSAGE_33, 0x30000));
    h.OnNotify(make_progress_record(1, CMY_MESSAGE_32, 0x30005));
    ASSERT_EQ(v.ends.size(), 2u);
    EXPECT_EQ(v.ends[0].kind, kTransferPicture);
    EXPECT_TRUE(v.ends[0].ok());
    EXPECT_EQ(v.ends[1].kind, kTransferFirmware);
    EXPECT_FALSE(v.ends[1].ok());
    EXPECT_EQ(v.ends[1].outcome, TransferOutcome::DeviceFailed);
    // The low half of 0x30005, the device's own result, is kept beside the outcome.
    EXPECT_EQ(v.ends[1].result, 5);
    EXPECT_EQ(v.textAtEnd, (std::vector<std::string>{"dwonload picture ok", "update fail"}));
}

TEST_F(HubFixture, TextsFollowTheLanguageFlagWhenTheyAreSet) {
    g_isChinese = 1;
    // The same hub follows the flag as it stands when the record arrives; nothing is fixed at
    // construction.
    hub.OnNotify(make_progress_record(1, CMY_MESSAGE_32, 0x20007));
    EXPECT_EQ(view.panes[kStatusPaneTransfer], "下载固件中....07%");
    hub.OnNotify(record(HID_NOTIFY_CONNECT, Bytes(128, 0)));
    EXPECT_EQ(view.panes[kStatusPaneLink], "设备未连接");
}

TEST_F(HubFixture, HidConnectRecordsSetTheLinkAndPaneZero) {
    Bytes payload(128, 0);
    // The first byte decides: 2 sets the link's flag to 1, and the all-zero record below sets it
    // back to 0.
    payload[0] = 2;
    hub.OnNotify(record(HID_NOTIFY_CONNECT, payload));
    EXPECT_EQ(inside.link().m_hidConnected.load(), 1u);
    EXPECT_EQ(view.panes[kStatusPaneLink], "device is connect");
    hub.OnNotify(record(HID_NOTIFY_CONNECT, Bytes(128, 0)));
    EXPECT_EQ(inside.link().m_hidConnected.load(), 0u);
    EXPECT_EQ(view.panes[kStatusPaneLink], "device is disconnect");
    EXPECT_EQ(view.links, (std::vector<LinkState>{{true, false}, {false, false}}));
}

#if ORVELO_HAS_PTY
TEST_F(HubFixture, SerialPortEventsTellTheLinkState) {
    PtyPair pty;
    ASSERT_EQ(hub.OpenSerialPort(pty.path()), 1);
    EXPECT_TRUE(hub.Link().serialOpen);
    hub.CloseSerialPort();
    hub.CloseSerialPort();  // already closed: no event
    EXPECT_EQ(hub.OpenSerialPort("/dev/orvelo-missing"), 0);
    EXPECT_FALSE(hub.SerialErrorText().empty());
    // The events are the open, the first close and the failed open. The last one is told although
    // the port was closed already, unlike the second close.
    EXPECT_EQ(view.links, (std::vector<LinkState>{{false, true}, {false, false}, {false, false}}));
}
#endif  // ORVELO_HAS_PTY

TEST_F(HubFixture, HidDataFeedsExactlyBytes4To67ToTheReceiver) {
    inside.link().m_hidConnected = 1;
    // Bytes 0..3 hold a would-be frame start that must not be parsed; the frame sits in the
    // report's last bytes and its check byte is byte 67.
    Bytes payload(68, 0);
    payload[0] = 0x02;
    const Bytes frame = {0x02, 0x00, 0x02, 0xAB, 0x00, 0x03, 0xA9};
    // The 7 bytes land at 61 to 67. Were the report cut one byte early, the check byte would be
    // missing and the frame incomplete.
    std::copy(frame.begin(), frame.end(), payload.end() - 7);
    hub.OnNotify(record(HID_NOTIFY_DATA, payload));
    uint8_t reply[kReplyBufferSize] = {};
    ASSERT_EQ(inside.link().WaitReply(reply, 0.1f), 1);
    // 0xAB is at index 3 of the frame but at index 2 here, so the reply does not begin with the
    // frame's leading 0x02.
    EXPECT_EQ(reply[2], 0xAB);
    // A record shorter than a report is not read past its end.
    hub.OnNotify(record(HID_NOTIFY_DATA, Bytes(frame.begin(), frame.end())));
    // The zero also shows that taking the first reply left nothing marked as ready.
    EXPECT_EQ(inside.link().m_rxReady.load(), 0u);
}

#if ORVELO_HAS_PTY
TEST_F(HubFixture, OneShotRecordsSendTheirFramesAndTheToggleAlternates) {
    PtyPair pty;
    ASSERT_EQ(hub.OpenSerialPort(pty.path()), 1);
    EXPECT_EQ(view.panes[kStatusPaneLink], "port is open");
    hub.OnNotify(record(CMY_MESSAGE_105));
    hub.OnNotify(record(CMY_MESSAGE_105));
    hub.OnNotify(record(CMY_MESSAGE_105));
    hub.OnNotify(record(CMY_MESSAGE_100, {0x00, 0x10}));
    hub.OnNotify(record(CMY_MESSAGE_101, {0x50, 0x77}));  // only the low byte counts
    hub.OnNotify(record(CMY_MESSAGE_102, {0x12}));        // payload ignored
    // A frame is 0x02, a two-byte length with the high byte first, the command, its data, 0x03 and
    // a check byte. The length counts command and data: 2 for 0x1C with one byte, 3 for 0x1D with
    // two. The check byte is the XOR of everything after the leading 0x02: 0x00 ^ 0x02 ^ 0x1C ^
    // 0x01 ^ 0x03 = 0x1C. The three 0x1C frames carry 1, 0, 1.
    const Bytes expect = {
        0x02, 0x00, 0x02, 0x1C, 0x01, 0x03, 0x1C, 0x02, 0x00, 0x02, 0x1C, 0x00, 0x03, 0x1D, 0x02,
        0x00, 0x02, 0x1C, 0x01, 0x03, 0x1C, 0x02, 0x00, 0x03, 0x1D, 0x00, 0x10, 0x03, 0x0D, 0x02,
        0x00, 0x02, 0x1F, 0x50, 0x03, 0x4E, 0x02, 0x00, 0x02, 0xA0, 0xFC, 0x03, 0x5D,
    };
    EXPECT_EQ(pty.Receive(expect.size()), expect);
    EXPECT_TRUE(view.transferTexts.empty());  // one-shot commands show no text
    using Sent = std::pair<uint8_t, bool>;
    // The view is told the command byte, here in decimal: 28 is 0x1C, 29 is 0x1D, 31 is 0x1F and
    // 160 is 0xA0.
    EXPECT_EQ(view.commands,
              (std::vector<Sent>{
                  {28, true}, {28, true}, {28, true}, {29, true}, {31, true}, {160, true}}));
}
#endif  // ORVELO_HAS_PTY

TEST_F(HubFixture, OneShotCommandsWithoutALinkSayNothingLeft) {
    for (uint32_t code : {CMY_MESSAGE_103, CMY_MESSAGE_105, CMY_MESSAGE_102})
        hub.OnNotify(record(code));
    hub.OnNotify(record(CMY_MESSAGE_100, {1, 0}));
    hub.OnNotify(record(CMY_MESSAGE_101, {0x1F, 0}));
    // The direct calls report to the view as the records do, besides returning false: they add the
    // second 30 and the second 28 to the list below.
    EXPECT_FALSE(hub.SyncTime());
    EXPECT_FALSE(hub.SetDisplay(1));
    using Sent = std::pair<uint8_t, bool>;
    EXPECT_EQ(view.commands, (std::vector<Sent>{{30, false},
                                                {28, false},
                                                {160, false},
                                                {29, false},
                                                {31, false},
                                                {30, false},
                                                {28, false}}));
    EXPECT_TRUE(view.transferTexts.empty());
}

#if ORVELO_HAS_PTY
TEST_F(HubFixture, SetDisplaySendsItsValueAndTheButtonFlipsFromIt) {
    PtyPair pty;
    ASSERT_EQ(hub.OpenSerialPort(pty.path()), 1);
    EXPECT_TRUE(hub.SetDisplay(0));
    hub.OnNotify(record(CMY_MESSAGE_105));  // "picture or time" after it
    EXPECT_TRUE(hub.SetDisplay(0));
    EXPECT_TRUE(hub.SetDisplay(1));
    // The data bytes are 0, 1, 0, 1. The button's 1 is the opposite of the 0 set just before it,
    // while the second SetDisplay(0) sends its own value whatever was shown.
    const Bytes expect = {
        0x02, 0x00, 0x02, 0x1C, 0x00, 0x03, 0x1D, 0x02, 0x00, 0x02, 0x1C, 0x01, 0x03, 0x1C,
        0x02, 0x00, 0x02, 0x1C, 0x00, 0x03, 0x1D, 0x02, 0x00, 0x02, 0x1C, 0x01, 0x03, 0x1C,
    };
    EXPECT_EQ(pty.Receive(expect.size()), expect);
    // The toggle keeps the value sent last.
    EXPECT_EQ(inside.displayToggle(), 1);
}
#endif  // ORVELO_HAS_PTY

#if ORVELO_HAS_PTY
TEST_F(HubFixture, OpeningAPortClosesTheOpenOneAndFailuresAreShown) {
    PtyPair first, second;
    hub.SetPortList(ports({first.path(), second.path()}));
    hub.OnNotify(record(CMY_MESSAGE_0, {0}));
    EXPECT_EQ(view.panes[kStatusPaneLink], "port is open");
    hub.OnNotify(record(CMY_MESSAGE_0, {1}));
    EXPECT_EQ(view.panes[kStatusPaneLink], "port is open");
    // A second, independent port object proves that the hub let go of the first port, and then
    // keeps it busy so that the hub's next open fails.
    CCommPort other;
    EXPECT_EQ(other.Open(first.path(), 115200), 1) << "the first port was not released";
    EXPECT_EQ(hub.OnNotify(record(CMY_MESSAGE_0, {0})), 0);  // held by `other` now
    EXPECT_EQ(view.panes[kStatusPaneLink], "port error");
    // The message gives the reason, which pane 0 has no room for.
    ASSERT_FALSE(hub.SerialErrorText().empty());
    EXPECT_EQ(view.messages, std::vector<std::string>{"port error: " + hub.SerialErrorText()});
    // The second port was closed before the first was tried, so a failed open leaves no port open
    // at all.
    EXPECT_FALSE(hub.Link().serialOpen);
    hub.OnNotify(record(CMY_MESSAGE_0, {7}));  // past the list: ignored
    EXPECT_EQ(view.messages.size(), 1u);
    using Drop = std::pair<uint32_t, DropReason>;
    // Only the index beyond the list counts as a bad record. The open that failed had a valid
    // index and is told by its message instead.
    EXPECT_EQ(view.dropped, (std::vector<Drop>{{CMY_MESSAGE_0, DropReason::BadRecord}}));
}
#endif  // ORVELO_HAS_PTY

TEST_F(HubFixture, PortListChangesAreTold) {
    hub.SetPortList(ports({"/dev/ttyS0", "/dev/ttyUSB0"}));
    EXPECT_EQ(view.portChanges, 1);
    // The hub compares contents: this is a new PortList object with equal entries, and the view
    // hears nothing.
    hub.SetPortList(ports({"/dev/ttyS0", "/dev/ttyUSB0"}));  // the same list again
    EXPECT_EQ(view.portChanges, 1);
    hub.SetPortList(ports({"/dev/ttyS0"}));
    EXPECT_EQ(view.portChanges, 2);
    // The new list replaces the old one instead of being added to it.
    ASSERT_EQ(hub.PortCount(), 1);
    EXPECT_EQ(hub.PortPath(0), "/dev/ttyS0");
    EXPECT_EQ(hub.PortName(0), "port /dev/ttyS0");
    EXPECT_EQ(hub.PortNumber(0), 1);
}

#if ORVELO_HAS_PTY
TEST_F(HubFixture, ClosingThePortAndRequestsWithoutALink) {
    PtyPair pty;
    hub.OnNotify(record(CMY_MESSAGE_1, {0}));  // nothing open: nothing happens
    EXPECT_EQ(view.panes[kStatusPaneLink], "");
    // The path "/x.lin" in UTF-16, low byte first and without a terminator; its end follows from
    // the payload's size.
    const Bytes path = {'/', 0, 'x', 0, '.', 0, 'l', 0, 'i', 0, 'n', 0};
    hub.OnNotify(record(CMY_MESSAGE_2, path));  // no link: the firmware request is dropped
    // A zero timeout only asks whether a transfer was requested. No thread runs here that could
    // take the request first.
    EXPECT_FALSE(inside.transfer().m_hTransferEvent.Wait(std::chrono::milliseconds(0)));
    using Drop = std::pair<uint32_t, DropReason>;
    EXPECT_EQ(view.dropped, (std::vector<Drop>{{CMY_MESSAGE_2, DropReason::NoLink}}));
    EXPECT_TRUE(view.transferTexts.empty());  // the window shows nothing for it
    ASSERT_EQ(hub.OpenSerialPort(pty.path()), 1);
    hub.OnNotify(record(CMY_MESSAGE_2, path));
    EXPECT_TRUE(inside.transfer().m_hTransferEvent.Wait(std::chrono::milliseconds(0)));
    EXPECT_EQ(inside.transfer().m_transferKind, kTransferFirmware);
    EXPECT_EQ(inside.transfer().m_transferPath, "/x.lin");
    // Still the one drop from before the port was open; the accepted request adds none.
    EXPECT_EQ(view.dropped.size(), 1u);
    hub.OnNotify(record(CMY_MESSAGE_1, {0}));
    EXPECT_EQ(view.panes[kStatusPaneLink], "port is close");
    EXPECT_FALSE(hub.Link().serialOpen);
}
#endif  // ORVELO_HAS_PTY

// Unlike a firmware request, a picture request is accepted here with no link open. The record's
// byte becomes the picture slot.
TEST_F(HubFixture, PictureRequestTakesJpgBinInTheCurrentDirectory) {
    hub.OnNotify(record(CMY_MESSAGE_16, {1}));
    TransferEngine& t = inside.transfer();
    EXPECT_TRUE(t.m_hTransferEvent.Wait(std::chrono::milliseconds(0)));
    EXPECT_EQ(t.m_transferKind, kTransferPicture);
    EXPECT_EQ(t.m_pictureSlot, 1);
    // The subtraction below is unsigned and would wrap for a path shorter than the 8 characters of
    // "/jpg.bin".
    ASSERT_GE(t.m_transferPath.size(), 8u);
    EXPECT_EQ(t.m_transferPath.substr(t.m_transferPath.size() - 8), "/jpg.bin");
}

#if ORVELO_HAS_PTY
TEST_F(HubFixture, FirmwarePathsAreNotCutAt255Characters) {
    PtyPair pty;
    ASSERT_EQ(hub.OpenSerialPort(pty.path()), 1);
    // 1 + 300 + 1 + 150 + 4 = 456 characters, so 912 bytes in UTF-16. Both the whole path and its
    // folder name are longer than 255.
    const std::string path = "/" + std::string(300, 'd') + "/" + std::string(150, 'f') + ".img";
    Bytes wide;
    // Each character is ASCII, so its UTF-16 unit is the character itself followed by a zero byte.
    for (char c : path) wide.insert(wide.end(), {static_cast<uint8_t>(c), 0});
    // Guards the test's own input: a path too long for one record would say nothing about how the
    // hub reads it.
    ASSERT_LE(wide.size(), NotifyRecord::kMaxPayload);
    hub.OnNotify(record(CMY_MESSAGE_2, wide));
    EXPECT_EQ(inside.transfer().m_transferPath, path);
}
#endif  // ORVELO_HAS_PTY
