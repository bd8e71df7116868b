#pragma once

#include <QByteArray>

#include "cli/read_report.h"
#include "symbology/code39_variants.h"

namespace tarvelon {

/// One JSON Lines record for a picture, newline included: {"file", "page", "symbols": [{
/// "text", "raw", "corners", "angle", "lines_agreed", "check", "full_ascii"}], "error"}.
/// "page" is null when the file itself failed; "full_ascii" appears only with withFullAscii,
/// "error" only when the picture failed. Strings are UTF-8 with JSON's escapes.
/// With variants, each symbol's "variant" as JsonLineUtf8 writes it.
QByteArray JsonLine(const PictureReport& report, bool withFullAscii,
                    const std::vector<VariantReading>* variants = nullptr);

}  // namespace tarvelon
