#pragma once

#include <string>
#include <string_view>

namespace tarvelon::testing {

/// ASCII text of 16-bit code units as a std::string, for readable expectations and failures.
inline std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

}  // namespace tarvelon::testing
