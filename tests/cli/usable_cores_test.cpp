#include "cli/usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>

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

// What each row would catch: a cap that is missing (16 processors, 16 threads, though threads
// beyond the few that keep the one file writer busy only add processor time), a count above
// the processors, no thread at all for a short list, and a forced count (the benchmarks'
// TARVELON_BATCH_THREADS) that the cap or the processors would silently change.
TEST(BatchThreads, CappedBoundedAndForced) {
    struct Case {
        const char* name;
        std::size_t lines, cores, forced, threads;
    };
    const Case cases[] = {
        {"many cores, capped", 10000, 16, 0, 6},
        {"fewer cores than the cap", 10000, 4, 0, 4},
        {"one core", 10000, 1, 0, 1},
        {"short list, one thread", 63, 16, 0, 1},
        {"a thread per 64 lines", 200, 16, 0, 3},
        {"empty part", 0, 16, 0, 1},
        {"forced above the cap", 10000, 16, 12, 12},
        {"forced below the cap", 10000, 16, 2, 2},
        {"forced beyond the processors", 10000, 3, 12, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BatchThreads(c.lines, c.cores, c.forced), c.threads);
    }
}

// The benchmarks' override is read whole: anything but a positive number leaves the rule.
TEST(BatchThreads, ForcedCountFromTheEnvironment) {
    struct Case {
        const char* value;  // nullptr: unset
        std::size_t forced;
    };
    const Case cases[] = {{nullptr, 0}, {"4", 4},  {"16", 16}, {"", 0},
                          {"0", 0},     {"-2", 0}, {"4x", 0},  {"many", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            ::setenv("TARVELON_BATCH_THREADS", c.value, 1);
        else
            ::unsetenv("TARVELON_BATCH_THREADS");
        EXPECT_EQ(ForcedBatchThreads(), c.forced);
    }
    ::unsetenv("TARVELON_BATCH_THREADS");
}

}  // namespace
}  // namespace tarvelon
