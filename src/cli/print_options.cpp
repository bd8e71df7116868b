/*
 * Parses the print options of the draw command into a PrintRequest and checks the finished
 * request. Each row of kPrintOptions leads through Marked to a setter, which tests its own value,
 * stores it and returns a status, or prints a usage error through Refuse. Limits that depend on a
 * second option wait for CheckPrintRequest, since options may come in any order; it has to run
 * after the last one is parsed. The setters also keep some values as typed and record which
 * options were given, for later messages and for the tests of which options go together.
 */
#include "cli/print_options.h"

#include <QLocale>
#include <cmath>

#include "canvas/sheet_writer.h"
#include "lang/qt_catalogue.h"

namespace tarvelon {

// The limits and defaults are written out here, while the error messages below mostly build theirs
// from constants. A changed constant needs the same change in this text.
const MessageKey kPrintHelp = Msg("help", R"(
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
      --format FORMAT  with --batch or -o -: png, svg, pdf or eps in print geometry
                         tarvelon draw --module 0.3 --format pdf -o labels --batch parts.txt
                         tarvelon draw --module 0.3 --format pdf -o - A1 > label.pdf
      --sheet PAGE     with --batch: lay the labels out on A4 or letter pages, left to
                       right and top to bottom, into one PDF FILE; when no label can be
                       drawn, no FILE is written
      --grid CxR       labels per page across and down, 1 to 100 each (default 3x8)
      --margins MM     white around the page's edge, 0 to 100 (default 10); or four
                       lengths TOP,RIGHT,BOTTOM,LEFT
      --gap MM         between labels, 0 to 100 (default 2)
                         tarvelon draw --batch parts.txt --sheet A4 --grid 3x8 -o labels.pdf
      --pitch AxD      for stock whose labels are spaced wider than they are: a label's
                       top-left corner AxD mm across and down from its neighbour's, from
                       the top and left margins; a cell is the pitch less the gap
                         tarvelon draw --batch parts.txt --sheet A4 --grid 3x7
                           --margins 15.1,7.2,15.1,7.2 --pitch 66x38.1 --gap 0 -o labels.pdf
      --copies N       each label N times in a row, 1 to 10000 (default 1)
      --skip K         leave the first K cells of the first page empty: a sheet that was
                       started before (default 0)
                         tarvelon draw --batch parts.txt --sheet A4 --copies 3 --skip 5
                           -o labels.pdf
)");

namespace {

// The upper limit for each margin and for the gap.
constexpr double kMaxSheetLengthMm = 100.0;
// Per direction, so a page has at most 100 x 100 = 10000 cells, and columns * rows fits an int
// with ease.
constexpr int kMaxGridCells = 100;
constexpr double kMaxPitchMm = 1000.0;
constexpr int kMaxCopies = 10000;

// A decimal number in the C locale with no blanks or other trailing text.
bool ParseNumber(QString text, double* value) {
    // QLocale skips blanks around a number, so " 3" would pass without this test.
    if (text.trimmed() != text || text.isEmpty()) return false;
    bool ok = false;
    const double parsed = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

// A length in millimetres, with an optional "mm", or in mils with "mil" when allowMils.
bool ParseLength(const QString& text, bool allowMils, double* mm) {
    // The lower-case copy serves to find the suffix, so "15MIL" works like "15mil". With
    // allowMils, "15mil" becomes 15 * 0.0254 = 0.381 mm; without it the whole text goes to
    // ParseNumber and is refused. "15 mil" is refused as well, because chopping the unit leaves a
    // trailing blank.
    const QString lower = text.toLower();
    if (allowMils && lower.endsWith(u"mil")) {
        double mils = 0;
        if (!ParseNumber(text.chopped(3), &mils)) return false;
        *mm = mils * kMmPerMil;
        return true;
    }
    return ParseNumber(lower.endsWith(u"mm") ? text.chopped(2) : text, mm);
}

// Up to six significant digits without trailing zeros: 0.254 gives "0.254" and 10.0 gives "10".
QString Mm(double value) { return QString::number(value, 'g', 6); }

// Returns the status of UsageError, so a setter can report a bad value and leave in one statement,
// before it has stored anything.
int Refuse(const QString& option, const QString& value, const QString& range) {
    return UsageError(QTr("cli", "draw: %1 %2: %3").arg(option, Quoted(value), range));
}

// Each print option marks the request as one of print geometry.
template <int (*Set)(PrintRequest&, const QString&, const QString&)>
int Marked(PrintRequest& request, const QString& option, const QString& value) {
    // Set before the value is looked at, so the request is marked even when Set refuses it. Set is
    // a template argument, which makes each Marked<...> a plain function that fits in the
    // constexpr table.
    request.active = true;
    return Set(request, option, value);
}

int SetModule(PrintRequest& request, const QString& option, const QString& value) {
    double number = 0;
    if (!ParseLength(value, true, &number) || number < kMinModuleMm || number > kMaxModuleMm) {
        return Refuse(option, value,
                      QTr("cli", "not a module from %1 to %2 mm (or 4mil to 393mil)")
                          .arg(Mm(kMinModuleMm), Mm(kMaxModuleMm)));
    }
    request.settings.moduleMm = number;
    // Kept as typed so that CheckPrintRequest can quote "15mil" back instead of 0.381.
    request.moduleText = value;
    return kExitOk;
}

int SetDpi(PrintRequest& request, const QString& option, const QString& value) {
    qint64 whole = 0;
    if (!ParseInt(value, kMinDpi, kMaxDpi, &whole)) {
        return Refuse(option, value,
                      QTr("cli", "not a whole number from %1 to %2").arg(kMinDpi).arg(kMaxDpi));
    }
    request.dpi = int(whole);
    return kExitOk;
}

// Tests the overall range alone. A small module needs a higher minimum, but --module may still
// follow on the command line, so that test is left to CheckPrintRequest.
int SetRatio(PrintRequest& request, const QString& option, const QString& value) {
    double number = 0;
    if (!ParseNumber(value, &number) || number < kMinRatio || number > kMaxRatio) {
        return Refuse(option, value,
                      QTr("cli", "not a ratio from %1 to %2").arg(Mm(kMinRatio), Mm(kMaxRatio)));
    }
    request.settings.ratio = number;
    return kExitOk;
}

int SetBarReduction(PrintRequest& request, const QString& option, const QString& value) {
    double number = 0;
    // Only the lower end can be tested here: the upper one is a share of the module, which may not
    // be known yet.
    if (!ParseLength(value, false, &number) || number < 0) {
        return Refuse(option, value,
                      QTr("cli", "not a length in mm from 0 to %1 % of the module")
                          .arg(kMaxBarReductionOfModule * 100));
    }
    request.settings.barReductionMm = number;
    request.reductionText = value;
    return kExitOk;
}

int SetHeight(PrintRequest& request, const QString& option, const QString& value) {
    double number = 0;
    if (!ParseLength(value, false, &number) || number < kMinHeightMm || number > kMaxHeightMm) {
        return Refuse(
            option, value,
            QTr("cli", "not a height from %1 to %2 mm").arg(Mm(kMinHeightMm), Mm(kMaxHeightMm)));
    }
    request.settings.heightMm = number;
    return kExitOk;
}

int SetQuietZone(PrintRequest& request, const QString& option, const QString& value) {
    qint64 whole = 0;
    if (!ParseInt(value, kMinQuietZoneModules, kMaxQuietZoneModules, &whole)) {
        return Refuse(option, value,
                      QTr("cli", "not a whole number of modules from %1 to %2")
                          .arg(kMinQuietZoneModules)
                          .arg(kMaxQuietZoneModules));
    }
    request.settings.quietZoneModules = int(whole);
    // Tells a quiet zone the user asked for from the default, even when both are 10.
    request.quietZoneGiven = true;
    return kExitOk;
}

int SetSheet(PrintRequest& request, const QString& option, const QString& value) {
    const QString page = value.toLower();
    if (page == u"a4") {
        // Portrait, width before height, in millimetres.
        request.pageMm = QSizeF(210.0, 297.0);
    } else if (page == u"letter") {
        request.pageMm = QSizeF(215.9, 279.4);
    } else {
        return Refuse(option, value, QTr("cli", "not A4 or letter"));
    }
    request.sheet = true;
    // The name as typed, for the message about a grid that does not fit.
    request.sheetName = value;
    return kExitOk;
}

// Two numbers of a kind joined by "x" ("3x8", "66x38.1"); false when value is not that.
template <typename Parse>
bool ParsePair(const QString& value, Parse parse) {
    // Lower case first, so "3X8" works too. "3" gives one part and "3x8x2" three, and both are
    // refused before parse runs. Units survive the split: "66mmx38.1mm" gives "66mm" and "38.1mm".
    // The second argument tells parse which of its two slots to fill.
    const QStringList parts = value.toLower().split(u'x');
    return parts.size() == 2 && parse(parts[0], 0) && parse(parts[1], 1);
}

int SetGrid(PrintRequest& request, const QString& option, const QString& value) {
    // Both numbers are gathered here first, so a good first half with a bad second leaves the
    // request unchanged.
    qint64 cells[2] = {0, 0};
    if (!ParsePair(value, [&](const QString& part, int i) {
            return ParseInt(part, 1, kMaxGridCells, &cells[i]);
        })) {
        return Refuse(option, value,
                      QTr("cli", "not COLUMNSxROWS, each from 1 to %1").arg(kMaxGridCells));
    }
    request.columns = int(cells[0]);
    request.sheetLayoutGiven = true;
    request.rows = int(cells[1]);
    return kExitOk;
}

// Zero is allowed, mils are not. *mm is also written when the length is out of range, so it may be
// used only after a true result.
bool SheetLength(const QString& text, double* mm) {
    return ParseLength(text, false, mm) && *mm >= 0 && *mm <= kMaxSheetLengthMm;
}

int SetMargins(PrintRequest& request, const QString& option, const QString& value) {
    // One length for every edge, or four: top, right, bottom, left.
    const QStringList parts = value.split(u',');
    double mm[4] = {0, 0, 0, 0};
    // The count is settled before the loop: with five parts ok is false, the loop does not run,
    // and mm[4] is never touched.
    bool ok = parts.size() == 1 || parts.size() == 4;
    for (qsizetype i = 0; ok && i < parts.size(); ++i) ok = SheetLength(parts[i], &mm[i]);
    if (!ok) {
        // The number of parts picks the message. "10,5", meant as a decimal comma, splits into two
        // parts and gets the longer one, which names the four-length form.
        if (parts.size() == 1)
            return Refuse(option, value,
                          QTr("cli", "not a length from 0 to %1 mm").arg(Mm(kMaxSheetLengthMm)));
        return Refuse(option, value,
                      QTr("cli",
                          "not one length or four (TOP,RIGHT,BOTTOM,LEFT), each from "
                          "0 to %1 mm")
                          .arg(Mm(kMaxSheetLengthMm)));
    }
    // One length fills the four edges: "10" gives 10 all round, while "15.1,7.2,15.1,7.2" gives
    // 15.1 at top and bottom and 7.2 at the sides.
    request.marginsMm = parts.size() == 1 ? SheetMargins{mm[0], mm[0], mm[0], mm[0]}
                                          : SheetMargins{mm[0], mm[1], mm[2], mm[3]};
    // Set by --grid, --margins and --gap alike; RunPrintDraw refuses the request when it is set
    // without --sheet.
    request.sheetLayoutGiven = true;
    return kExitOk;
}

int SetGap(PrintRequest& request, const QString& option, const QString& value) {
    double number = 0;
    if (!SheetLength(value, &number)) {
        return Refuse(option, value,
                      QTr("cli", "not a length from 0 to %1 mm").arg(Mm(kMaxSheetLengthMm)));
    }
    request.gapMm = number;
    request.sheetLayoutGiven = true;
    return kExitOk;
}

// Remembers the first such option, so that RunPrintDraw can name it when --sheet is missing. With
// --copies 3 --skip 5 the message names --copies.
void SheetOnly(PrintRequest& request, const QString& option) {
    if (request.sheetOnlyOption.isEmpty()) request.sheetOnlyOption = option;
}

int SetPitch(PrintRequest& request, const QString& option, const QString& value) {
    double mm[2] = {0, 0};
    if (!ParsePair(value, [&](const QString& part, int i) {
            // Unlike a gap, a pitch of 0 is refused: it would put neighbouring labels on top of
            // each other.
            return ParseLength(part, false, &mm[i]) && mm[i] > 0 && mm[i] <= kMaxPitchMm;
        })) {
        return Refuse(
            option, value,
            QTr("cli", "not ACROSSxDOWN in mm, each above 0 and up to %1").arg(Mm(kMaxPitchMm)));
    }
    request.pitchMm = QSizeF(mm[0], mm[1]);
    SheetOnly(request, option);
    return kExitOk;
}

int SetCopies(PrintRequest& request, const QString& option, const QString& value) {
    qint64 whole = 0;
    if (!ParseInt(value, 1, kMaxCopies, &whole)) {
        return Refuse(option, value, QTr("cli", "not a whole number from 1 to %1").arg(kMaxCopies));
    }
    request.copies = int(whole);
    SheetOnly(request, option);
    return kExitOk;
}

int SetSkip(PrintRequest& request, const QString& option, const QString& value) {
    qint64 whole = 0;
    // Below one page; CheckPrintRequest holds it to the page of the grid.
    if (!ParseInt(value, 0, kMaxGridCells * kMaxGridCells - 1, &whole)) {
        return Refuse(option, value, QTr("cli", "not a whole number of cells from 0 up"));
    }
    request.skip = int(whole);
    SheetOnly(request, option);
    return kExitOk;
}

// A new option needs its row here, wrapped in Marked; with the bare setter it would not set
// request.active.
constexpr OptionRow<PrintRequest> kPrintOptions[] = {
    {u"--module", {}, true, Marked<SetModule>},
    {u"--dpi", {}, true, Marked<SetDpi>},
    {u"--ratio", {}, true, Marked<SetRatio>},
    {u"--bar-reduction", {}, true, Marked<SetBarReduction>},
    {u"--height", {}, true, Marked<SetHeight>},
    {u"--quiet-zone", {}, true, Marked<SetQuietZone>},
    {u"--sheet", {}, true, Marked<SetSheet>},
    {u"--grid", {}, true, Marked<SetGrid>},
    {u"--margins", {}, true, Marked<SetMargins>},
    {u"--gap", {}, true, Marked<SetGap>},
    {u"--pitch", {}, true, Marked<SetPitch>},
    {u"--copies", {}, true, Marked<SetCopies>},
    {u"--skip", {}, true, Marked<SetSkip>},
};

}  // namespace

// Filled by position, so the order has to follow the fields of SheetLayout.
SheetLayout PrintRequest::Layout() const {
    return {pageMm, columns, rows, marginsMm, gapMm, pitchMm};
}

// The span points into a constexpr array at namespace scope, so it stays valid for the life of the
// program.
std::span<const OptionRow<PrintRequest>> PrintOptions() { return kPrintOptions; }

// Tests what no single setter can: ratio and bar reduction against the module, grid and skip
// against the page. It stops at the first conflict, prints it and returns its status. Untouched
// defaults go through the same tests, so --module alone can be refused for the ratio it is
// combined with.
int CheckPrintRequest(const PrintRequest& request) {
    const PrintSettings& s = request.settings;
    // Without --module the messages quote the default as the help gives it; this text has to
    // change together with that default.
    const QString moduleText =
        request.moduleText.isEmpty() ? QStringLiteral("10mil") : request.moduleText;
    // By the limits in the help, --module 0.33 --ratio 2.0 passes SetRatio but is refused here,
    // because a module under 0.5 mm needs at least 2.2.
    if (s.ratio < MinRatioFor(s.moduleMm)) {
        return UsageError(QTr("cli",
                              "draw: --ratio '%1': under %2 with a module of %3 (%4 mm); "
                              "a module under %5 mm needs a ratio from %2 to %6")
                              .arg(Mm(s.ratio), Mm(kMinRatioSmallModule), Quoted(moduleText),
                                   Mm(s.moduleMm), Mm(kSmallModuleMm), Mm(kMaxRatio)));
    }
    const double maxReduction = kMaxBarReductionOfModule * s.moduleMm;
    // The small allowance keeps a value right at the limit from being lost to rounding: for a
    // module of 0.7 mm, 0.4 * 0.7 comes out as 0.27999999999999997, just under the 0.28 a user
    // would type.
    if (s.barReductionMm > maxReduction + 1e-12) {
        return UsageError(QTr("cli",
                              "draw: --bar-reduction %1: more than %2 % of the module "
                              "(%3 mm); allowed from 0 to %4 mm")
                              .arg(Quoted(request.reductionText))
                              .arg(kMaxBarReductionOfModule * 100)
                              .arg(Mm(s.moduleMm), Mm(maxReduction)));
    }
    // Without --sheet these values are not looked at here; RunPrintDraw then refuses the options
    // that set them.
    if (request.sheet) {
        const SheetLayout layout = request.Layout();
        const SheetMargins& m = request.marginsMm;
        // Equal margins are shown as one number, even when they were typed as "10,10,10,10".
        const bool evenMargins = m.top == m.right && m.top == m.bottom && m.top == m.left;
        const QString margins = evenMargins
                                    ? Mm(m.top)
                                    : QStringLiteral("%1,%2,%3,%4")
                                          .arg(Mm(m.top), Mm(m.right), Mm(m.bottom), Mm(m.left));
        if (!SheetFits(layout)) {
            // The pitch is optional and is named only when given, so the message lists just the
            // lengths that went into the layout.
            const QString spacing = request.pitchMm
                                        ? QTr("cli", "--pitch %1x%2 and --gap %3 mm")
                                              .arg(Mm(request.pitchMm->width()),
                                                   Mm(request.pitchMm->height()), Mm(request.gapMm))
                                        : QTr("cli", "--gap %1 mm").arg(Mm(request.gapMm));
            return UsageError(QTr("cli",
                                  "draw: --grid %1x%2 with --margins %3 and %4 does not fit "
                                  "the %5 page (%6 x %7 mm)")
                                  .arg(request.columns)
                                  .arg(request.rows)
                                  .arg(margins, spacing, request.sheetName,
                                       Mm(request.pageMm.width()), Mm(request.pageMm.height())));
        }
        const int cells = request.columns * request.rows;
        // At least one cell of the first page has to stay free: the 3x8 grid has 24 cells, so
        // --skip 23 leaves the last one and --skip 24 is refused.
        if (request.skip >= cells) {
            return UsageError(QTr("cli",
                                  "draw: --skip %1: a page of the %2x%3 grid has %4 "
                                  "cells; skip from 0 to %5")
                                  .arg(request.skip)
                                  .arg(request.columns)
                                  .arg(request.rows)
                                  .arg(cells)
                                  .arg(cells - 1));
        }
    }
    return kExitOk;
}

}  // namespace tarvelon
