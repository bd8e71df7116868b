#pragma once

#include <string>
#include <string_view>

#include "tarvelon/export.h"

namespace tarvelon {

/// Why a call of the library did not give what was asked; each cause its own value. Nothing
/// in the library throws: every failure comes back as one of these beside its message.
enum class ErrorKind {
    None = 0,
    // Reading a picture: the reader's own findings (its texts are the reader's, in Chinese).
    NoSymbol,             ///< "错误: 条码区域空白": nothing that looks like bars
    Unrecognised,         ///< "错误: 条码不能识别": bars, but not two widths of each kind
    ElementCount,         ///< "错误: 条码校验": the bars and spaces make no whole characters
    UnknownCharacter,     ///< "错误: 条码格式无效": a character that Code 39 does not have
    StartWithoutStop,     ///< "错误: 条码无效": not framed by start and stop characters
    CheckCharacterWrong,  ///< "错误: 条码校验": symbols read, none with a right check character
    // Files.
    NoSuchFile,   ///< "no such file"
    IsDirectory,  ///< "is a directory"
    Unreadable,   ///< "cannot be opened for reading"
    EmptyFile,    ///< "empty file"
    NotAPicture,  ///< "not a picture": none of the formats read here
    Truncated,    ///< "corrupt or truncated picture"
    TooLarge,     ///< "picture too large": over 64 megapixels or a million pixels a side
    NoSuchPage,   ///< "no such page": a page asked for that the file does not have
    /// a TIFF or PDF that cannot be opened (damaged, encrypted, cut short); the message is
    /// its reader's words
    UnreadableDocument,
    PageTooComplex,  ///< "page too complex": a document's page over its rendering time or memory
    WriteFailed,     ///< the file could not be written; nothing was left in its place
    OutOfMemory,     ///< "out of memory": the picture's working copy could not be had
    // Arguments.
    InvalidPicture,    ///< a view with no pixels, a size below 1, or 0/2/5+ channels
    InvalidOption,     ///< an option out of its range
    InvalidCharacter,  ///< "# 字符无效": data holds a character Code 39 cannot draw
    NoData,            ///< "no data to draw"
    // Files, continued.
    Encrypted,  ///< "encrypted PDF: it needs a password"
    // Application standards (Variant): why data cannot be drawn as the variant asked for,
    // or why a symbol read does not validate as it.
    VariantWrongCheck,    ///< "wrong check digit": a check digit or character that is not right
    VariantWrongLength,   ///< "wrong length": the right characters, too few or too many
    VariantBadCharacter,  ///< "character outside the variant's set", or in the wrong place
    VariantOutOfRange,    ///< "value out of range": a Code 32 number above 999999999
    NotVariant,           ///< "not that variant": characters without the variant's shape
    // Files, continued.
    /// "encrypted PDF: the password is wrong": ReadOptions::password does not open it
    WrongPassword,
};

/// A stable English identifier, lower case with underscores ("no_symbol", "not_a_picture"),
/// for logs and for matching in programs; "unknown" for a value that is none of the above.
TARVELON_API const char* ErrorName(ErrorKind kind);

/// The same identifier spelt with hyphens ("no-symbol", "not-a-picture"), as the command
/// line's --json gives it; "unknown" for a value that is none of the above.
TARVELON_API const char* ErrorCode(ErrorKind kind);

/// The text the tool itself gives for kind (UTF-8): the reader's Chinese texts for the
/// reader's findings, English words for the rest.
TARVELON_API std::string ErrorText(ErrorKind kind);

/// The text for kind in a language of the tool's catalogue: "zh" (the texts of ErrorText
/// above) or "en"; any other language gives the "en" texts.
TARVELON_API std::string ErrorText(ErrorKind kind, std::string_view language);

}  // namespace tarvelon
