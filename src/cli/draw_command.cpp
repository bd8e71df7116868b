#include "cli/draw_command.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

#include "canvas/picture_loader.h"
#include "canvas/qt_text.h"
#include "canvas/atomic_file.h"
#include "files/atomic_write.h"
#include "cli/batch_writer.h"
#include "cli/help_text.h"
#include "cli/print_options.h"
#include "canvas/symbol_file.h"
#include "cli/text_face_record.h"
#include "cli/usable_cores.h"
#include "symbology/code39.h"
#include "symbology/code39_variants.h"

namespace tarvelon {

const char kDrawHelp[] = R"(
Drawing:
  -o, --output FILE    the picture to write; its extension (.png, .bmp, .svg) sets the
                       format, and "-" writes PNG to standard output
                         tarvelon draw -o label.png HELLO-42
                         tarvelon draw -o - HELLO-42 > label.png
  -o, --output DIR     with --batch: an existing directory for the pictures
      --batch LIST     one symbol per line of LIST ("-" reads standard input), written to
                       DIR/00001.png, DIR/00002.png, ... by line number; an empty line is
                       skipped but keeps its number; LF and CR LF both end a line
                         tarvelon draw -o labels --batch parts.txt
                         printf 'A1\nB2\n' | tarvelon draw -o labels --batch -
      --format FORMAT  with --batch: png (default), bmp or svg
                         tarvelon draw -o labels --batch parts.txt --format svg
      --no-print-optimize
                       narrow spaces of 1 and wide of 3 columns (default 2 and 4)
                         tarvelon draw --no-print-optimize -o small.png A1
      --no-text        no human-readable line under the bars
                         tarvelon draw --no-text -o bars.bmp A1
      --check          add the modulo-43 check character
                         tarvelon draw --check -o checked.png A1
      --full-ascii     encode any ASCII text in Code 39 Full ASCII: lower case, punctuation
                       and control characters become two symbol characters ("a" is +A);
                       in print geometry too, and the human-readable line shows them
                         tarvelon draw --full-ascii -o hello.png 'Hello!'
                         tarvelon draw --full-ascii --module 0.3 -o hello.pdf 'Hello!'
      --variant NAME   draw DATA as an application standard of Code 39, in print geometry,
                       its check digit computed (or verified when given) and its line
                       printed as the standard prints it:
                         code32    Italian pharmacy code: 8 digits ("A931028462" under it)
                         pzn       PZN: 7 digits ("PZN - 12345678"); pzn7 the old 6
                         hibc-lic  HIBC: labeler, product, unit ("A123BJC5D6E71"), or the
                                   whole text from "+" with its check character
                         hibc-pas  HIBC provider data, after its "+/"
                         logmars   MIL-STD-1189: ratio 3:1, the check character, bars at
                                   least 6.35 mm (0.25 in) high
                         vin       a vehicle's 17 characters (the check digit verified
                                   when the first is 1 to 5, North America)
                         tarvelon draw --variant code32 -o box.png 93102846
                         tarvelon draw --variant logmars --module 0.254 -o part.pdf NSN-5305
      --scale N        every canvas pixel becomes N x N picture pixels, 1 to 20
                       (default 1); the text is drawn N times larger
                         tarvelon draw --scale 4 -o print.png A1
)";

