// Every control of the pages and the firmware dialog, pressed over the real hub, its worker and
// HID link, down to the frames the simulated device receives on the virtual HID bus.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "app/corvelo_hub.h"
#include "app/picture_page_model.h"
#include "gui/picture_page.h"
#include "gui/port_firmware_dialog.h"
#include "gui/test_page.h"
#include "gui_test_support.h"
#include "platform/hid/hid_backend.h"
#include "platform/ui_loop.h"
#include "sim/simulated_device.h"
#include "support/recording_page_view.h"
#include "support/recording_view.h"

using namespace orvelo;
using namespace std::chrono_literals;
using test::button_with_text;
using Bytes = std::vector<uint8_t>;

namespace {

// Runs the hub against a recording view instead of a page model, for windows that talk to the
// hub's main window directly. The test thread serves as the UI thread, so the hub's reports arrive
// only while the loop is being run.
struct DeviceBehindTheWindow : ::testing::Test {
    test::WorkingFolder folder;
    UiLoop loop;
    test::RecordingView view;
    std::unique_ptr<sim::SimulatedDevice> device;
    std::unique_ptr<CorveloHub> hub;

    void SetUp() override {
        // The backend is switched first and the device attached next, so that the simulated device
        // is already on the virtual bus when the hub starts; watching for devices is turned off.
        use_virtual_hid_backend();
        device = sim::attach_simulated_device();
        hub = std::make_unique<CorveloHub>(view);
        hub->Start(HubOptions{.enableHid = true, .watchDevices = false});
        // A fatal failure here skips the test body, but TearDown still runs and puts the system
        // backend back.
        ASSERT_TRUE(loop.RunUntil([&] { return hub->Link().hidConnected; }, 5s))
            << "the simulated device was not taken";
    }
    void TearDown() override {
        // Taken down in the reverse of SetUp: the hub stops and goes while its device still
        // exists, and the system backend returns last, so that later tests in the process do not
        // inherit the virtual one.
        hub->Stop();
        hub.reset();
        device.reset();
        use_system_hid_backend();
    }

    // Serves the UI thread until the device has received `count` frames; gives them.
    std::vector<sim::HostFrame> FramesAfter(size_t count) {
        // The outcome of the wait is dropped on purpose of the return value: after ten seconds the
        // frames so far are returned, fewer than asked for, so callers must check the size before
        // indexing.
        loop.RunUntil([&] { return device->ReceivedFrames().size() >= count; }, 10s);
        return device->ReceivedFrames();
    }
    // Serves the UI thread until `count` downloads have ended; true when all went well.
    bool DownloadsEnd(size_t count) {
        if (!loop.RunUntil([&] { return view.ends.size() >= count; }, 60s)) return false;
        // Looks at every end recorded so far, not just the newest, so one failed download makes
        // the answer false. A timeout gives false as well.
        for (const TransferEnd& end : view.ends)
            if (!end.ok()) return false;
        return true;
    }
};

struct Frame {
    uint8_t command;
    Bytes payload;
};

void expect_frame(const sim::HostFrame& got, const Frame& want, const std::string& what) {
    EXPECT_EQ(got.command, want.command) << what;
    EXPECT_EQ(got.payload, want.payload) << what;
}

}  // namespace

// The picture page over its model over a hub of its own, its questions answered Yes.
struct PageBehindTheWindow : ::testing::Test {
    test::WorkingFolder folder;
    UiLoop loop;
    test::RecordingPageView view;
    // The order of the members matters: the model refers to the view and the page to the model, so
    // each is built after, and destroyed before, what it uses.
    PicturePageModel model{view};
    m_dlg1 page{model};
    std::unique_ptr<sim::SimulatedDevice> device;
    std::unique_ptr<CorveloHub> hub;

    void SetUp() override {
        use_virtual_hid_backend();
        device = sim::attach_simulated_device();
        // The two are joined in both directions: the hub reports to the model as its view, and the
        // model sends its records to the hub's main window.
        hub = std::make_unique<CorveloHub>(model);
        model.m_hMainWnd = hub->MainWindow();
        view.answers = {true, true, true};
        hub->Start(HubOptions{.enableHid = true, .watchDevices = false});
        ASSERT_TRUE(loop.RunUntil([&] { return model.Link().hidConnected; }, 5s))
            << "the simulated device was not taken";
    }
    void TearDown() override {
        // The hub must go here, while the model it reports to is alive; the fixture's members are
        // destroyed only after TearDown.
        hub->Stop();
        hub.reset();
        device.reset();
        use_system_hid_backend();
    }
    std::vector<sim::HostFrame> FramesAfter(size_t count) {
        loop.RunUntil([&] { return device->ReceivedFrames().size() >= count; }, 10s);
        return device->ReceivedFrames();
    }
    bool DownloadEnds() {
        // True means only that the model is no longer busy, whether the download went well or not,
        // and it is true at once if none was started. The tests therefore also compare what the
        // device holds.
        return loop.RunUntil([&] { return !model.Busy(); }, 60s);
    }
};

