#pragma once

#include <string_view>
#include <vector>

#include "read/read_picture.h"

namespace tarvelon {

/// Prints the data of each symbol that counts, one a line on standard output, after
/// "label<TAB>" when label is not empty.
void PrintSymbols(const std::vector<SymbolReport>& symbols, std::u16string_view label);

}  // namespace tarvelon
