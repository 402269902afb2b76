// The simulated device's USB timing model: one report per pipe per 1 ms USB frame. A report
// goes out in the first frame after it was handed over that the pipe has not used yet. Frames
// sit on a fixed clock, so the small lateness of each wake-up does not add up over a transfer.
// The benchmarks give a bare bus the same model, so that the two are compared like for like.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace orvelo::sim {

class UsbPipe {
public:
    explicit UsbPipe(std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now())
        : m_epoch(epoch) {}

    void Transfer() {
        using namespace std::chrono;
        const int64_t now = duration_cast<milliseconds>(steady_clock::now() - m_epoch).count();
        m_lastFrame = std::max(now + 1, m_lastFrame + 1);
        std::this_thread::sleep_until(m_epoch + milliseconds(m_lastFrame));
    }

private:
    std::chrono::steady_clock::time_point m_epoch;
    int64_t m_lastFrame = -1;
};

}  // namespace orvelo::sim
