#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text between the core's 16-bit code units and the UTF-8 of files, terminals and callers.
namespace tarvelon {

/// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
/// Strict UTF-8 as UTF-16; nullopt when text is not valid UTF-8 (overlong forms, surrogates
/// and values past U+10FFFF included).
std::optional<std::u16string> FromUtf8(std::string_view text);

}  // namespace tarvelon
