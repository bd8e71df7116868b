#include "cli/usable_cores.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace tarvelon {
namespace {

// A batch's files are named by one thread at a time (each new name takes the directory's
// lock), and naming a file takes that thread a small part of the time another needs to draw
// and write one (docs/speed.md), so a few drawing threads keep it busy. Threads beyond that
// wait on it and still cost processor time: shared caches and the kernel's locks on the
// directory's entry and the file table.
constexpr std::size_t kMaxBatchThreads = 6;
// Below this many lines per thread, starting a thread costs more than it saves.
constexpr std::size_t kLinesPerBatchThread = 64;

}  // namespace

std::size_t BatchThreads(std::size_t lineCount, std::size_t usableCores, std::size_t forced) {
    const std::size_t cap = std::min(usableCores, forced != 0 ? forced : kMaxBatchThreads);
    return std::clamp<std::size_t>(lineCount / kLinesPerBatchThread, 1,
                                   std::max<std::size_t>(cap, 1));
}

std::size_t ForcedBatchThreads() {
    const char* text = std::getenv("TARVELON_BATCH_THREADS");
    if (text == nullptr) return 0;
    std::size_t count = 0;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, count);
    return error == std::errc() && at == end ? count : 0;
}

}  // namespace tarvelon
