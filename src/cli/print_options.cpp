#include "cli/print_options.h"

#include <QLocale>
#include <cmath>

#include "canvas/sheet_writer.h"

namespace tarvelon {

const char kPrintHelp[] = R"(
Print geometry (true size; any of these options, or a .pdf or .eps FILE, selects it):
      --module MM      the narrow element (X-dimension) in millimetres, 0.1 to 10, or in
                       mils with "mil" (default 10mil = 0.254 mm)
                         tarvelon draw --module 0.33 -o label.png A1
                         tarvelon draw --module 15mil -o label.pdf A1
      --dpi D          the printer's resolution for PNG, 72 to 4800 (default 300); every
                       bar and space is a whole number of its pixels
                         tarvelon draw --module 10mil --dpi 600 -o label.png A1
      --ratio R        wide to narrow, 2.0 to 3.0 (default 3.0; at least 2.2 when the
                       module is under 0.5 mm)
                         tarvelon draw --ratio 2.5 -o label.svg A1
      --bar-reduction MM
                       bars narrower and spaces wider by MM, the printer's ink spread; at
                       most 40 % of the module (default 0)
                         tarvelon draw --module 0.3 --bar-reduction 0.05 -o label.png A1
      --height MM      height of the bars, 1 to 1000 (default: 15 % of the symbol's
                       length, at least 6.35)
      --quiet-zone N   white on each side in modules, 10 to 100 (default 10)
      --format FORMAT  with --batch: png, svg, pdf or eps in print geometry
                         tarvelon draw --module 0.3 --format pdf -o labels --batch parts.txt
      --sheet PAGE     with --batch: lay the labels out on A4 or letter pages, left to
                       right and top to bottom, into one PDF FILE
      --grid CxR       labels per page across and down, 1 to 100 each (default 3x8)
      --margins MM     white around the page's edge, 0 to 100 (default 10)
      --gap MM         between labels, 0 to 100 (default 2)
                         tarvelon draw --batch parts.txt --sheet A4 --grid 3x8 -o labels.pdf
)";

