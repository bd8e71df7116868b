#pragma once

#include <cstddef>

namespace tarvelon {

/// How many processors this thread may run on: the size of its affinity mask (as taskset
/// or a container's CPU set leave it), not the machine's core count; at least 1.
std::size_t UsableCores();

}  // namespace tarvelon
