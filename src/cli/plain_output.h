#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "symbology/utf8.h"

// The command line's output without Qt: exit statuses, UTF-8 lines, error messages and the
// check that standard output took everything, shared by every path that prints.
namespace tarvelon {

inline constexpr int kExitOk = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

/// Control characters shown as \n, \t, \r, \x1b, ..., line and paragraph separators as
/// \u2028 and \u2029, so that a message stays one line and sends no terminal sequence.
std::u16string EscapeControls(std::u16string_view text);

/// A symbol's data made one line for the plain output of read --full-ascii: a backslash as
/// \\, tab and newline as \t and \n, every other control character (below 0x20, and
/// 0x7F) as \xHH with two lower-case hex digits; everything else as it is.
std::u16string EscapeSymbolText(std::u16string_view text);

/// Data or an option's value in single quotes (UTF-8), shortened to its first 60 UTF-16
/// units with "..." and its length when longer: enough to recognise it by, since a whole
/// 100,000-character line helps nobody.
std::string QuotedDataUtf8(std::u16string_view text);

/// Writes UTF-8 text and a newline; a failure on standard output is remembered for
/// FinishStandardOutput.
void PrintLineUtf8(std::FILE* stream, std::string_view utf8);
/// "tarvelon: message" on standard error, control characters escaped.
void PrintErrorU16(std::u16string_view message);
/// Flushes standard output; when anything written to it was lost, says so and returns at
/// least kExitUsage, otherwise status.
int FinishStandardOutput(int status);

/// The password for encrypted PDFs from the environment (TARVELON_PDF_PASSWORD); empty
/// when it is not set. --password takes the place of it.
std::string PdfPassword();

/// "tarvelon VERSION" on standard output, then FinishStandardOutput(kExitOk).
int PrintVersion();

/// Writes a whole file's bytes to standard output, then FinishStandardOutput(kExitOk).
int WriteStandardOutput(std::string_view bytes);
/// Writes a whole file's bytes to path (the name as the system takes it) with
/// WriteFileAtomically, the data on disk before the rename. On failure says
/// "cannot write 'name': reason" and returns kExitUsage; otherwise kExitOk.
int WriteOutputFile(std::u16string_view name, const std::string& path, std::string_view bytes);

}  // namespace tarvelon