namespace {

// MIL-STD-1189 (LOGMARS): wide elements three times the narrow ones, bars at least a
// quarter of an inch high.
constexpr double kLogmarsRatio = 3.0;
constexpr double kLogmarsMinHeightMm = 0.25 * kMmPerInch;
constexpr int kMinScale = 1;
constexpr int kMaxScale = 20;
// Files a thread draws before it writes them: drawing and the kernel's file code each run
// longer with their own code and data in the processor's caches (one at a time cost more
// processor time; docs/speed.md has the figures).
constexpr std::size_t kFilesPerHandOver = 32;

struct DrawRequest {
    BarOptions options;
    int scale = 1;
    QString output;
    QString batchList;
    bool batch = false;
    std::optional<SymbolFormat> format;
    QString data;
    bool hasData = false;
    bool fullAscii = false;
    Variant variant = Variant::None;
    PrintRequest print;
};

// The symbol characters to draw for data: the data itself, or its Full ASCII spelling.
// False with the reason when Full ASCII cannot spell it.
bool SymbolData(const DrawRequest& request, const QString& data, std::u16string* symbol,
                QString* error) {
    if (request.fullAscii) return FullAsciiSymbols(data, symbol, error);
    *symbol = ToU16(data);
    return true;
}

// The directory must exist and take a new file before any symbol is drawn.
QString CheckOutputDirectory(const QString& dir) {
    const QFileInfo info(dir);
    if (!info.exists()) return QStringLiteral("no such directory");
    if (!info.isDir()) return QStringLiteral("not a directory");
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".tarvelon-probe-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("directory not writable (%1)").arg(probe.errorString());
    return {};
}

// Temporary files of a batch killed outright (SIGKILL) are removed by the next one.
void ReportStaleTemporaries(const QString& dir) {
    const QStringList stale = RemoveStaleTemporaries(
        dir, QRegularExpression(QStringLiteral("[0-9]{5,}\\.(png|bmp|svg)")));
    if (stale.isEmpty()) return;
    const qsizetype shown = std::min<qsizetype>(stale.size(), 3);
    PrintError(
        QStringLiteral("removed %1 stale temporary file%2 of an interrupted batch from %3: %4%5")
            .arg(stale.size())
            .arg(stale.size() == 1 ? "" : "s")
            .arg(Quoted(dir), stale.mid(0, shown).join(QStringLiteral(", ")),
                 stale.size() > shown ? QStringLiteral(", ...") : QString()));
}

// Whether the renderer draws bars for every code unit of data, upper-cased as it does.
bool AllDrawable(std::u16string_view data) {
    return !data.empty() && std::all_of(data.begin(), data.end(), [](char16_t c) {
        return CharValue(QtUpperCaseUnit(c), false) != kInvalidChar;
    });
}

int DrawOne(const DrawRequest& request) {
    SymbolFormat format = SymbolFormat::Png;
    const bool toStdout = request.output == u"-";
    if (!toStdout && !FormatFromName(request.output, true, &format)) {
        return UsageError(
            QStringLiteral("draw: cannot tell the format of %1: use .png, .bmp or .svg")
                .arg(Quoted(request.output)));
    }
    if (!toStdout) {
        const QFileInfo info(request.output);
        if (info.isDir()) {
            PrintError(
                QStringLiteral("cannot write %1: is a directory").arg(Quoted(request.output)));
            return kExitUsage;
        }
        const QFileInfo parent(info.absolutePath());
        if (!parent.isDir()) {
            PrintError(QStringLiteral("cannot write %1: no such directory %2")
                           .arg(Quoted(request.output), Quoted(info.path())));
            return kExitUsage;
        }
    }
    std::u16string data;
    QString refusal;
    const bool valid = SymbolData(request, request.data, &data, &refusal);
    // Fonts are the application object's slowest part to set up: most of a small draw's
    // start-up. Bars alone need none; the renderer prints the human-readable line, the
    // check character's "_C" and why data is refused, and SVG names its font.
    std::optional<HeadlessApp> app;
    if (request.options.HumanReadable || request.options.CheckChar || format == SymbolFormat::Svg ||
        !valid || !AllDrawable(data))
        app.emplace();
    SymbolEncoder encoder(request.options, request.scale, format);
    EncodedSymbol symbol;
    if (!valid)
        symbol.error = refusal;
    else
        symbol = encoder.Encode(data);
    if (!symbol.ok()) {
        PrintError(
            QStringLiteral("cannot draw %1: %2").arg(QuotedData(request.data), symbol.error));
        return kExitUsage;
    }
    const std::string_view bytes(symbol.bytes.constData(), std::size_t(symbol.bytes.size()));
    const int status =
        toStdout ? WriteStandardOutput(bytes)
                 : WriteOutputFile(ToU16(request.output),
                                   QFile::encodeName(request.output).toStdString(), bytes);
    // The next draw of this kind can then print its line without Qt, in tarvelon.
    if (status == kExitOk && format == SymbolFormat::Png &&
        (request.options.HumanReadable || request.options.CheckChar))
        (void)KeepTextFaceFor(request.scale);
    return status;
}

struct BatchLine {
    qsizetype number;  // 1-based
    QString data;
};

// No symbol of a megabyte's data fits in a picture; a longer line is no list of data (a
// device such as /dev/zero, say), and reading on would only fill memory.
constexpr qint64 kMaxBatchLineBytes = qint64{1} << 20;
// Lines are drawn a part at a time, so that a list of any length takes bounded memory.
constexpr std::size_t kBatchPartLines = 16384;
constexpr qint64 kBatchPartBytes = qint64{64} << 20;

// Reads a batch list line by line: LF and CR LF end a line, empty lines are skipped but keep
// their numbers.
class BatchList {
  public:
    explicit BatchList(const QString& name) : m_name(name) {}

