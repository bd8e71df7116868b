#pragma once

namespace tarvelon {

// The pieces of --help, each beside the code it describes; PrintHelp puts them together.
extern const char kDrawHelp[];
extern const char kReadHelp[];

/// Writes the whole --help text to standard output.
void PrintHelp();

}  // namespace tarvelon
