#pragma once

#include <string_view>
#include <vector>

#include "read/read_picture.h"

namespace tarvelon {

/// Prints the data of each symbol that counts, one a line on standard output, after
/// "label<TAB>" when label is not empty; with escaped, the data as EscapeSymbolText gives
/// it, so that a symbol of control characters (read --full-ascii) stays one line.
void PrintSymbols(const std::vector<SymbolReport>& symbols, std::u16string_view label,
                  bool escaped = false);

}  // namespace tarvelon
