#pragma once

#include <optional>

namespace tarvelon {

/// `tarvelon draw --no-text -o FILE.png DATA` (or `-o -`, standard output), with any of
/// --no-print-optimize, --full-ascii and --scale N, in any order, answered without Qt: the
/// same file, output, messages and exit status as the full command line's. nullopt, with
/// nothing printed or changed, for any other command line and for any that the full command
/// line refuses or that needs text: the full command line answers those.
std::optional<int> QuickDraw(int argc, char** argv);

}  // namespace tarvelon
