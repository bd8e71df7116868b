/*
 * Answers questions about formats by searching one constant table from the top, so a new format
 * needs a row there to be found by word, extension or value. FileFormatOfPath only cuts out the
 * extension and leaves the matching to FileFormatNamed.
 */
#include "files/file_format.h"

#include <algorithm>
#include <array>

namespace tarvelon {
namespace {

struct FormatRow {
    FileFormat format;
    std::string_view name;
    FileFormatUse use;
};

constexpr std::array kFormats = {
    FormatRow{FileFormat::Png, "png", {true, true}},
    FormatRow{FileFormat::Bmp, "bmp", {true, false}},
    FormatRow{FileFormat::Svg, "svg", {true, true}},
    FormatRow{FileFormat::Pdf, "pdf", {false, true}},
    FormatRow{FileFormat::Eps, "eps", {false, true}},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

std::optional<FileFormat> FileFormatNamed(std::string_view word) {
    for (const FormatRow& row : kFormats) {
        // With both ends given, equal compares the lengths too, so "pn" matches nothing. Only word
        // is lowered; the table's names must be lower case.
        if (std::equal(word.begin(), word.end(), row.name.begin(), row.name.end(),
                       [](char a, char b) { return Lower(a) == b; }))
            return row.format;
    }
    return std::nullopt;
}

std::optional<FileFormat> FileFormatOfPath(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: "out.d/file" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    return FileFormatNamed(path.substr(dot + 1));
}

std::string_view FileFormatName(FileFormat format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return row.name;
    return {};
}

FileFormatUse UseOf(FileFormat format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return row.use;
    return {};
}

}  // namespace tarvelon
