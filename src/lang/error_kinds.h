#pragma once

#include <span>
#include <string_view>

#include "lang/catalogue.h"
#include "picture/picture_decoder.h"
#include "tarvelon/error.h"

// The one table of the tool's failures: for each ErrorKind its identifier in both spellings
// (the library's "no_symbol", the command line's "no-symbol") and its message in the
// catalogue. ErrorName, ErrorCode and ErrorText of the library read it, and so do the
// command line's --json and --help.
namespace tarvelon {

struct ErrorKindRow {
    ErrorKind kind;
    const char* name;  ///< lower case with underscores, as ErrorName gives it
    const char* code;  ///< the same with hyphens, as --json gives it
    MessageKey message;
    MessageKey meaning;  ///< a line for --help and the documentation
};

/// Every kind but None, in the enum's order.
std::span<const ErrorKindRow> ErrorKindRows();

/// The row of kind; null for None or a value outside the enum.
const ErrorKindRow* FindErrorKind(ErrorKind kind);

/// The kind of a picture that could not be loaded.
ErrorKind KindOfPictureError(PictureError error);

/// The kind's code ("no-symbol"); "none" for None, "unknown" outside the enum.
const char* ErrorKindCode(ErrorKind kind);

/// The kind's message in language (UTF-8); empty for None.
std::string ErrorKindText(ErrorKind kind, Language language);

/// The kind of one of the reader's failure texts ("错误: 条码区域空白", ...). The element
/// count and a wrong check character share the reader's text; only the second comes with
/// symbols read.
ErrorKind ReaderFailureKind(std::u16string_view readerText, bool symbolsRead);

/// The renderer's refusal ("€ 字符无效") in language; text itself when it is no refusal.
std::string RendererTextIn(std::u16string_view rendererText, Language language);

/// The reader's text (a failure text or "错误") in language; text itself when it is none of
/// the reader's texts.
std::string ReaderTextIn(std::u16string_view readerText, Language language);

}  // namespace tarvelon
