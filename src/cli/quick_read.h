#pragma once

#include <optional>

namespace tarvelon {

/// `tarvelon read` without Qt, with the same output and exit status as the full command
/// line's: any number of files and standard input, PNG, JPEG, BMP, GIF, TIFF, WebP, PBM,
/// PGM, PPM and PDF, with --all, --at, --tries, --check, --full-ascii, --json, --pages and
/// --dpi. nullopt, with nothing printed, for any other command line (--help, --variant, a
/// value the full command line refuses) and for a file that cannot be opened, is not a
/// regular file or is in a format only Qt reads: the full command line answers those
/// (standard input, read first, is then given back to it whole).
std::optional<int> QuickRead(int argc, char** argv);

}  // namespace tarvelon
