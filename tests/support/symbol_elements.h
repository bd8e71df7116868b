#pragma once

#include <string_view>
#include <vector>

#include "symbology/code39.h"

namespace tarvelon::testing {

/// Element widths (bar first, gaps included, none after the last character) of the symbol
/// characters in `text`, with narrow bars 1, wide bars 3, spaces 1 + p and 3 + p, all times
/// `stretch`. `text` includes its own "*" frame.
inline std::vector<int> SymbolElements(std::u16string_view text, int p, int stretch = 1) {
    std::vector<int> widths;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) widths.push_back((1 + p) * stretch);
        const std::string_view pattern = Code39Patterns[CharValue(text[i], true)];
        for (int k = 0; k < 9; ++k) {
            const int wide = pattern[k] - '0';
            widths.push_back(((k % 2 == 0) ? 1 + 2 * wide : 1 + 2 * wide + p) * stretch);
        }
    }
    return widths;
}

}  // namespace tarvelon::testing
