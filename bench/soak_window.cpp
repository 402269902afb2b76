// The window's soak: orvelo's window against the simulated device, as --simulate-device runs
// it, with a GIF playing in the preview for a long time (30 minutes unless told). Threads, open
// descriptors and resident memory are sampled once the animation has gone round a few times
// and then every minute; at the end they must be where they were at the first sample.
//
//   QT_QPA_PLATFORM=offscreen soak_window [--minutes M] [--gif FILE]
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "gui/corvelo_dlg.h"
#include "gui/qt_ui_dispatcher.h"
#include "platform/hid/hid_backend.h"
#include "sim/simulated_device.h"
#include "soak_process.h"

using namespace orvelo;

int main(int argc, char** argv) {
    double minutes = 30;
    std::string gif =
        std::string(ORVELO_TESTDATA) + "/gif/valid/wuffs_gifplayer_muybridge_380_frames.gif";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--minutes") {
            minutes = std::strtod(argv[i + 1], nullptr);
        } else if (a == "--gif") {
            gif = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: soak_window [--minutes M] [--gif FILE]\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QtUiDispatcher dispatcher;
    use_virtual_hid_backend();
    auto device = sim::attach_simulated_device(sim::SimOptions{.usbTiming = true});
    bool flat = false;
    {
        GuiOptions options;
        options.simulateDevice = true;
        CorveloDlg dlg(options);
        dlg.Start(HubOptions{.enableHid = true, .watchDevices = false});
        dlg.show();
        if (!dlg.model().OpenPicture(gif)) {
            std::fprintf(stderr, "soak_window: %s was not taken\n", gif.c_str());
            return 1;
        }
        const auto started = std::chrono::steady_clock::now();
        soak::ProcessSample first;
        bool sampled = false;
        QTimer every;
        const auto sample = [&] {
            const soak::ProcessSample now = soak::sample_process();
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::printf("%6.0f s: threads %zu, descriptors %zu, resident %zu KiB\n", elapsed,
                        now.threads, now.descriptors, now.residentKiB);
            std::fflush(stdout);
            if (!sampled) {
                first = now;
                sampled = true;
            }
            if (elapsed >= minutes * 60) {
                flat = soak::flat(first, now);
                QCoreApplication::exit(0);
            }
        };
        QObject::connect(&every, &QTimer::timeout, sample);
        // The first sample once the animation has played for a while, then every minute (for
        // a short soak, four samples in all).
        const auto total = std::chrono::milliseconds(static_cast<long long>(minutes * 60000));
        const auto warm = std::min<std::chrono::milliseconds>(std::chrono::seconds(30), total / 4);
        const auto period = std::min<std::chrono::milliseconds>(std::chrono::minutes(1), total / 4);
        QTimer::singleShot(warm, [&] {
            sample();
            every.start(period);
        });
        QApplication::exec();
        dlg.ShutDown();
    }
    dispatcher.Shutdown();
    std::printf("soak_window: %s\n", flat ? "memory, threads and descriptors flat" : "FAILED");
    return flat ? 0 : 1;
}