    /// False with the reason when the list cannot be opened.
    bool Open(QString* error) {
        if (m_name == u"-") {
            if (m_file.open(stdin, QIODevice::ReadOnly)) return true;
            *error = m_file.errorString();
            return false;
        }
        const QFileInfo info(m_name);
        if (!info.exists()) {
            *error = DescribeEnglish(PictureError::Missing);
            return false;
        }
        if (info.isDir()) {
            *error = DescribeEnglish(PictureError::IsDirectory);
            return false;
        }
        m_file.setFileName(m_name);
        if (m_file.open(QIODevice::ReadOnly)) return true;
        *error = DescribeEnglish(PictureError::Unreadable) + QStringLiteral(" (") +
                 m_file.errorString() + u')';
        return false;
    }

    /// The next part of the list into lines (emptied first); false with the reason, naming
    /// the line, when the list cannot be read on. An empty part is the end of the list.
    bool ReadPart(std::vector<BatchLine>* lines, QString* error) {
        lines->clear();
        qint64 partBytes = 0;
        QByteArray line;
        while (lines->size() < kBatchPartLines && partBytes < kBatchPartBytes) {
            if (!NextLine(&line, error)) return false;
            if (m_atEnd && line.isNull()) return true;
            ++m_number;
            if (line.endsWith('\r')) line.chop(1);
            if (line.size() > kMaxBatchLineBytes) return LineTooLong(error);
            if (line.isEmpty()) continue;
            partBytes += line.size();
            lines->push_back({m_number, QString::fromUtf8(line)});
        }
        return true;
    }

    /// The number of the next line, or 0 at the end of the list (reading on to tell).
    qsizetype NextNumber() {
        while (m_pos >= m_buffer.size() && !m_atEnd) {
            m_buffer = m_file.read(64 * 1024);
            m_pos = 0;
            if (m_buffer.isEmpty()) m_atEnd = true;
        }
        return m_pos < m_buffer.size() ? m_number + 1 : 0;
    }

  private:
    bool LineTooLong(QString* error) const {
        *error = QStringLiteral("line %1 is longer than %2 bytes")
                     .arg(QString::number(m_number), QString::number(kMaxBatchLineBytes));
        return false;
    }

    // The next line without its LF, or a null array at the end of the list. The file is read
    // in pieces (a line may hold NUL bytes, which the C library's line reading stops at).
    bool NextLine(QByteArray* line, QString* error) {
        constexpr qint64 kPieceBytes = 64 * 1024;
        qsizetype scanFrom = m_pos;
        for (;;) {
            const qsizetype newline = m_buffer.indexOf('\n', scanFrom);
            if (newline >= 0) {
                *line = m_buffer.mid(m_pos, newline - m_pos);
                m_pos = newline + 1;
                return true;
            }
            if (m_buffer.size() - m_pos > kMaxBatchLineBytes + 1) {  // + 1: a CR before the LF
                ++m_number;
                return LineTooLong(error);
            }
            if (m_atEnd) {
                *line = m_pos < m_buffer.size() ? m_buffer.mid(m_pos) : QByteArray();
                m_pos = m_buffer.size();
                return true;
            }
            m_buffer.remove(0, m_pos);
            m_pos = 0;
            scanFrom = m_buffer.size();
            const QByteArray piece = m_file.read(kPieceBytes);
            if (piece.isEmpty()) {
                if (m_file.error() != QFileDevice::NoError) {
                    *error = m_file.errorString();
                    return false;
                }
                m_atEnd = true;
            }
            m_buffer += piece;
        }
    }

