#include "cli/read_report.h"

#include <cstdio>

#include "cli/json_line.h"
#include "cli/plain_output.h"
#include "cli/symbol_lines.h"

namespace tarvelon {

std::string PictureLabel(const PictureReport& report) {
    if (!report.paged || report.page <= 0) return report.file;
    return report.file + ":" + std::to_string(report.page);
}

std::string PictureName(const PictureReport& report) {
    if (report.file != "-") return PictureLabel(report);
    PictureReport named = report;
    named.file = "standard input";
    return PictureLabel(named);
}

std::string InputNameUtf8(const std::string& file) {
    return file == "-" ? "standard input" : "'" + file + "'";
}

std::string NoPageMessage(const std::string& file, int page, int pageCount) {
    return "cannot read " + InputNameUtf8(file) + ": no page " + std::to_string(page) +
           " (it has " + std::to_string(pageCount) + " page" + (pageCount == 1 ? "" : "s") + ")";
}

void PrintReportError(const PictureReport& report) {
    if (report.error.empty()) return;
    const std::optional<std::u16string> message = FromUtf8(
        report.status == kExitUsage ? report.error : PictureName(report) + ": " + report.error);
    PrintErrorU16(message.value_or(u"cannot read a picture"));
}

int PrintReport(const PictureReport& report, bool json, bool fullAscii, bool named) {
    PrintReportError(report);
    if (json) {
        const std::string line =
            JsonLineUtf8(report.file, report.page, report.symbols, report.error, fullAscii);
        std::fwrite(line.data(), 1, line.size(), stdout);
        return report.status;
    }
    PrintSymbols(report.symbols, named ? FromUtf8(PictureLabel(report)).value_or(u"") : u"");
    return report.status;
}

void PictureBudget::Take(std::int64_t bytes) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return bytes <= m_free || m_free == m_total; });
    m_free -= bytes;
}

void PictureBudget::Give(std::int64_t bytes) {
    {
        const std::lock_guard lock(m_mutex);
        m_free += bytes;
    }
    m_changed.notify_all();
}

}  // namespace tarvelon
