// A started main window over the simulated device on the virtual HID bus, with the GUI thread
// as the notification road's UI thread.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "app/texts/status_texts.h"
#include "gui/corvelo_dlg.h"
#include "gui/picture_page.h"
#include "gui/qt_ui_dispatcher.h"
#include "gui_test_support.h"
#include "platform/hid/hid_backend.h"
#include "platform/process_flags.h"
#include "sim/simulated_device.h"

namespace orvelo::testing {

// Runs `check` on the first modal window that opens within the time, then closes it: for a
// dialog that a call under test runs with exec().
inline void on_next_modal(std::function<void(QWidget*)> check, int timeoutMs = 5000) {
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, check, started, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr && started->elapsed() < timeoutMs) return;
        timer->stop();
        timer->deleteLater();
        if (modal == nullptr) {
            ADD_FAILURE() << "no modal window opened";
            return;
        }
        check(modal);
        modal->close();
    });
    timer->start();
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_exitRequested = 0;
        use_virtual_hid_backend();
        m_dispatcher = std::make_unique<QtUiDispatcher>();
    }

    void TearDown() override {
        CloseWindow();
        m_dispatcher->Shutdown();
        m_dispatcher.reset();
        m_device.reset();
        g_exitRequested = 0;
        g_isChinese = 0;
    }

    // Closes a window this test opened before, so a table of cases can open one per case.
    CorveloDlg& OpenWindow(GuiOptions options = {}, bool plugDevice = true) {
        CloseWindow();
        if (plugDevice) m_device = sim::attach_simulated_device();
        m_dlg = std::make_unique<CorveloDlg>(options);
        m_dlg->Start(HubOptions{.enableHid = true, .watchDevices = false});
        m_dlg->show();
        return *m_dlg;
    }

    void CloseWindow() {
        if (m_dlg) m_dlg->ShutDown();
        m_dlg.reset();
    }

    bool WaitForPane(int pane, const std::string& text, int timeoutMs = 5000) {
        const QString want = QString::fromStdString(text);
        return QTest::qWaitFor([&] { return m_dlg->PaneText(pane) == want; }, timeoutMs);
    }

    bool WaitConnected() { return WaitForPane(0, text(Text::DeviceConnected)); }

    std::unique_ptr<QtUiDispatcher> m_dispatcher;
    std::unique_ptr<sim::SimulatedDevice> m_device;
    std::unique_ptr<CorveloDlg> m_dlg;
};

// The window built but not started (no hub threads, no device) in a working folder of its own,
// with the picture page's file dialog answered by the test: for what the page draws.
class PageWindowTest : public ::testing::Test {
protected:
    void SetUp() override { Build(false); }
    void TearDown() override {
        m_dlg.reset();
        g_exitRequested = 0;
        g_isChinese = 0;
    }
    // A new window in the language asked for.
    CorveloDlg& Build(bool chinese) {
        m_dlg.reset();
        g_exitRequested = 0;
        GuiOptions options;
        options.chinese = chinese;
        m_dlg = std::make_unique<CorveloDlg>(options);
        m_dlg->picturePage()->SetFileChooser(&m_chooser);
        return *m_dlg;
    }
    m_dlg1& Page() { return *m_dlg->picturePage(); }
    PicturePageModel& Model() { return m_dlg->model(); }
    void OpenThroughDialog(const QString& path) {
        m_chooser.answers.push_back(path);
        test::button_with_text(&Page(), Page().OpenButton()->text())->click();
    }

    test::WorkingFolder m_folder;
    test::ScriptedChooser m_chooser;
    std::unique_ptr<CorveloDlg> m_dlg;
};

}  // namespace orvelo::testing
