#pragma once

#include "lang/catalogue.h"

namespace tarvelon {

// The pieces of --help, each beside the code it describes; PrintHelp puts them together.
extern const MessageKey kDrawHelp;
extern const MessageKey kReadHelp;

/// Writes the whole --help text to standard output.
void PrintHelp();

}  // namespace tarvelon
