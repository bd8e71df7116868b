#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/symbol_lines.h"
#include "read/page_schedule.h"
#include "read/read_picture.h"
#include "symbology/code39_variants.h"
#include "tarvelon/error.h"

// How read reports each picture, without Qt: the quick path and the full command line print
// through the same functions, so their output is the same.
namespace tarvelon {

/// What reading one picture, or one page of a file of pages, came to.
struct PictureReport {
    std::string file;  ///< as given on the command line (UTF-8); "-" for standard input
    /// 1-based page; 1 for a file of one picture; 0 when the file itself could not be read.
    int page = 0;
    bool paged = false;                 ///< a file of pages (PDF, TIFF): named FILE:PAGE
    std::vector<SymbolReport> symbols;  ///< every symbol found, valid or not
    /// The whole message for a file that did not load (status kExitUsage), else the
    /// reader's error text; empty when something was reported.
    std::string error;
    ErrorKind kind = ErrorKind::None;  ///< the failure error stands for
    int status = 0;                    ///< the exit status this picture asks for
};

/// "FILE" or "FILE:PAGE", with "-" kept as it was given, for the start of an output line.
std::string PictureLabel(const PictureReport& report);
/// The same with standard input named so, for messages.
std::string PictureName(const PictureReport& report);
/// 'FILE', or "standard input" for "-".
std::string InputNameUtf8(const std::string& file);
/// "cannot read NAME: REASON", NAME as InputNameUtf8 gives it.
std::string CannotRead(const std::string& name, const std::string& reason);
/// "cannot read FILE: no page P (it has N pages)".
std::string NoPageMessage(const std::string& file, int page, int pageCount);

/// The report's error on standard error, when it has one: a file's whole message, or the
/// reader's text after the picture's name.
void PrintReportError(const PictureReport& report);
/// PrintReportError, then the report's JSON line (json) or its symbols, one a line, after
/// "LABEL<TAB>" when named; returns the report's status. Under a variant, what each symbol
/// means as it: in the JSON line, or as the meaning of each symbol that validates, with
/// why each other does not on standard error (kExitSomeFailed when none does).
int PrintReport(const PictureReport& report, bool json, bool fullAscii, bool named,
                std::optional<Variant> variant = std::nullopt);


}  // namespace tarvelon
