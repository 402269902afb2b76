// Stopwatch on the high-resolution counter; reply time-outs are measured with it.
#pragma once

#include <cstdint>

namespace orvelo {

class MTimer {
public:
    MTimer() = default;
    explicit MTimer(int start) {
        if (start == 1) Start();
    }
    virtual ~MTimer() = default;

    void Start();
    // Seconds since Start.
    double Elapsed() const;
    // False for a negative time; otherwise whether t seconds have passed.
    bool IsElapsed(double t) const;
    // Busy-waits t seconds; only for waits far below a scheduler tick.
    void Wait(double t);

    int64_t m_frequency = 0;
    int64_t m_startCount = 0;
};

}  // namespace orvelo
