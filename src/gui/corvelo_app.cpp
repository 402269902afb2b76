#include "gui/corvelo_app.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "gui/corvelo_dlg.h"
#include "gui/qt_translations.h"
#include "gui/qt_ui_dispatcher.h"
#include "gui/termination_watch.h"
#include "platform/hid/hid_backend.h"
#include "sim/simulated_device.h"

namespace orvelo {

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// For the start-up benchmark: prints the steady clock once the window has been painted, then
// closes it the ordinary way.
class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(CorveloDlg& dlg) : QObject(&dlg), m_dlg(dlg) {
        dlg.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_dlg && event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // After the whole window (children included) has been painted and flushed.
            QTimer::singleShot(0, &m_dlg, [this] {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch());
                std::printf("first-paint %lld\n", static_cast<long long>(ns.count()));
                std::fflush(stdout);
                m_dlg.close();
            });
        }
        return false;
    }

private:
    CorveloDlg& m_dlg;
    bool m_seen = false;
};

}  // namespace

bool display_available(const GuiOptions& options) {
    if (env_set("QT_QPA_PLATFORM") || env_set("DISPLAY") || env_set("WAYLAND_DISPLAY")) return true;
    for (const std::string& a : options.qtArgs)
        if (a == "-platform") return true;
    return false;
}

CorveloApp::CorveloApp(GuiOptions options) : m_options(std::move(options)) {}

int CorveloApp::InitInstance() {
    QApplication::setApplicationName(QStringLiteral("orvelo"));
    QApplication::setApplicationVersion(QStringLiteral(ORVELO_VERSION));
    // The installed menu entry's name: desktops find the window's icon and entry by it.
    QApplication::setDesktopFileName(QStringLiteral(ORVELO_APP_ID));
    // The window decides when the program ends: only after its shutdown steps.
    QApplication::setQuitOnLastWindowClosed(false);
    install_qt_translations(m_options.chinese);

    QtUiDispatcher dispatcher;
    std::unique_ptr<sim::SimulatedDevice> simulator;
    if (m_options.simulateDevice) {
        use_virtual_hid_backend();
        // At the pace of the real device's USB link, so that a download shows its progress
        // as it would with the hardware.
        simulator = sim::attach_simulated_device(sim::SimOptions{.usbTiming = true});
    }
    int status = 0;
    {
        CorveloDlg dlg(m_options);
        TerminationWatch termination;
        QObject::connect(&termination, &TerminationWatch::terminationRequested, &dlg,
                         &CorveloDlg::RequestClose);
        // exit() rather than quit(): it ends a modal dialog's loop too, without asking the
        // windows to close a second time.
        QObject::connect(&dlg, &CorveloDlg::shutDownFinished, &dlg,
                         [] { QCoreApplication::exit(0); });
        if (m_options.quitOnFirstPaint) new FirstPaintProbe(dlg);
        if (simulator) dlg.WatchDeviceScreen(*simulator);
        dlg.StartAfterFirstPaint(
            HubOptions{.enableHid = true, .watchDevices = !m_options.simulateDevice});
        dlg.show();
        status = QApplication::exec();
        dlg.ShutDown();
    }
    // Nothing is left to send records; release anything that still tries.
    dispatcher.Shutdown();
    return status;
}

}  // namespace orvelo
