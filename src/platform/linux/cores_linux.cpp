// Linux: the cores of the process's affinity mask, which taskset and a container's CPU set
// narrow; the machine's count where the mask cannot be read.
#include <sched.h>

#include <thread>

#include "platform/cores.h"

namespace orvelo {

unsigned usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

}  // namespace orvelo
