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
#include "gui/qt_ui_dispatcher.h"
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
        if (m_dlg) m_dlg->ShutDown();
        m_dlg.reset();
        m_dispatcher->Shutdown();
        m_dispatcher.reset();
        m_device.reset();
        g_exitRequested = 0;
        g_isChinese = 0;
    }

    CorveloDlg& OpenWindow(GuiOptions options = {}, bool plugDevice = true) {
        if (plugDevice) m_device = sim::attach_simulated_device();
        m_dlg = std::make_unique<CorveloDlg>(options);
        m_dlg->Start(HubOptions{.enableHid = true, .watchDevices = false});
        m_dlg->show();
        return *m_dlg;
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

}  // namespace orvelo::testing
