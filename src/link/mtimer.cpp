#include "link/mtimer.h"

#include "platform/event.h"

namespace orvelo {

namespace {
// The counter is read as a signed high word times 2^32 plus an unsigned low word.
double split_count(int64_t count) {
    const auto high = static_cast<int32_t>(static_cast<uint64_t>(count) >> 32);
    const auto low = static_cast<uint32_t>(count);
    return static_cast<double>(high) * 4294967296.0 + static_cast<double>(low);
}
}  // namespace

void MTimer::Start() {
    m_frequency = perf_frequency();
    m_startCount = perf_counter();
}

double MTimer::Elapsed() const {
    if (m_frequency == 0) return 0.0;
    return (split_count(perf_counter()) - split_count(m_startCount)) /
           static_cast<double>(m_frequency);
}

bool MTimer::IsElapsed(double t) const {
    if (t < 0) return false;
    return t <= Elapsed();
}

void MTimer::Wait(double t) {
    Start();
    while (Elapsed() < t) {
    }
}

}  // namespace orvelo
