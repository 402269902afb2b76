// A GIF playing in the picture page's preview: how closely each shown frame keeps its delay,
// and how responsive the window's event loop stays meanwhile, beside Qt's own GIF player
// (QMovie) playing the same file in the same run. A plain timing program:
//   gif_preview_timing [seconds per player (default 8)] [gif]
// Frames are told apart by their content, so a frame the preview skipped counts as dropped
// instead of stretching its neighbour's delay.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMovie>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/corvelo_dlg.h"
#include "gui/picture_page.h"
#include "gui/picture_preview.h"
#include "picture/gif/gif_renderer.h"
#include "support/test_files.h"

using namespace orvelo;

namespace {

struct Shown {
    qint64 ns;
    int index;
};

struct Stats {
    std::vector<double> errorsMs;  // interval minus the frame's delay
    int dropped = 0;
    std::vector<double> latenciesMs;  // how late a 10 ms timer fired
};

uint64_t hash_words(const uint32_t* words, size_t count) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i) h = (h ^ (words[i] & 0xFFFFFF)) * 1099511628211ull;
    return h;
}

// One pass of the GIF as the animation thread draws it: each frame's canvas hash and delay.
void render_pass(const std::vector<uint8_t>& data, std::vector<uint64_t>& hashes,
                 std::vector<int>& delaysMs) {
    auto canvas = std::make_unique<PictureCanvas>();
    auto renderer = std::make_unique<GifRenderer>();
    renderer->set_canvas(canvas.get());
    renderer->read_header(data.data(), data.size());
    uint16_t delay = 0;
    while (renderer->next_frame(0, 0, delay) == 0) {
        hashes.push_back(hash_words(canvas->pixels.data(), canvas->pixels.size()));
        delaysMs.push_back(delay * 10);
    }
}

// Finds which frame was shown, searching forward from the one after the last.
int identify(const std::vector<uint64_t>& hashes, uint64_t h, int last) {
    const int n = static_cast<int>(hashes.size());
    for (int step = 1; step <= n; ++step) {
        const int i = (last + step) % n;
        if (hashes[static_cast<size_t>(i)] == h) return i;
    }
    return -1;
}

void collect_errors(const std::vector<Shown>& shown, const std::vector<int>& delaysMs,
                    Stats& stats) {
    const int n = static_cast<int>(delaysMs.size());
    for (size_t k = 1; k < shown.size(); ++k) {
        const int prev = shown[k - 1].index, cur = shown[k].index;
        if (prev < 0 || cur < 0) continue;
        if (cur != (prev + 1) % n) {
            stats.dropped += (cur - prev - 1 + n) % n;
            continue;
        }
        const double interval = static_cast<double>(shown[k].ns - shown[k - 1].ns) / 1e6;
        stats.errorsMs.push_back(interval - delaysMs[static_cast<size_t>(prev)]);
    }
}

// Runs the event loop for `seconds`, with a 10 ms timer measuring how late it fires.
void serve(int seconds, Stats& stats) {
    QElapsedTimer clock;
    clock.start();
    qint64 expected = 10;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        stats.latenciesMs.push_back(static_cast<double>(clock.elapsed() - expected));
        expected = clock.elapsed() + 10;
    });
    probe.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(std::min<double>(static_cast<double>(v.size() - 1),
                                                  std::floor(p * static_cast<double>(v.size()))))];
}

void report(const char* name, const Stats& s) {
    std::vector<double> absErr;
    for (double e : s.errorsMs) absErr.push_back(std::fabs(e));
    double mean = 0;
    for (double e : absErr) mean += e;
    if (!absErr.empty()) mean /= static_cast<double>(absErr.size());
    const size_t within = static_cast<size_t>(
        std::count_if(absErr.begin(), absErr.end(), [](double e) { return e <= 10.0; }));
    std::printf(
        "%-8s frames timed %4zu  within 10 ms %4zu (%.1f%%)  |error| mean %.2f ms  p99 %.2f ms  "
        "max %.2f ms  dropped %d  | event loop lateness p99 %.1f ms  max %.1f ms\n",
        name, absErr.size(), within,
        absErr.empty() ? 0.0
                       : 100.0 * static_cast<double>(within) / static_cast<double>(absErr.size()),
        mean, percentile(absErr, 0.99),
        absErr.empty() ? 0.0 : *std::max_element(absErr.begin(), absErr.end()), s.dropped,
        percentile(s.latenciesMs, 0.99),
        s.latenciesMs.empty() ? 0.0
                              : *std::max_element(s.latenciesMs.begin(), s.latenciesMs.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const std::string gif =
        argc > 2
            ? argv[2]
            : orvelo::test::testdata_path("gif/valid/wuffs_gifplayer_muybridge_380_frames.gif");
    const std::vector<uint8_t> data = orvelo::test::read_file_bytes(gif);
    std::vector<uint64_t> hashes;
    std::vector<int> delays;
    render_pass(data, hashes, delays);
    if (hashes.empty()) {
        std::fprintf(stderr, "no frame in %s\n", gif.c_str());
        return 1;
    }
    std::printf("%s: %zu frames, delays %d to %d ms; %d s per player\n", gif.c_str(), hashes.size(),
                *std::min_element(delays.begin(), delays.end()),
                *std::max_element(delays.begin(), delays.end()), seconds);

    // orvelo's preview: the animation thread hands frames over, the GUI thread paints them.
    QTemporaryDir scratch;  // "jpg.bin" goes here
    QDir::setCurrent(scratch.path());
    Stats ours;
    {
        // The window that owns the page and its model, not started: no device, no link.
        CorveloDlg window{GuiOptions{}};
        window.show();
        m_dlg1& page = *window.picturePage();
        std::vector<Shown> shown;
        QElapsedTimer clock;
        clock.start();
        int last = -1;
        QObject::connect(page.Preview(), &gui::PicturePreview::frameShown, [&] {
            const auto& px = page.Preview()->Frame().pixels;
            last = identify(hashes, hash_words(px.data(), px.size()), last);
            shown.push_back({clock.nsecsElapsed(), last});
        });
        page.OpenPicture(QString::fromStdString(gif));
        serve(seconds, ours);
        window.model().StopAnimation();
        // The first frame shown is the white canvas of the page's start.
        collect_errors(shown, delays, ours);
    }
    report("orvelo", ours);

    // The peer: QMovie decoding and timing the same file on the GUI thread.
    Stats peer;
    {
        QMovie movie(QString::fromStdString(gif));
        std::vector<Shown> shown;
        std::vector<int> movieDelays;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&movie, &QMovie::frameChanged, [&](int frame) {
            shown.push_back({clock.nsecsElapsed(), frame});
            if (static_cast<size_t>(frame) >= movieDelays.size())
                movieDelays.resize(static_cast<size_t>(frame) + 1);
            movieDelays[static_cast<size_t>(frame)] = movie.nextFrameDelay();
        });
        movie.start();
        serve(seconds, peer);
        movie.stop();
        if (!movieDelays.empty()) collect_errors(shown, movieDelays, peer);
    }
    report("QMovie", peer);
    return 0;
}
