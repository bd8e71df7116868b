#include "cli/read_command.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "canvas/luma_picture.h"
#include "canvas/picture_loader.h"
#include "canvas/qimage_canvas.h"
#include "canvas/qt_text.h"
#include "cli/exact_geometry.h"
#include "cli/find_symbol.h"
#include "cli/help_text.h"
#include "cli/json_output.h"
#include "cli/read_report.h"
#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "scan/scan_reader.h"

namespace tarvelon {

const char kReadHelp[] = R"(
Reading:
      --at X,Y         read from just right of column X on row Y, as a click on the
                       window's canvas does; X and Y may be negative. Without --at the
                       symbol is looked for: rows from the middle out, each start left of
                       a black run after at least 10 non-black pixels, for pure black
                       drawings; then the picture is scanned as a photo or a scan is: at any
                       angle, in any light, inverted too
                         tarvelon read --at 19,25 scan.bmp
      --all            every symbol of each picture, one per line, top to bottom
                         tarvelon read --all shelf.jpg
      --check          the last character of a symbol is its modulo-43 check character:
                       a symbol whose check character is right is reported without it,
                       one whose check character is wrong is not reported (with --json:
                       reported as "check": "invalid")
                         tarvelon read --check label.png
      --full-ascii     decode Code 39 Full ASCII: +A is "a", /A is "!", %U is NUL; a
                       symbol that is no Full ASCII sequence is reported as it reads
                         tarvelon read --full-ascii hello.png
      --json           one JSON object per picture or page, one per line: the file, the
                       page, and each symbol's text, raw characters, corners (picture
                       pixels, start-top, stop-top, stop-bottom, start-bottom), angle in
                       degrees, lines agreed and check state; "error" when it failed
                         tarvelon read --json --all scans/*.png
      --tries N        with --at: also try the rows below Y, N rows in all (1 to 12;
                       values outside are clamped; default 1)
                         tarvelon read --at 19,20 --tries 5 scan.bmp
  FILE "-"             reads the picture from standard input
                         tarvelon read - < scan.png
)";

namespace {

struct ReadSettings {
    std::optional<std::pair<std::int32_t, std::int32_t>> at;
    std::optional<std::int32_t> tries;
    bool all = false;
    bool check = false;
    bool fullAscii = false;
    bool json = false;
};

struct ReadOutcome {
    std::vector<ScannedSymbol> symbols;  // top to bottom; empty on failure
    std::u16string failure;              // the reader's error text when nothing read
};

// The exact search knows only the text; its place is looked up when it is to be shown.
ScannedSymbol ExactSymbol(const QImageCanvas& canvas, std::u16string text, bool withPlace) {
    if (withPlace) {
        if (std::optional<ScannedSymbol> placed =
                PlaceExactSymbol(canvas, canvas.SizePx().width(), canvas.SizePx().height(), text))
            return std::move(*placed);
    }
    ScannedSymbol symbol;
    symbol.text = std::move(text);
    return symbol;
}

// Pure black drawings read by the exact search, as fast as ever; anything else is scanned.
// With all, the scan comes first, since the exact search stops at one symbol.
ReadOutcome ReadPicture(const QImageCanvas& canvas, const QImage& picture, bool all,
                        bool withPlace) {
    ReadOutcome outcome;
    std::u16string exact;
    if (!all) {
        exact = FindSymbol(canvas);
        if (!IsReadError(exact)) {
            outcome.symbols.push_back(ExactSymbol(canvas, std::move(exact), withPlace));
            return outcome;
        }
    }
    const QImage luma = LumaPicture(picture);
    ScanResult scan = ScanPicture(ViewOf(luma));
    outcome.symbols = std::move(scan.symbols);
    if (!outcome.symbols.empty()) return outcome;
    if (all) {
        exact = FindSymbol(canvas);
        if (!IsReadError(exact)) {
            outcome.symbols.push_back(ExactSymbol(canvas, std::move(exact), withPlace));
            return outcome;
        }
    }
    outcome.failure = scan.failure.empty() ? exact : scan.failure;
    return outcome;
}

// As a click at (x, y) would read, with the rows below for more tries.
ReadOutcome ReadAt(const QImageCanvas& canvas, const ReadSettings& settings) {
    ReadOutcome outcome;
    const auto [x, y] = *settings.at;
    const std::int32_t tries = settings.tries.value_or(1);
    std::u16string result = ReadBarcode(canvas, x, y, tries, 3);
    if (IsReadError(result)) {
        outcome.failure = std::move(result);
        return outcome;
    }
    if (settings.json) {
        const std::int32_t rows = std::clamp(tries, kMinTries, kMaxTries);
        for (std::int64_t row = y; row < std::int64_t{y} + rows; ++row) {
            if (DecodeRow(canvas, x, std::int32_t(row)) == result) {
                outcome.symbols.push_back(ExactSymbolAt(canvas, x, std::int32_t(row), result));
                return outcome;
            }
        }
    }
    ScannedSymbol symbol;
    symbol.text = std::move(result);
    outcome.symbols.push_back(std::move(symbol));
    return outcome;
}

// Reads one picture (or page) and says what its symbols mean under --check and --full-ascii.
void ReadInto(PictureReport& report, const QImage& picture, const ReadSettings& settings) {
    QImageCanvas canvas;
    canvas.SetPicture(picture);
    ReadOutcome outcome = settings.at ? ReadAt(canvas, settings)
                                      : ReadPicture(canvas, picture, settings.all, settings.json);
    bool anyValid = false;
    for (ScannedSymbol& symbol : outcome.symbols) {
        SymbolMeaning meaning = InterpretSymbol(symbol.text, settings.check, settings.fullAscii);
        anyValid = anyValid || meaning.check != CheckState::Invalid;
        report.symbols.push_back({std::move(symbol), std::move(meaning)});
    }
    if (!anyValid) {
        report.error = ToQString(outcome.symbols.empty() ? outcome.failure : kErrorCheck);
        report.status = kExitSomeFailed;
    }
}

// Prints a picture's symbols (or its error) as text or as a JSON line; returns its status.
int Report(const PictureReport& report, const ReadSettings& settings, bool named) {
    if (!report.error.isEmpty()) {
        PrintError(report.page > 0 ? QStringLiteral("%1: %2").arg(PictureName(report), report.error)
                                   : report.error);
    }
    if (settings.json) {
        const QByteArray line = JsonLine(report, settings.fullAscii);
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
        return report.status;
    }
    for (const SymbolReport& symbol : report.symbols) {
        if (symbol.meaning.check == CheckState::Invalid) continue;
        const QString text = ToQString(symbol.meaning.text);
        PrintLine(stdout, named ? PictureLabel(report) + u'\t' + text : text);
    }
    return report.status;
}

}  // namespace

int RunRead(Arguments args) {
    const QString command = QStringLiteral("read");
    ReadSettings settings;
    auto& at = settings.at;
    auto& tries = settings.tries;
    bool& all = settings.all;
    QStringList files;
    constexpr qint64 kIntMin = std::numeric_limits<std::int32_t>::min();
    constexpr qint64 kIntMax = std::numeric_limits<std::int32_t>::max();
    while (!args.AtEnd()) {
        bool isOption = false;
        const QString arg = args.Next(&isOption);
        if (!isOption) {
            files << arg;
        } else if (arg == u"--at") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            const QStringList parts = value.split(u',');
            qint64 x = 0, y = 0;
            if (parts.size() != 2 || !ParseInt(parts[0], kIntMin, kIntMax, &x) ||
                !ParseInt(parts[1], kIntMin, kIntMax, &y)) {
                return UsageError(
                    QStringLiteral("read: --at %1: not two whole numbers X,Y (like 19,25)")
                        .arg(QuotedData(value)));
            }
            at = {std::int32_t(x), std::int32_t(y)};
        } else if (arg == u"--tries") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            qint64 n = 0;
            // The reader clamps to 1..12 itself; this only keeps the number in its range.
            if (!ParseClampedInt(value, kIntMin, kIntMax, &n)) {
                return UsageError(
                    QStringLiteral("read: --tries %1: not a whole number").arg(QuotedData(value)));
            }
            tries = std::int32_t(n);
        } else if (arg == u"--all") {
            if (args.HasInlineValue()) return NoValueExpected(command, arg);
            all = true;
        } else if (arg == u"--check" || arg == u"--full-ascii" || arg == u"--json") {
            if (args.HasInlineValue()) return NoValueExpected(command, arg);
            (arg == u"--check"  ? settings.check
             : arg == u"--json" ? settings.json
                                : settings.fullAscii) = true;
        } else if (arg == u"-h" || arg == u"--help") {
            PrintHelp();
            return kExitOk;
        } else {
            return UnknownOption(command, arg);
        }
    }
    if (files.isEmpty()) return UsageError(QStringLiteral("read: no FILE given"));
    if (tries && !at) return UsageError(QStringLiteral("read: --tries goes with --at"));
    if (all && at) return UsageError(QStringLiteral("read: --all and --at exclude each other"));
    if (files.count(QStringLiteral("-")) > 1) {
        return UsageError(QStringLiteral("read: standard input (\"-\") can be read only once"));
    }

    // Loading and reading a picture needs no fonts and no platform, so no application object
    // is made: that is most of the start-up time of a read.
    int status = kExitOk;
    const bool several = files.size() > 1;
    for (const QString& file : files) {
        QByteArray bytes;
        LoadedPicture loaded;
        QString error;
        if (file == u"-") {
            if (!ReadAllInput(file, &bytes, &error)) {
                // error already says why
            } else if (bytes.isEmpty()) {
                error = QStringLiteral("empty input");
            } else {
                const StderrSilenced quiet;
                loaded = LoadPictureData(bytes);
            }
        } else {
            const QFileInfo info(file);
            if (info.isFile() && info.size() == 0) {
                error = QStringLiteral("empty file");
            } else {
                const StderrSilenced quiet;
                loaded = LoadPicture(file);
            }
        }
        if (error.isEmpty() && !loaded.ok()) {
            error = DescribeEnglish(loaded.error);
            if (!loaded.detail.isEmpty()) error += QStringLiteral(" (") + loaded.detail + u')';
        }
        PictureReport report;
        report.file = file;
        if (!error.isEmpty()) {
            report.error = QStringLiteral("cannot read %1: %2").arg(InputName(file), error);
            report.status = kExitUsage;
        } else {
            report.page = 1;
            ReadInto(report, loaded.picture, settings);
        }
        status = std::max(status, Report(report, settings, several));
    }
    return FinishStandardOutput(status);
}

}  // namespace tarvelon
