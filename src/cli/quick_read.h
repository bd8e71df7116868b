#pragma once

#include <optional>

namespace tarvelon {

/// `tarvelon read FILE` for one PNG or JPEG file that loads, without Qt: the same output and
/// exit status as the full command line's. nullopt, with nothing printed or changed, for any
/// other command line and for any file that does not load: the full command line answers
/// those.
std::optional<int> QuickRead(int argc, char** argv);

}  // namespace tarvelon