TEST_F(PageBehindTheWindow, PicturePageCommandsReachTheDevice) {
    button_with_text(&page, "picture or time")->click();
    // The same button alternates: the first press sends 1 and the second sends 0, as the first two
    // frames below show.
    button_with_text(&page, "picture or time")->click();
    button_with_text(&page, "reset")->click();
    button_with_text(&page, "sync time")->click();
    // Five presses, four expected frames: this button contributes none.
    button_with_text(&page, "Button6")->click();
    const auto frames = FramesAfter(4);
    ASSERT_EQ(frames.size(), 4u);
    expect_frame(frames[0], {0x1C, {0x01}}, "picture or time");
    expect_frame(frames[1], {0x1C, {0x00}}, "picture or time, again");
    expect_frame(frames[2], {0xA0, {0xFC}}, "reset");
    EXPECT_EQ(frames[3].command, 0x1E);  // the clock: year - 2023, month, day, h, m, s
    // The time of the press is not known beforehand, so the frame is checked by its length, and
    // its effect by the clock the device then holds.
    EXPECT_EQ(frames[3].payload.size(), 6u);
    ASSERT_TRUE(device->State().clock.has_value());
    EXPECT_GE(device->State().clock->year, 2024);
}

TEST_F(PageBehindTheWindow, SendFileDownloadsJpgBinAsTheChosenPicture) {
    page.OpenPicture(test::testdata("jpeg/baseline/peacock_420_100x75.jpg"));
    // Read after opening, since opening the picture is what writes this file; its bytes are what
    // the device must end up with.
    const Bytes bin = test::read_bytes(folder.file("jpg.bin"));
    ASSERT_FALSE(bin.empty());
    button_with_text(&page, "send file")->click();  // the default: the play-loop picture
    // Checked before the loop runs again: the wait below would pass at once if the press had not
    // started a download.
    EXPECT_TRUE(model.Busy());
    ASSERT_TRUE(DownloadEnds());
    // The device files a picture under the selection plus one: index 1 is stored as 2, and index
    // 0, chosen below, as 1.
    EXPECT_EQ(device->State().pictures.at(2), bin);
    EXPECT_EQ(view.panes[kStatusPaneTransfer], "dwonload picture ok");

    page.findChild<QComboBox*>()->setCurrentIndex(0);
    button_with_text(&page, "send file")->click();
    ASSERT_TRUE(DownloadEnds());
    EXPECT_EQ(device->State().pictures.at(1), bin);
}

// The test page over the same model: its format asks as "reset" does (answered Yes here).
TEST_F(PageBehindTheWindow, TestPageButtonsReachTheDevice) {
    m_dlg2 icons{model};
    // One row for each button, in page order. A 0x1D value goes low byte first, so {0x00, 0x10} is
    // 0x1000. The 0x1F frames carry a single byte, although the page's record for them holds two.
    // The empty payload at 0x1E is never compared, as the clock's bytes vary.
    const Frame expected[15] = {
        {0x1D, {0x00, 0x00}}, {0x1D, {0x01, 0x00}}, {0x1D, {0x02, 0x00}}, {0x1D, {0x04, 0x00}},
        {0x1D, {0x00, 0x01}}, {0x1D, {0x00, 0x02}}, {0x1D, {0x00, 0x04}}, {0x1D, {0x00, 0x08}},
        {0x1D, {0x00, 0x00}}, {0x1D, {0x00, 0x10}}, {0x1F, {0x1F}},       {0x1F, {0x50}},
        {0xA0, {0xFC}},       {0x1E, {}},           {0x1C, {0x01}},
    };
    // All the presses are made before the loop is served, so the frames must also come out in the
    // order of the presses.
    for (int i = 0; i < 15; ++i) icons.Button(i)->click();
    icons.Button(14)->click();  // "24 12" twice: the device ends where it started
    const auto frames = FramesAfter(16);
    ASSERT_EQ(frames.size(), 16u);
    for (size_t i = 0; i < 15; ++i) {
        const std::string what = icons.Button(static_cast<int>(i))->text().toStdString();
        if (expected[i].command == 0x1E) {
            EXPECT_EQ(frames[i].command, 0x1E) << what;
            EXPECT_EQ(frames[i].payload.size(), 6u) << what;
        } else {
            expect_frame(frames[i], expected[i], what);
        }
    }
    expect_frame(frames[15], {0x1C, {0x00}}, "24 12, again");
    // The final state follows from the last frame of each kind: display mode 1 then 0 leaves 0,
    // and battery 0x1F then 0x50 leaves 0x50.
    EXPECT_EQ(device->State().displayMode, std::optional<uint8_t>(0));
    EXPECT_EQ(device->State().battery, std::optional<uint8_t>(0x50));
    EXPECT_EQ(device->State().formatCount, 1u);
}

TEST_F(DeviceBehindTheWindow, FirmwareDialogDownloadsTheChosenFile) {
    Bytes firmware(3000);
    // The values run 5, 18, 31 and so on, wrapping at 256. As 13 is odd, no value repeats within
    // 256 bytes, so a byte lost or out of place shows in the comparison.
    for (size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<uint8_t>(i * 13 + 5);
    const QString path = folder.file("update.LIN");
    test::write_bytes(path, firmware);
    test::ScriptedChooser chooser;
    chooser.answers = {path};
    CommPort_dlg dialog;
    dialog.SetFileChooser(&chooser);
    // Gives the dialog the window its request goes to; without a page model, the test has to set
    // it itself.
    dialog.m_hMainWnd = hub->MainWindow();
    dialog.show();
    button_with_text(&dialog, "send")->click();  // nothing chosen yet: nothing sent
    button_with_text(&dialog, "open file")->click();
    button_with_text(&dialog, "send")->click();
    ASSERT_TRUE(DownloadsEnd(1));
    ASSERT_TRUE(device->State().firmware.has_value());
    EXPECT_EQ(device->State().firmware->bytes, firmware);
    EXPECT_EQ(device->State().firmware->loadAddress, 0x1000u);
    EXPECT_EQ(view.panes[kStatusPaneTransfer], "update ok ,CPU is reset");
    dialog.hide();
}
