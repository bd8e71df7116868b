#pragma once

#include <QString>
#include <vector>

#include "cli/symbol_lines.h"
#include "tarvelon/error.h"

namespace tarvelon {

/// What reading one picture, or one page of a file of pages, came to.
struct PictureReport {
    QString file;  ///< as given on the command line; "-" for standard input
    /// 1-based page; 1 for a file of one picture; 0 when the file itself could not be read.
    int page = 0;
    bool paged = false;                 ///< a file of pages (PDF, TIFF): named FILE:PAGE
    std::vector<SymbolReport> symbols;  ///< every symbol found, valid or not
    QString error;                      ///< why nothing was reported; empty otherwise
    ErrorKind kind = ErrorKind::None;   ///< the failure error stands for
    int status = 0;                     ///< the exit status this picture asks for
};

/// "FILE" or "FILE:PAGE", with standard input named so.
QString PictureName(const PictureReport& report);
/// The same with "-" kept as it was given, for the start of an output line.
QString PictureLabel(const PictureReport& report);

}  // namespace tarvelon
