#include "cli/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace tarvelon {

std::size_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max<std::size_t>(1, std::size_t(CPU_COUNT(&set)));
    // A mask wider than cpu_set_t (over 1024 processors): the machine's count will do.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace tarvelon
