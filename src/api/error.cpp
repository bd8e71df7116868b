#include "tarvelon/error.h"

#include <cstdint>
#include <optional>

#include "api/api_support.h"
#include "reader/decode_row.h"
#include "render/draw_barcode.h"
#include "symbology/symbol_text.h"
#include "tarvelon/version.h"

namespace tarvelon {
namespace {

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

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
    }
    return "unknown";
}

std::string ErrorText(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::None:
            return {};
        case ErrorKind::NoSymbol:
            return Utf8(kErrorBlank);
        case ErrorKind::Unrecognised:
            return Utf8(kErrorUnrecognised);
        case ErrorKind::ElementCount:
            return Utf8(kErrorCheck);
        case ErrorKind::UnknownCharacter:
            return Utf8(kErrorFormat);
        case ErrorKind::StartWithoutStop:
            return Utf8(kErrorInvalid);
        case ErrorKind::CheckCharacterWrong:
            return Utf8(kErrorCheck);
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
            return "#" + Utf8(kInvalidCharSuffix);
        case ErrorKind::NoData:
            return "no data to draw";
    }
    return "unknown error";
}

namespace api_detail {

std::string ToUtf8Text(std::u16string_view text) { return Utf8(text); }

std::optional<std::u16string> FromUtf8Text(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t at) { return std::uint8_t(text[at]); };
        const std::uint8_t lead = byte(i);
        std::size_t length = 0;
        std::uint32_t c = 0;
        if (lead < 0x80) {
            length = 1, c = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2, c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3, c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4, c = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + length > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c < 0xE000))
            return std::nullopt;
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += length;
    }
    return out;
}

}  // namespace api_detail

}  // namespace tarvelon
