#pragma once

#include <optional>
#include <string_view>

namespace tarvelon {

/// `tarvelon draw -o FILE.png DATA` (or `-o -`, standard output), with any of --no-text,
/// --check, --no-print-optimize, --full-ascii and --scale N, in any order, answered without
/// Qt: the same file, output, messages and exit status as the full command line's. Text (the
/// human-readable line, the check character's "_C") is printed only in a face that the full
/// command line of build faceBuild (a GNU build ID in hex; empty: none) has kept for the scale
/// and that still stands (faces/kept_faces.h). nullopt, with
/// nothing printed or changed, for any other command line, for one that needs a face not kept, and
/// for any that the full command line refuses: the full command line answers those.
std::optional<int> QuickDraw(int argc, char** argv, std::string_view faceBuild);

/// The build ID of the tarvelon-cli built with tarvelon, in hex: defined in tarvelon alone.
extern const char kCommandLineBuildId[];

}  // namespace tarvelon