  private:
    QString m_name;
    QFile m_file;
    qsizetype m_number = 0;
    QByteArray m_buffer;
    qsizetype m_pos = 0;  // where the next line begins in m_buffer
    bool m_atEnd = false;
};

int DrawBatch(const DrawRequest& request) {
    const SymbolFormat format = request.format.value_or(SymbolFormat::Png);
    if (const QString error = CheckOutputDirectory(request.output); !error.isEmpty()) {
        PrintError(QStringLiteral("cannot write to %1: %2").arg(Quoted(request.output), error));
        return kExitUsage;
    }
    ReportStaleTemporaries(request.output);
    BatchList list(request.batchList);
    QString readError;
    if (!list.Open(&readError)) {
        PrintError(
            QStringLiteral("cannot read %1: %2").arg(InputName(request.batchList), readError));
        return kExitUsage;
    }
    const QDir dir(request.output);
    const QString extension = FormatExtension(format);
    const QString listName =
        request.batchList == u"-" ? QStringLiteral("standard input") : request.batchList;

    HeadlessApp app;
    // The line is printed from the font's kept face where it has one (keeping it first), on
    // plain pixels: the same files at less processor time per symbol than Qt's text.
    std::optional<TextFace> face;
    if (format == SymbolFormat::Png &&
        (request.options.HumanReadable || request.options.CheckChar)) {
        face = KeepTextFaceFor(request.scale);
    }
    std::vector<BatchLine> lines;
    std::vector<QString> refusals;
    std::atomic<std::size_t> nextLine{0};
    BatchWriter writer;
    bool anyRefused = false;

    // Each thread draws on its own canvas; the files are the same whichever thread draws.
    auto work = [&] {
        SymbolEncoder encoder(request.options, request.scale, format);
        encoder.PrintLineIn(face ? &*face : nullptr);
        std::vector<DrawnFile> drawn;
        for (std::size_t i = nextLine++; i < lines.size() && !writer.Stopped(); i = nextLine++) {
            std::u16string data;
            if (!SymbolData(request, lines[i].data, &data, &refusals[i])) continue;
            EncodedSymbol symbol = encoder.Encode(data);
            if (!symbol.ok()) {
                refusals[i] = symbol.error;
                continue;
            }
            const QString path = dir.filePath(
                QStringLiteral("%1.%2").arg(lines[i].number, 5, 10, QChar(u'0')).arg(extension));
            drawn.push_back({i, path, std::move(symbol.bytes)});
            if (drawn.size() >= kFilesPerHandOver) writer.HandOver(drawn);
        }
        if (!drawn.empty() && !writer.Stopped()) writer.HandOver(drawn);
        writer.Finish();
    };
    bool listFailed = false;
    while (!listFailed && !writer.Stopped()) {
        // The lines read before a fault in the list are still drawn.
        listFailed = !list.ReadPart(&lines, &readError);
        if (lines.empty()) break;
        refusals.assign(lines.size(), QString());
        writer.Start(lines.size());
        nextLine = 0;
        const std::size_t threadCount =
            BatchThreads(lines.size(), UsableCores(), ForcedBatchThreads());
        WorkerPool::Shared().Run(threadCount, threadCount, [&](std::size_t) { work(); });

        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (refusals[i].isEmpty()) continue;
            anyRefused = true;
            PrintError(listName + u':' + QString::number(lines[i].number) +
                       QStringLiteral(": cannot draw ") + QuotedData(lines[i].data) +
                       QStringLiteral(": ") + refusals[i]);
        }
    }
    QString writeError = writer.Error();
    if (writeError.isEmpty()) {
        if (const QString error = FlushToDisk(request.output); !error.isEmpty()) {
            writeError =
                QStringLiteral("cannot flush %1 to disk: %2").arg(Quoted(request.output), error);
        }
    }
    if (listFailed) {
        PrintError(
            QStringLiteral("cannot read %1: %2").arg(InputName(request.batchList), readError));
    }
    if (!writeError.isEmpty()) {
        // A write stopped by SIGINT, SIGTERM or SIGHUP: the signal ends the process.
        AwaitInterruption();
        PrintError(writeError);
        // Threads that were drawing when the write failed dropped their files: each line
        // not written is named.
        if (writer.Stopped()) {
            const QString notWritten = NotWrittenOfBatch(listName, lines, writer.Written(), refusals,
                                                         listFailed ? 0 : list.NextNumber());
            if (!notWritten.isEmpty()) PrintError(notWritten);
        }
    }
    if (listFailed || !writeError.isEmpty()) return kExitUsage;
    return anyRefused ? kExitSomeFailed : kExitOk;
}

