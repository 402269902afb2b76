// Windows: the processors of the process's affinity mask (within its processor group); the
// machine's count where the mask cannot be read.
#include <windows.h>

#include <thread>

#include "platform/cores.h"

namespace orvelo {

unsigned usable_cores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

}  // namespace orvelo
