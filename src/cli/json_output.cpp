/*
 * Adapts a PictureReport to JsonLineUtf8, turning its Qt strings into UTF-8.
 */
#include "cli/json_output.h"

#include "cli/json_line.h"
#include "lang/error_kinds.h"

namespace tarvelon {

QByteArray JsonLine(const PictureReport& report, bool withFullAscii,
                    const std::vector<VariantReading>* variants) {
    // The error code is passed for every report; JsonLineUtf8 leaves it out when the error text is
    // empty.
    return QByteArray::fromStdString(JsonLineUtf8(
        report.file.toStdString(), report.page, report.symbols, report.error.toStdString(),
        withFullAscii, variants, ErrorKindCode(report.kind)));
}

}  // namespace tarvelon
