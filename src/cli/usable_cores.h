#pragma once

#include <cstddef>

#include "read/worker_pool.h"

namespace tarvelon {

/// Threads for a batch part of lineCount lines on usableCores processors: one per processor,
/// at most kMaxBatchThreads, and one per kLinesPerBatchThread lines; at least 1. forced, when
/// not 0, takes the cap's place (benchmarks compare thread counts with it); the processors
/// still bound it.
std::size_t BatchThreads(std::size_t lineCount, std::size_t usableCores, std::size_t forced);

/// The forced count for BatchThreads from the environment's TARVELON_BATCH_THREADS, or 0
/// when it is unset or not a positive number.
std::size_t ForcedBatchThreads();

}  // namespace tarvelon
