// The cores a thread may run on, as the affinity mask narrows them: a process confined to one
// core (taskset, a container's CPU set) decodes on one thread.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <thread>

#include "platform/cores.h"

using namespace orvelo;

TEST(UsableCores, FollowTheAffinityMask) {
    const unsigned all = usable_cores();
    EXPECT_GE(all, 1u);
    EXPECT_LE(all, std::max(1u, std::thread::hardware_concurrency()));
    // On a thread of its own, so that the test's own mask stays as it was.
    unsigned narrowed = 0;
    bool set = false;
    std::thread confined([&] {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        if (sched_getaffinity(0, sizeof mask, &mask) != 0) return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &mask)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            set = sched_setaffinity(0, sizeof one, &one) == 0;
            break;
        }
        narrowed = usable_cores();
    });
    confined.join();
    ASSERT_TRUE(set);
    EXPECT_EQ(narrowed, 1u);
}
