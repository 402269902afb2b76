// Pane 0 and the messages for the links the window opens at start: a serial port given with
// --serial, and a device that is plugged in but may not be opened.
#include <QLabel>
#include <QMessageBox>

#include "app/utf16.h"
#include "gui/gui_texts.h"
#include "gui_fixture.h"
#include "link/hid_link.h"
#include "sim/simulated_device.h"

namespace orvelo::testing {
namespace {

TEST_F(MainWindowTest, SerialOptionOpensThePortAtStart) {
    std::string error;
    auto device = sim::open_simulated_serial_device(&error);
    ASSERT_NE(device, nullptr) << error;
    GuiOptions options;
    options.serialDevice = device->SlavePath();
    OpenWindow(options, false);
    EXPECT_TRUE(WaitForPane(0, text(Text::PortOpen)));
    EXPECT_TRUE(m_dlg->hub().Link().serialOpen);
}

TEST_F(MainWindowTest, SerialPortThatCannotBeOpenedSaysSoInPaneAndMessageBox) {
    GuiOptions options;
    options.serialDevice = "/dev/orvelo-no-such-port";
    QString boxText;
    on_next_modal([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) boxText = box->text();
    });
    OpenWindow(options, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxText.isEmpty(); }, 5000));
    EXPECT_EQ(boxText, "port error");
    EXPECT_EQ(m_dlg->PaneText(0), "port error");
}

// A system whose one device of ours refuses to open, as hidraw does without the udev rule.
class RefusingBackend : public HidBackend {
public:
    RefusingBackend(bool permissionDenied, std::string message)
        : m_permissionDenied(permissionDenied), m_message(std::move(message)) {}
    size_t CountInterfaces() override { return 1; }
    std::vector<HidInterfaceInfo> ListInterfaces() override {
        HidInterfaceInfo info;
        info.path = "/dev/hidraw7";
        info.vendorId = kDeviceVendorId;
        info.productId = kDeviceProductId;
        info.inputReportLength = info.outputReportLength = 65;
        return {info};
    }
    HidOpenResult Open(const std::string& path, HidAccess) override {
        std::lock_guard lock(m_mutex);
        m_failed = path;
        return HidOpenResult{nullptr, m_permissionDenied, m_message};
    }
    std::vector<HidOpenFailure> OpenFailures() override {
        std::lock_guard lock(m_mutex);
        if (m_failed.empty()) return {};
        return {HidOpenFailure{m_failed, m_permissionDenied, m_message}};
    }

private:
    const bool m_permissionDenied;
    const std::string m_message;
    std::mutex m_mutex;
    std::string m_failed;
};

// The backend outlives the window: the HID link's threads use it until the window has stopped.
class RefusedDeviceTest : public MainWindowTest {
protected:
    void UseRefusingBackend(bool permissionDenied, const std::string& message) {
        m_backend = std::make_unique<RefusingBackend>(permissionDenied, message);
        set_hid_backend(m_backend.get());
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        use_virtual_hid_backend();
    }
    std::unique_ptr<RefusingBackend> m_backend;
};

TEST_F(RefusedDeviceTest, DeviceWithoutPermissionIsNamedInPaneZeroAndTheFixOfferedOnce) {
    UseRefusingBackend(true, "Permission denied");
    OpenWindow({}, false);
    EXPECT_TRUE(WaitForPane(0, gui_text(GuiText::DeviceNoPermission)));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (box = m_dlg->findChild<QMessageBox*>("udevFixBox")) != nullptr; }, 5000));
    EXPECT_TRUE(box->text().contains("/dev/hidraw7"));
    EXPECT_TRUE(box->text().contains("70-orvelo.rules"));
    box->close();
    // Another look at the device (here: the link told again, text first and the event after,
    // as the hub does) names it again, but the message is not repeated.
    m_dlg->SetPaneText(0, text(Text::DeviceDisconnected));
    m_dlg->OnLinkChanged(LinkState{});
    EXPECT_TRUE(WaitForPane(0, gui_text(GuiText::DeviceNoPermission)));
    QTest::qWait(50);
    EXPECT_EQ(m_dlg->findChild<QMessageBox*>("udevFixBox"), nullptr);
}

TEST_F(RefusedDeviceTest, OtherOpenFailuresAreNamedWithoutTheUdevFix) {
    UseRefusingBackend(false, "Device or resource busy");
    OpenWindow({}, false);
    EXPECT_TRUE(WaitForPane(0, gui_text(GuiText::DeviceNoPermission)));
    QTest::qWait(50);
    EXPECT_EQ(m_dlg->findChild<QMessageBox*>("udevFixBox"), nullptr);
}

TEST_F(MainWindowTest, RequestsThatCannotLeaveSayWhyInPaneTwo) {
    OpenWindow({}, false);
    const std::vector<uint8_t> path = utf8_to_utf16le("/tmp/update.img");
    notify_main_window(m_dlg->hub().MainWindow(), CMY_MESSAGE_2, path.data(),
                       static_cast<uint16_t>(path.size()));
    EXPECT_EQ(m_dlg->PaneText(2).toStdString(), gui_text(GuiText::FirmwareNoLink));
    m_dlg->SetPaneText(2, "");
    notify_main_window(m_dlg->hub().MainWindow(), CMY_MESSAGE_102, nullptr, 0);
    EXPECT_EQ(m_dlg->PaneText(2).toStdString(), gui_text(GuiText::CommandNoLink));
}

TEST_F(MainWindowTest, OneShotCommandThatLeftSetsNoText) {
    OpenWindow();
    ASSERT_TRUE(WaitConnected());
    notify_main_window(m_dlg->hub().MainWindow(), CMY_MESSAGE_103, nullptr, 0);
    EXPECT_TRUE(m_dlg->PaneText(2).isEmpty());
}

}  // namespace
}  // namespace orvelo::testing
