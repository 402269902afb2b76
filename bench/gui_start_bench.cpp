// Start-up of the window: from launching `orvelo --simulate-device` to its first painted main
// window, median of 10 runs, beside the peer: a bare Qt program that shows an empty main window
// (the floor that Qt itself sets on this machine). Each child prints the steady clock when its
// window has been painted; the clock is the system's monotonic one, shared by both processes.
//
//   gui_start_bench [runs]     (offscreen platform unless DISPLAY or WAYLAND_DISPLAY is set)
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_process.h"

namespace {

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The peer: as little as a Qt window can be.
int run_peer(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("peer");
    window.setCentralWidget(new QLabel("peer"));
    window.resize(560, 400);
    struct Probe : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && !seen) {
                seen = true;
                QTimer::singleShot(0, [] {
                    std::printf("first-paint %lld\n", now_ns());
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
            return false;
        }
    } probe;
    window.installEventFilter(&probe);
    window.show();
    return QApplication::exec();
}

// Milliseconds from launch to the child's first paint; negative when it printed none.
double measure(const std::vector<std::string>& argv) {
    const long long start = now_ns();
    const orvelo::test::ProcessResult r = orvelo::test::run_process(argv);
    const size_t at = r.out.find("first-paint ");
    if (r.status != 0 || at == std::string::npos) {
        std::fprintf(stderr, "%s failed (%d): %s\n", argv[0].c_str(), r.status, r.err.c_str());
        return -1;
    }
    return static_cast<double>(std::atoll(r.out.c_str() + at + 12) - start) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--peer") return run_peer(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string self = "/proc/self/exe";
    char selfPath[4096] = {};
    const ssize_t n = readlink(self.c_str(), selfPath, sizeof selfPath - 1);
    if (n <= 0) return 1;
    std::vector<double> orvelo, peer;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so that a slow moment of the machine hits both alike.
        const double a = measure({ORVELO_GUI, "--simulate-device", "--quit-on-first-paint"});
        const double b = measure({selfPath, "--peer"});
        if (a < 0 || b < 0) return 1;
        orvelo.push_back(a);
        peer.push_back(b);
    }
    const double mo = median(orvelo), mp = median(peer);
    std::printf("platform %s, %d runs\n",
                std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "default", runs);
    std::printf(
        "orvelo --simulate-device  start to first paint: median %.1f ms (min %.1f, max %.1f)\n", mo,
        *std::min_element(orvelo.begin(), orvelo.end()),
        *std::max_element(orvelo.begin(), orvelo.end()));
    std::printf(
        "bare Qt main window (peer) start to first paint: median %.1f ms (min %.1f, max %.1f)\n",
        mp, *std::min_element(peer.begin(), peer.end()),
        *std::max_element(peer.begin(), peer.end()));
    std::printf("ratio orvelo / peer: %.2f; target: at most 300 ms\n", mo / mp);
    return 0;
}
