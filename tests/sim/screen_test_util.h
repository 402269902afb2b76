// What the tests of the simulated device's screen share: pictures to send, the clock faces to
// expect, and a listener that records what the screen showed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "picture/jpeg/jpeg_encoder.h"
#include "sim/clock_face.h"
#include "sim/device_clock.h"
#include "sim_test_util.h"

namespace orvelo::sim::test {

// Four flat quarters, so a JPEG of them comes back within a few levels everywhere but at the
// seams.
inline PictureCanvas quarters() {
    PictureCanvas canvas;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            canvas.at(x, y) = x < kCanvasWidth / 2 ? (y < kCanvasHeight / 2 ? 0xFF0000 : 0x00FF00)
                                                   : (y < kCanvasHeight / 2 ? 0x0000FF : 0x202020);
    return canvas;
}

inline Bytes jpeg_of(const PictureCanvas& canvas) {
    std::FILE* f = std::tmpfile();
    std::string error;
    EXPECT_TRUE(encode_canvas_jpeg_stream(f, canvas, error)) << error;
    Bytes bytes(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

inline int channel_distance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// Away from the quarters' seams, where a JPEG blurs.
inline void expect_shows(const PictureCanvas& screen, const PictureCanvas& sent) {
    for (int y : {8, 40, 90, 120})
        for (int x : {8, 60, 100, 150})
            EXPECT_LE(channel_distance(screen.at(x, y), sent.at(x, y)), 8) << x << "," << y;
}

inline PictureCanvas filled(uint32_t colour) {
    PictureCanvas canvas;
    canvas.pixels.fill(colour);
    return canvas;
}

// The clock command's payload for `time`.
inline Bytes clock_payload(const DeviceClock& time) {
    return {static_cast<uint8_t>(time.year - 2023),
            time.month,
            time.day,
            time.hour,
            time.minute,
            time.second};
}

// `time` run on by `seconds`.
inline DeviceClock later(const DeviceClock& time, int seconds) {
    const RunningClock::Clock::time_point start{};
    RunningClock clock(start);
    clock.Set(time, start);
    return clock.Now(start + std::chrono::seconds(seconds));
}

// How many seconds the clock on `screen` has run on from `set`; nullopt when the screen shows
// no clock within a minute of it. A test cannot know on which second it looks, only that the
// clock shows the time it was set to, running on.
inline std::optional<int> clock_shown(const PictureCanvas& screen, const DeviceClock& set) {
    for (int seconds = 0; seconds < 60; ++seconds)
        if (screen.pixels == render_clock_face(later(set, seconds)).pixels) return seconds;
    return std::nullopt;
}

// A screen listener that keeps the corner of every look and the newest look whole.
class ScreenLog {
public:
    void operator()(const PictureCanvas& c) {
        std::lock_guard lock(m_mutex);
        m_corners.push_back(c.at(0, 0));
        m_last = c;
        m_changed.notify_all();
    }
    // Until a look from the `from`-th on has this colour in its corner.
    bool wait_for_corner(uint32_t colour, size_t from = 0) {
        return wait([&] {
            return m_corners.size() > from &&
                   std::find(m_corners.begin() + static_cast<ptrdiff_t>(from), m_corners.end(),
                             colour) != m_corners.end();
        });
    }
    // Until the newest look passes `test`.
    bool wait_for_last(const std::function<bool(const PictureCanvas&)>& test) {
        return wait([&] { return m_last && test(*m_last); });
    }
    size_t looks() {
        std::lock_guard lock(m_mutex);
        return m_corners.size();
    }
    std::optional<PictureCanvas> last() {
        std::lock_guard lock(m_mutex);
        return m_last;
    }

private:
    bool wait(const std::function<bool()>& done) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), done);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_corners;
    std::optional<PictureCanvas> m_last;
};

}  // namespace orvelo::sim::test
