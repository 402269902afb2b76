// Process-wide flags that several threads poll.
#pragma once

#include <atomic>
#include <cstdint>

namespace orvelo {

// 0 at start; 1 once the program is closing: the transfer worker and the GIF animation end
// when they see it.
inline std::atomic<uint32_t> g_exitRequested{0};

// Language of every text the program sets: 0 English (the start-up choice), nonzero Chinese.
inline std::atomic<uint32_t> g_isChinese{0};

}  // namespace orvelo