namespace {

constexpr double kMaxSheetLengthMm = 100.0;
constexpr int kMaxGridCells = 100;

// A decimal number in the C locale with no blanks or other trailing text.
bool ParseNumber(QString text, double* value) {
    if (text.trimmed() != text || text.isEmpty()) return false;
    bool ok = false;
    const double parsed = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

// A length in millimetres, with an optional "mm", or in mils with "mil" when allowMils.
bool ParseLength(const QString& text, bool allowMils, double* mm) {
    const QString lower = text.toLower();
    if (allowMils && lower.endsWith(u"mil")) {
        double mils = 0;
        if (!ParseNumber(text.chopped(3), &mils)) return false;
        *mm = mils * kMmPerMil;
        return true;
    }
    return ParseNumber(lower.endsWith(u"mm") ? text.chopped(2) : text, mm);
}

QString Mm(double value) { return QString::number(value, 'g', 6); }

int Refuse(const QString& option, const QString& value, const QString& range) {
    return UsageError(QStringLiteral("draw: %1 %2: %3").arg(option, Quoted(value), range));
}

}  // namespace

bool ParsePrintOption(const QString& arg, Arguments& args, PrintRequest* request, int* status) {
    static const QStringList kOptions = {
        QStringLiteral("--module"),  QStringLiteral("--dpi"),
        QStringLiteral("--ratio"),   QStringLiteral("--bar-reduction"),
        QStringLiteral("--height"),  QStringLiteral("--quiet-zone"),
        QStringLiteral("--sheet"),   QStringLiteral("--grid"),
        QStringLiteral("--margins"), QStringLiteral("--gap")};
    if (!kOptions.contains(arg)) return false;
    *status = -1;
    QString value;
    if (!args.Value(arg, &value)) {
        *status = kExitUsage;
        return true;
    }
    request->active = true;
    PrintSettings& s = request->settings;
    double number = 0;
    qint64 whole = 0;
    if (arg == u"--module") {
        if (!ParseLength(value, true, &number) || number < kMinModuleMm || number > kMaxModuleMm) {
            *status = Refuse(arg, value,
                             QStringLiteral("not a module from %1 to %2 mm (or 4mil to 393mil)")
                                 .arg(Mm(kMinModuleMm), Mm(kMaxModuleMm)));
            return true;
        }
        s.moduleMm = number;
        request->moduleText = value;
    } else if (arg == u"--dpi") {
        if (!ParseInt(value, kMinDpi, kMaxDpi, &whole)) {
            *status = Refuse(
                arg, value,
                QStringLiteral("not a whole number from %1 to %2").arg(kMinDpi).arg(kMaxDpi));
            return true;
        }
        request->dpi = int(whole);
    } else if (arg == u"--ratio") {
        if (!ParseNumber(value, &number) || number < kMinRatio || number > kMaxRatio) {
            *status = Refuse(
                arg, value,
                QStringLiteral("not a ratio from %1 to %2").arg(Mm(kMinRatio), Mm(kMaxRatio)));
            return true;
        }
        s.ratio = number;
    } else if (arg == u"--bar-reduction") {
        if (!ParseLength(value, false, &number) || number < 0) {
            *status = Refuse(arg, value,
                             QStringLiteral("not a length in mm from 0 to %1 % of the module")
                                 .arg(kMaxBarReductionOfModule * 100));
            return true;
        }
        s.barReductionMm = number;
        request->reductionText = value;
    } else if (arg == u"--height") {
        if (!ParseLength(value, false, &number) || number < kMinHeightMm || number > kMaxHeightMm) {
            *status = Refuse(arg, value,
                             QStringLiteral("not a height from %1 to %2 mm")
                                 .arg(Mm(kMinHeightMm), Mm(kMaxHeightMm)));
            return true;
        }
        s.heightMm = number;
    } else if (arg == u"--quiet-zone") {
        if (!ParseInt(value, kMinQuietZoneModules, kMaxQuietZoneModules, &whole)) {
            *status = Refuse(arg, value,
                             QStringLiteral("not a whole number of modules from %1 to %2")
                                 .arg(kMinQuietZoneModules)
                                 .arg(kMaxQuietZoneModules));
            return true;
        }
        s.quietZoneModules = int(whole);
    } else if (arg == u"--sheet") {
        const QString page = value.toLower();
        if (page == u"a4") {
            request->pageMm = QSizeF(210.0, 297.0);
        } else if (page == u"letter") {
            request->pageMm = QSizeF(215.9, 279.4);
        } else {
            *status = Refuse(arg, value, QStringLiteral("not A4 or letter"));
            return true;
        }
        request->sheet = true;
        request->sheetName = value;
    } else if (arg == u"--grid") {
        const QStringList parts = value.toLower().split(u'x');
        qint64 columns = 0, rows = 0;
        if (parts.size() != 2 || !ParseInt(parts[0], 1, kMaxGridCells, &columns) ||
            !ParseInt(parts[1], 1, kMaxGridCells, &rows)) {
            *status =
                Refuse(arg, value,
                       QStringLiteral("not COLUMNSxROWS, each from 1 to %1").arg(kMaxGridCells));
            return true;
        }
        request->columns = int(columns);
        request->sheetLayoutGiven = true;
        request->rows = int(rows);
    } else if (arg == u"--margins" || arg == u"--gap") {
        if (!ParseLength(value, false, &number) || number < 0 || number > kMaxSheetLengthMm) {
            *status =
                Refuse(arg, value,
                       QStringLiteral("not a length from 0 to %1 mm").arg(Mm(kMaxSheetLengthMm)));
            return true;
        }
        (arg == u"--gap" ? request->gapMm : request->marginsMm) = number;
        request->sheetLayoutGiven = true;
    }
    return true;
}

int CheckPrintRequest(const PrintRequest& request) {
    const PrintSettings& s = request.settings;
    const QString moduleText =
        request.moduleText.isEmpty() ? QStringLiteral("10mil") : request.moduleText;
    if (s.ratio < MinRatioFor(s.moduleMm)) {
        return UsageError(
            QStringLiteral("draw: --ratio '%1': under %2 with a module of %3 (%4 mm); "
                           "a module under %5 mm needs a ratio from %2 to %6")
                .arg(Mm(s.ratio), Mm(kMinRatioSmallModule), Quoted(moduleText), Mm(s.moduleMm),
                     Mm(kSmallModuleMm), Mm(kMaxRatio)));
    }
    const double maxReduction = kMaxBarReductionOfModule * s.moduleMm;
    if (s.barReductionMm > maxReduction + 1e-12) {
        return UsageError(QStringLiteral("draw: --bar-reduction %1: more than %2 % of the module "
                                         "(%3 mm); allowed from 0 to %4 mm")
                              .arg(Quoted(request.reductionText))
                              .arg(kMaxBarReductionOfModule * 100)
                              .arg(Mm(s.moduleMm), Mm(maxReduction)));
    }
    if (request.sheet) {
        const SheetLayout layout{request.pageMm, request.columns, request.rows, request.marginsMm,
                             request.gapMm};
        const QSizeF cell = SheetCellMm(layout);
        if (cell.width() <= 0 || cell.height() <= 0) {
            return UsageError(
                QStringLiteral("draw: --grid %1x%2 with --margins %3 and --gap %4 mm does not fit "
                               "the %5 page (%6 x %7 mm)")
                    .arg(request.columns)
                    .arg(request.rows)
                    .arg(Mm(request.marginsMm), Mm(request.gapMm), request.sheetName,
                         Mm(request.pageMm.width()), Mm(request.pageMm.height())));
        }
    }
    return kExitOk;
}

}  // namespace tarvelon
