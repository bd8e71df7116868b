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
#include "cli/find_symbol.h"
#include "cli/help_text.h"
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
      --tries N        with --at: also try the rows below Y, N rows in all (1 to 12;
                       values outside are clamped; default 1)
                         tarvelon read --at 19,20 --tries 5 scan.bmp
  FILE "-"             reads the picture from standard input
                         tarvelon read - < scan.png
)";

namespace {

struct ReadOutcome {
    std::vector<std::u16string> texts;  // top to bottom; empty on failure
    std::u16string failure;             // the reader's error text when nothing read
};

// Pure black drawings read by the exact search, as fast as ever; anything else is scanned.
// With all, the scan comes first, since the exact search stops at one symbol.
ReadOutcome ReadPicture(const QImageCanvas& canvas, const QImage& picture, bool all) {
    ReadOutcome outcome;
    std::u16string exact;
    if (!all) {
        exact = FindSymbol(canvas, canvas.SizePx().width(), canvas.SizePx().height());
        if (!IsReadError(exact)) {
            outcome.texts.push_back(exact);
            return outcome;
        }
    }
    const QImage luma = LumaPicture(picture);
    ScanResult scan = ScanPicture(ViewOf(luma));
    for (ScannedSymbol& symbol : scan.symbols) outcome.texts.push_back(std::move(symbol.text));
    if (!outcome.texts.empty()) return outcome;
    if (all) {
        exact = FindSymbol(canvas, canvas.SizePx().width(), canvas.SizePx().height());
        if (!IsReadError(exact)) {
            outcome.texts.push_back(exact);
            return outcome;
        }
    }
    outcome.failure = scan.failure.empty() ? exact : scan.failure;
    return outcome;
}

}  // namespace

int RunRead(Arguments args) {
    const QString command = QStringLiteral("read");
    std::optional<std::pair<std::int32_t, std::int32_t>> at;
    std::optional<std::int32_t> tries;
    bool all = false;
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
                        .arg(Quoted(value)));
            }
            at = {std::int32_t(x), std::int32_t(y)};
        } else if (arg == u"--tries") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            qint64 n = 0;
            if (!ParseInt(value, std::numeric_limits<qint64>::min(),
                          std::numeric_limits<qint64>::max(), &n)) {
                return UsageError(
                    QStringLiteral("read: --tries %1: not a whole number").arg(Quoted(value)));
            }
            // The reader clamps to 1..12 itself; this only keeps the number in its range.
            tries = std::int32_t(std::clamp<qint64>(n, kIntMin, kIntMax));
        } else if (arg == u"--all") {
            if (args.HasInlineValue()) return NoValueExpected(command, arg);
            all = true;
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
    QImageCanvas canvas;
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
        if (!error.isEmpty()) {
            PrintError(QStringLiteral("cannot read %1: %2").arg(InputName(file), error));
            status = std::max(status, kExitUsage);
            continue;
        }
        canvas.SetPicture(loaded.picture);
        const QString name = file == u"-" ? QStringLiteral("standard input") : file;
        ReadOutcome outcome;
        if (at) {
            std::u16string result =
                ReadBarcode(canvas, at->first, at->second, tries.value_or(1), 3);
            if (IsReadError(result))
                outcome.failure = std::move(result);
            else
                outcome.texts.push_back(std::move(result));
        } else {
            outcome = ReadPicture(canvas, loaded.picture, all);
        }
        if (outcome.texts.empty()) {
            PrintError(QStringLiteral("%1: %2").arg(name, ToQString(outcome.failure)));
            status = std::max(status, kExitSomeFailed);
            continue;
        }
        for (const std::u16string& text : outcome.texts)
            PrintLine(stdout, several ? file + u'\t' + ToQString(text) : ToQString(text));
    }
    std::fflush(stdout);
    return status;
}

}  // namespace tarvelon
