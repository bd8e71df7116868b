/*
 * Turns error kinds into names, codes and messages by looking them up in the error kind table, and
 * passes text between UTF-8 and UTF-16 for the rest of the API. Nothing here keeps state.
 */
#include "tarvelon/error.h"

#include <cstdint>
#include <optional>

#include "api/api_support.h"
#include "lang/error_kinds.h"
#include "symbology/symbol_text.h"
#include "symbology/utf8.h"
#include "tarvelon/version.h"

namespace tarvelon {

const char* Version() { return TARVELON_VERSION_STRING; }

const char* ErrorName(ErrorKind kind) {
    // None is answered before the lookup, so "unknown" is left for a kind without a row.
    if (kind == ErrorKind::None) return "none";
    const ErrorKindRow* row = FindErrorKind(kind);
    return row ? row->name : "unknown";
}

const char* ErrorCode(ErrorKind kind) { return ErrorKindCode(kind); }

std::string ErrorText(ErrorKind kind) { return ErrorText(kind, "zh"); }

std::string ErrorText(ErrorKind kind, std::string_view language) {
    // No error gives an empty text, unlike ErrorName, which gives "none".
    if (kind == ErrorKind::None) return {};
    if (!FindErrorKind(kind)) return "unknown error";
    // A language that ParseLanguage does not take falls back to English, while the overload
    // without a language asks for "zh".
    const Language chosen = ParseLanguage(language).value_or(Language::English);
    return std::string(ErrorKindText(kind, chosen));
}

namespace api_detail {

std::string ToUtf8Text(std::u16string_view text) { return ToUtf8(text); }

std::optional<std::u16string> FromUtf8Text(std::string_view text) { return FromUtf8(text); }

ErrorKind KindOfVariantError(VariantError error) {
    switch (error) {
        case VariantError::None:
            return ErrorKind::None;
        case VariantError::WrongCheck:
            return ErrorKind::VariantWrongCheck;
        case VariantError::WrongLength:
            return ErrorKind::VariantWrongLength;
        case VariantError::BadCharacter:
            return ErrorKind::VariantBadCharacter;
        case VariantError::OutOfRange:
            return ErrorKind::VariantOutOfRange;
        case VariantError::NotVariant:
            return ErrorKind::NotVariant;
    }
    // Reached only by a value outside the enumerators listed above.
    return ErrorKind::NotVariant;
}

}  // namespace api_detail

}  // namespace tarvelon
