#include "cli/read_report.h"

#include "lang/qt_catalogue.h"

namespace tarvelon {

QString PictureLabel(const PictureReport& report) {
    if (!report.paged || report.page <= 0) return report.file;
    return QStringLiteral("%1:%2").arg(report.file).arg(report.page);
}

QString PictureName(const PictureReport& report) {
    if (report.file != u"-") return PictureLabel(report);
    PictureReport named = report;
    named.file = QTr("read", "standard input");
    return PictureLabel(named);
}

}  // namespace tarvelon
