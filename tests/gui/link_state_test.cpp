// Pane 0 and the messages for the links the window opens at start: a serial port given with
// --serial, and a device that is plugged in but may not be opened.
#include <QLabel>
#include <QMessageBox>

#include "app/record_codes.h"
#include "app/texts/page_texts.h"
#include "app/utf16.h"
#include "gui_fixture.h"
#include "gui_test_support.h"
#include "sim/simulated_device.h"
#include "support/refusing_hid_backend.h"
#include "transfer/device_commands.h"

namespace orvelo::testing {
namespace {

TEST_F(MainWindowTest, SerialOptionOpensThePortAtStart) {
    std::string error;
    auto device = sim::open_simulated_serial_device(&error);
    ASSERT_NE(device, nullptr) << error;
    GuiOptions options;
    options.serialPort = device->SlavePath();
    OpenWindow(options, false);
    EXPECT_TRUE(WaitForPane(0, text(Text::PortOpen)));
    EXPECT_TRUE(m_dlg->hub().Link().serialOpen);
}

TEST_F(MainWindowTest, SerialPortThatCannotBeOpenedSaysSoInPaneAndMessageBox) {
    GuiOptions options;
    options.serialPort = "/dev/orvelo-no-such-port";
    QString boxText;
    QString boxTitle;
    on_next_modal([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            boxText = box->text();
            boxTitle = box->windowTitle();
        }
    });
    OpenWindow(options, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxText.isEmpty(); }, 5000));
    // The box gives the reason the hub has, which pane 0 has no room for.
    EXPECT_EQ(boxText.toStdString(), "port error: " + m_dlg->hub().SerialErrorText());
    EXPECT_FALSE(m_dlg->hub().SerialErrorText().empty());
    EXPECT_EQ(boxTitle, "orvelo");
    EXPECT_EQ(m_dlg->PaneText(0), "port error");
}

// The backend outlives the window: the HID link's threads use it until the window has stopped.
class RefusedDeviceTest : public MainWindowTest {
protected:
    void UseRefusingBackend(bool permissionDenied, const std::string& message) {
        m_backend = std::make_unique<test::RefusingHidBackend>(permissionDenied, message);
        set_hid_backend(m_backend.get());
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        use_virtual_hid_backend();
    }
    std::unique_ptr<test::RefusingHidBackend> m_backend;
};

TEST_F(RefusedDeviceTest, DeviceWithoutPermissionIsNamedInPaneZeroAndTheFixOfferedOnce) {
    UseRefusingBackend(true, "Permission denied");
    OpenWindow({}, false);
    EXPECT_TRUE(WaitForPane(0, page_text(PageText::DeviceNoPermission)));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (box = m_dlg->findChild<QMessageBox*>("udevFixBox")) != nullptr; }, 5000));
    EXPECT_TRUE(box->text().contains("/dev/hidraw7"));
    EXPECT_TRUE(box->text().contains("70-orvelo.rules"));
    box->close();
    // Another look at the device (here: the link told again, text first and the event after,
    // as the hub does) names it again, but the message is not repeated.
    m_dlg->model().SetPaneText(0, text(Text::DeviceDisconnected));
    m_dlg->model().OnLinkChanged(LinkState{});
    EXPECT_TRUE(WaitForPane(0, page_text(PageText::DeviceNoPermission)));
    QTest::qWait(50);
    EXPECT_EQ(m_dlg->findChild<QMessageBox*>("udevFixBox"), nullptr);
}

TEST_F(RefusedDeviceTest, OtherOpenFailuresAreNamedWithoutTheUdevFix) {
    UseRefusingBackend(false, "Device or resource busy");
    OpenWindow({}, false);
    EXPECT_TRUE(WaitForPane(0, page_text(PageText::DeviceNoPermission)));
    QTest::qWait(50);
    EXPECT_EQ(m_dlg->findChild<QMessageBox*>("udevFixBox"), nullptr);
}

TEST_F(MainWindowTest, RequestsThatCannotLeaveSayWhyInPaneTwo) {
    OpenWindow({}, false);
    const std::vector<uint8_t> path = utf8_to_utf16le("/tmp/update.img");
    notify_main_window(m_dlg->hub().MainWindow(), CMY_MESSAGE_2, path.data(),
                       static_cast<uint16_t>(path.size()));
    EXPECT_EQ(m_dlg->PaneText(2).toStdString(), "not sent: no device");
    m_dlg->model().SetPaneText(2, "");
    test::button_with_text(m_dlg->picturePage(), "sync time")->click();
    EXPECT_EQ(m_dlg->PaneText(2).toStdString(), "not sent: no device");
}

// A press is never silent: a command that left says so, and clears the "not sent" of before.
TEST_F(MainWindowTest, OneShotCommandThatLeftSaysSo) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    m_dlg->model().OnCommandSent(CMD_SET_TIME, false);
    test::button_with_text(m_dlg->picturePage(), "sync time")->click();
    EXPECT_EQ(m_dlg->PaneText(2).toStdString(), "sent: sync time");
    EXPECT_EQ(m_dlg->Pane(2)->toolTip().toStdString(), "sent: sync time");
}

}  // namespace
}  // namespace orvelo::testing
