#include "cli/usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace tarvelon {
namespace {

// Held to one processor (as by taskset -c 0), a batch must start one thread, not one per
// core of the machine: the count came from the machine's core count before.
TEST(UsableCores, FollowsTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(UsableCores(), std::size_t(CPU_COUNT(&saved)));
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::size_t held = UsableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(held, 1u);
}

}  // namespace
}  // namespace tarvelon