// The options a variant's standard fixes; kExitOk, or kExitUsage with the message printed.
int CheckVariantGeometry(const DrawRequest& request) {
    if (request.variant == Variant::None) return kExitOk;
    const QString name = QString::fromLatin1(VariantName(request.variant));
    if (request.options.CheckChar == 1) {
        return UsageError(QStringLiteral("draw: --check with --variant %1: the standard sets the "
                                         "symbol's check, which the variant draws itself")
                              .arg(name));
    }
    if (request.fullAscii) {
        return UsageError(
            QStringLiteral("draw: --full-ascii with --variant %1: the standard fixes the symbol "
                           "characters")
                .arg(name));
    }
    if (request.variant == Variant::Logmars) {
        const PrintSettings& settings = request.print.settings;
        if (settings.ratio != kLogmarsRatio) {
            return UsageError(
                QStringLiteral("draw: --variant logmars: MIL-STD-1189 fixes the wide-to-narrow "
                               "ratio at 3:1, not %1")
                    .arg(QString::number(settings.ratio)));
        }
        if (settings.heightMm != 0 && settings.heightMm < kLogmarsMinHeightMm) {
            return UsageError(
                QStringLiteral("draw: --variant logmars: MIL-STD-1189 asks for bars at least "
                               "6.35 mm (0.25 in) high, not %1 mm")
                    .arg(QString::number(settings.heightMm)));
        }
    }
    return kExitOk;
}

// Print geometry takes the same output, list and data; the canvas's own options do not apply.
int DrawPrint(const DrawRequest& request) {
    if (request.scale != 1) {
        return UsageError(QStringLiteral(
            "draw: --scale magnifies the window's drawing; print geometry sets its size with "
            "--module and --dpi"));
    }
    if (request.options.PrintOptimize == 0) {
        return UsageError(QStringLiteral(
            "draw: --no-print-optimize is for the window's drawing; print geometry widens "
            "spaces with --bar-reduction"));
    }
    PrintJob job;
    job.print = request.print;
    job.output = request.output;
    job.batchList = request.batchList;
    job.batch = request.batch;
    job.data = request.data;
    job.hasData = request.hasData;
    job.fullAscii = request.fullAscii;
    job.variant = request.variant;
    if (const int status = CheckVariantGeometry(request); status != kExitOk) return status;
    job.print.settings.humanReadable = request.options.HumanReadable == 1;
    job.print.settings.checkChar = request.options.CheckChar == 1;
    if (request.format) {
        if (*request.format == SymbolFormat::Bmp)
            return UsageError(
                QStringLiteral("draw: --format bmp: print geometry writes png, svg, pdf or eps"));
        job.print.format =
            *request.format == SymbolFormat::Svg ? PrintFormat::Svg : PrintFormat::Png;
    }
    if (request.batch) {
        if (request.hasData) {
            return UsageError(
                QStringLiteral("draw: DATA %1 given with --batch; the data comes from the list")
                    .arg(Quoted(request.data)));
        }
    } else {
        if (!request.hasData) return UsageError(QStringLiteral("draw: no DATA given"));
        if (request.data.isEmpty()) return UsageError(QStringLiteral("draw: DATA is empty"));
    }
    return RunPrintDraw(job);
}

}  // namespace

