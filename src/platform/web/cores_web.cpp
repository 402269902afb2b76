// The browser: what the runtime reports (navigator.hardwareConcurrency with threads, else 1).
#include <thread>

#include "platform/cores.h"

namespace orvelo {

unsigned usable_cores() {
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

}  // namespace orvelo
