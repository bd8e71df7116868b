#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "read/page_schedule.h"
#include "symbology/code39_variants.h"
#include "tarvelon/error.h"

// What the library's entry points share.
namespace tarvelon::api_detail {

/// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8Text(std::u16string_view text);
/// UTF-8 as UTF-16; nullopt for bytes that are not UTF-8.
std::optional<std::u16string> FromUtf8Text(std::string_view text);

/// The library's kind for a variant's refusal or failure to validate; None for None.
ErrorKind KindOfVariantError(VariantError error);

/// kind's text, with detail in parentheses after it when there is one.
inline std::string MessageOf(ErrorKind kind, const std::string& detail = {}) {
    std::string message = ErrorText(kind);
    if (!detail.empty()) message += " (" + detail + ")";
    return message;
}

/// The memory every read of a file in this process shares (ReadFile, ReadFiles and ReadBytes,
/// from any thread): kReadMemoryBytes.
PictureBudget& ReadBudget();

}  // namespace tarvelon::api_detail
