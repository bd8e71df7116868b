/*
 * Prints a finished PictureReport: its error on standard error first, then on standard output a
 * JSON line, the symbols, or their meanings under a variant. PrintReport chooses among these,
 * while the naming functions build the labels and messages. Text is kept as UTF-8 and turned into
 * UTF-16 for printing, with a fixed message in place of an error that does not convert.
 */
#include "cli/read_report.h"

#include <cstdio>

#include "cli/json_line.h"
#include "cli/plain_output.h"
#include "cli/symbol_lines.h"
#include "lang/catalogue.h"
#include "lang/error_kinds.h"

namespace tarvelon {
namespace {

// Under a named variant: prints the meaning of each symbol that validates as it, and on
// standard error why each other does not; kExitSomeFailed when none does.
int PrintVariants(const PictureReport& report, const std::vector<VariantReading>& readings,
                  bool named) {
    const std::u16string label =
        named ? FromUtf8(PictureLabel(report)).value_or(u"") + u'\t' : std::u16string();
    bool any = false;
    // readings and report.symbols run in step, one reading for each symbol in the same order, so i
    // serves both.
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const VariantReading& reading = readings[i];
        if (reading.ok()) {
            any = true;
            PrintLineUtf8(stdout, ToUtf8(label + reading.meaning));
        } else {
            const std::string message = PictureName(report) + ": " +
                                        QuotedDataUtf8(report.symbols[i].found.text) + ": " +
                                        ToUtf8(reading.reason) + " (" +
                                        std::string(VariantErrorCode(reading.error)) + ")";
            PrintErrorU16(FromUtf8(message).value_or(u"a symbol is not that variant"));
        }
    }
    // An error from the reader keeps the status it set. Without one, a picture where no symbol
    // validates, or that has no symbols, becomes kExitSomeFailed.
    return any || !report.error.empty() ? report.status : kExitSomeFailed;
}

}  // namespace

std::string PictureLabel(const PictureReport& report) {
    // Page 3 of scan.pdf is "scan.pdf:3"; page 0 means the file itself failed, so no number is
    // added.
    if (!report.paged || report.page <= 0) return report.file;
    return report.file + ":" + std::to_string(report.page);
}

std::string PictureName(const PictureReport& report) {
    if (report.file != "-") return PictureLabel(report);
    // Works on a copy so that the caller's report keeps "-"; page 2 then reads as standard input
    // followed by ":2".
    PictureReport named = report;
    named.file = Tr("read", "standard input");
    return PictureLabel(named);
}

std::string InputNameUtf8(const std::string& file) {
    return file == "-" ? std::string(Tr("read", "standard input")) : "'" + file + "'";
}

std::string CannotRead(const std::string& name, const std::string& reason) {
    return FormatMessage(Tr("read", "cannot read %1: %2"), {name, reason});
}

std::string NoPageMessage(const std::string& file, int page, int pageCount) {
    const std::string pages =
        FormatMessage(pageCount == 1 ? Tr("read", "no page %1 (it has 1 page)")
                                     : Tr("read", "no page %1 (it has %2 pages)"),
                      {std::to_string(page), std::to_string(pageCount)});
    return CannotRead(InputNameUtf8(file), pages);
}

void PrintReportError(const PictureReport& report) {
    if (report.error.empty()) return;
    // Under kExitUsage the error is a whole message that already names the file; otherwise the
    // name is put in front here.
    const std::optional<std::u16string> message = FromUtf8(
        report.status == kExitUsage ? report.error : PictureName(report) + ": " + report.error);
    PrintErrorU16(message.value_or(u"cannot read a picture"));
}

int PrintReport(const PictureReport& report, bool json, bool fullAscii, bool named,
                std::optional<Variant> variant) {
    PrintReportError(report);
    std::vector<VariantReading> readings;
    if (variant)
        for (const SymbolReport& symbol : report.symbols)
            readings.push_back(InterpretRequested(*variant, symbol.found.text));
    if (json) {
        // A null pointer says that no variant was asked for, which an empty list of readings could
        // not tell from a picture without symbols.
        const std::string line =
            JsonLineUtf8(report.file, report.page, report.symbols, report.error, fullAscii,
                         variant ? &readings : nullptr, ErrorKindCode(report.kind));
        std::fwrite(line.data(), 1, line.size(), stdout);
        return report.status;
    }
    // RunRead refuses auto without --json, so from there only a named variant gets this far.
    if (variant) return PrintVariants(report, readings, named);
    PrintSymbols(report.symbols, named ? FromUtf8(PictureLabel(report)).value_or(u"") : u"",
                 fullAscii);
    return report.status;
}

}  // namespace tarvelon
