#pragma once

#include <optional>
#include <string_view>

// The names of the files that draw writes, for symbols in the window's drawing and in print
// geometry alike: one table, read by word ("--format svg") and by a file name's extension.
namespace tarvelon {

enum class FileFormat { Png, Bmp, Svg, Pdf, Eps };

/// What a format is written for: symbols in the window's drawing, print geometry, or both.
struct FileFormatUse {
    bool symbol = false;
    bool print = false;
};

/// The format a word names ("png", "PDF": any case); nullopt for any other word.
std::optional<FileFormat> FileFormatNamed(std::string_view word);
/// The format a file name's extension names (the text after the last dot of its last
/// component); nullopt when it has none or names no format.
std::optional<FileFormat> FileFormatOfPath(std::string_view path);
/// The format's word and extension, lower case ("png").
std::string_view FileFormatName(FileFormat format);
FileFormatUse UseOf(FileFormat format);

}  // namespace tarvelon