int RunDraw(Arguments args) {
    const QString command = QStringLiteral("draw");
    DrawRequest request;
    bool hasOutput = false;
    while (!args.AtEnd()) {
        bool isOption = false;
        const QString arg = args.Next(&isOption);
        if (!isOption) {
            if (request.hasData) {
                return UsageError(QStringLiteral("draw: more than one DATA (%1 and %2); quote data "
                                                 "with spaces")
                                      .arg(QuotedData(request.data), QuotedData(arg)));
            }
            request.data = arg;
            request.hasData = true;
            continue;
        }
        const bool flag = arg == u"--no-print-optimize" || arg == u"--no-text" ||
                          arg == u"--check" || arg == u"--full-ascii";
        if (flag && args.HasInlineValue()) return NoValueExpected(command, arg);
        if (arg == u"--no-print-optimize") {
            request.options.PrintOptimize = 0;
        } else if (arg == u"--no-text") {
            request.options.HumanReadable = 0;
        } else if (arg == u"--check") {
            request.options.CheckChar = 1;
        } else if (arg == u"--full-ascii") {
            request.fullAscii = true;
        } else if (arg == u"--variant") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            const std::optional<Variant> variant = VariantFromName(value.toStdString());
            if (!variant) {
                return UsageError(QStringLiteral("draw: --variant %1: not code32, pzn, pzn7, "
                                                 "hibc-lic, hibc-pas, logmars or vin")
                                      .arg(QuotedData(value)));
            }
            request.variant = *variant;
        } else if (arg == u"--scale") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            qint64 scale = 0;
            if (!ParseInt(value, kMinScale, kMaxScale, &scale)) {
                return UsageError(
                    QStringLiteral("draw: --scale %1: not a whole number from %2 to %3")
                        .arg(QuotedData(value), QString::number(kMinScale),
                             QString::number(kMaxScale)));
            }
            request.scale = int(scale);
        } else if (arg == u"-o" || arg == u"--output") {
            if (!args.Value(arg, &request.output)) return kExitUsage;
            if (request.output.isEmpty())
                return UsageError(QStringLiteral("draw: %1 is empty").arg(arg));
            hasOutput = true;
        } else if (arg == u"--batch") {
            if (!args.Value(arg, &request.batchList)) return kExitUsage;
            if (request.batchList.isEmpty())
                return UsageError(QStringLiteral("draw: --batch is empty"));
            request.batch = true;
        } else if (arg == u"--format") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            SymbolFormat format;
            PrintFormat printFormat;
            if (FormatFromName(value, false, &format)) {
                request.format = format;
            } else if (PrintFormatFromName(value, false, &printFormat)) {
                request.print.format = printFormat;
            } else {
                return UsageError(QStringLiteral("draw: --format %1: not png, bmp, svg, pdf or eps")
                                      .arg(QuotedData(value)));
            }
        } else if (int status = -1; ParsePrintOption(arg, args, &request.print, &status)) {
            if (status >= 0) return status;
        } else if (arg == u"-h" || arg == u"--help") {
            PrintHelp();
            return kExitOk;
        } else {
            return UnknownOption(command, arg);
        }
    }
    if (!hasOutput) return UsageError(QStringLiteral("draw: no output given (-o FILE or -o DIR)"));
    if (PrintFormat vector; request.print.active || request.variant != Variant::None ||
                            request.print.format ||
                            (!request.batch && PrintFormatFromName(request.output, true, &vector) &&
                             (vector == PrintFormat::Pdf || vector == PrintFormat::Eps))) {
        return DrawPrint(request);
    }
    if (request.batch) {
        if (request.hasData) {
            return UsageError(
                QStringLiteral("draw: DATA %1 given with --batch; the data comes from the list")
                    .arg(QuotedData(request.data)));
        }
        if (request.output == u"-") {
            return UsageError(
                QStringLiteral("draw: --batch writes into a directory, not to standard output"));
        }
        return DrawBatch(request);
    }
    if (request.format) {
        return UsageError(
            QStringLiteral("draw: --format goes with --batch; FILE's extension sets the format"));
    }
    if (!request.hasData) return UsageError(QStringLiteral("draw: no DATA given"));
    if (request.data.isEmpty()) return UsageError(QStringLiteral("draw: DATA is empty"));
    return DrawOne(request);
}

}  // namespace tarvelon
