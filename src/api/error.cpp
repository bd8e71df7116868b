#include "tarvelon/error.h"

#include <cstdint>
#include <optional>

#include "api/api_support.h"
#include "reader/decode_row.h"
#include "render/draw_barcode.h"
#include "symbology/symbol_text.h"
#include "symbology/utf8.h"
#include "tarvelon/version.h"

namespace tarvelon {

const char* Version() { return TARVELON_VERSION_STRING; }

const char* ErrorName(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::None:
            return "none";
        case ErrorKind::NoSymbol:
            return "no_symbol";
        case ErrorKind::Unrecognised:
            return "unrecognised";
        case ErrorKind::ElementCount:
            return "element_count";
        case ErrorKind::UnknownCharacter:
            return "unknown_character";
        case ErrorKind::StartWithoutStop:
            return "start_without_stop";
        case ErrorKind::CheckCharacterWrong:
            return "check_character_wrong";
        case ErrorKind::NoSuchFile:
            return "no_such_file";
        case ErrorKind::IsDirectory:
            return "is_directory";
        case ErrorKind::Unreadable:
            return "unreadable";
        case ErrorKind::EmptyFile:
            return "empty_file";
        case ErrorKind::NotAPicture:
            return "not_a_picture";
        case ErrorKind::Truncated:
            return "truncated";
        case ErrorKind::TooLarge:
            return "too_large";
        case ErrorKind::NoSuchPage:
            return "no_such_page";
        case ErrorKind::UnreadableDocument:
            return "unreadable_document";
        case ErrorKind::PageTooComplex:
            return "page_too_complex";
        case ErrorKind::WriteFailed:
            return "write_failed";
        case ErrorKind::OutOfMemory:
            return "out_of_memory";
        case ErrorKind::InvalidPicture:
            return "invalid_picture";
        case ErrorKind::InvalidOption:
            return "invalid_option";
        case ErrorKind::InvalidCharacter:
            return "invalid_character";
        case ErrorKind::NoData:
            return "no_data";
        case ErrorKind::VariantWrongCheck:
            return "variant_wrong_check";
        case ErrorKind::VariantWrongLength:
            return "variant_wrong_length";
        case ErrorKind::VariantBadCharacter:
            return "variant_bad_character";
        case ErrorKind::VariantOutOfRange:
            return "variant_out_of_range";
        case ErrorKind::NotVariant:
            return "not_variant";
    }
    return "unknown";
}

std::string ErrorText(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::None:
            return {};
        case ErrorKind::NoSymbol:
            return ToUtf8(kErrorBlank);
        case ErrorKind::Unrecognised:
            return ToUtf8(kErrorUnrecognised);
        case ErrorKind::ElementCount:
            return ToUtf8(kErrorCheck);
        case ErrorKind::UnknownCharacter:
            return ToUtf8(kErrorFormat);
        case ErrorKind::StartWithoutStop:
            return ToUtf8(kErrorInvalid);
        case ErrorKind::CheckCharacterWrong:
            return ToUtf8(kErrorCheck);
        case ErrorKind::NoSuchFile:
            return "no such file";
        case ErrorKind::IsDirectory:
            return "is a directory";
        case ErrorKind::Unreadable:
            return "cannot be opened for reading";
        case ErrorKind::EmptyFile:
            return "empty file";
        case ErrorKind::NotAPicture:
            return "not a picture";
        case ErrorKind::Truncated:
            return "corrupt or truncated picture";
        case ErrorKind::TooLarge:
            return "picture too large";
        case ErrorKind::NoSuchPage:
            return "no such page";
        case ErrorKind::UnreadableDocument:
            return "the document cannot be read";
        case ErrorKind::PageTooComplex:
            return "page too complex";
        case ErrorKind::WriteFailed:
            return "cannot be written";
        case ErrorKind::OutOfMemory:
            return "out of memory";
        case ErrorKind::InvalidPicture:
            return "not a picture of 1, 3 or 4 channels";
        case ErrorKind::InvalidOption:
            return "option out of range";
        case ErrorKind::InvalidCharacter:
            return "#" + ToUtf8(kInvalidCharSuffix);
        case ErrorKind::NoData:
            return "no data to draw";
        case ErrorKind::VariantWrongCheck:
            return "wrong check digit";
        case ErrorKind::VariantWrongLength:
            return "wrong length";
        case ErrorKind::VariantBadCharacter:
            return "character outside the variant's set";
        case ErrorKind::VariantOutOfRange:
            return "value out of range";
        case ErrorKind::NotVariant:
            return "not that variant";
    }
    return "unknown error";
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
    return ErrorKind::NotVariant;
}

}  // namespace api_detail

}  // namespace tarvelon
