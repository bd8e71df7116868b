#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "canvas/qt_text.h"
#include "canvas/atomic_file.h"
#include "files/atomic_write.h"
#include "cli/print_options.h"
#include "canvas/sheet_writer.h"
#include "cli/usable_cores.h"

namespace tarvelon {
namespace {

// Below this many lines per thread, starting a thread costs more than it saves.
constexpr std::size_t kLinesPerThread = 64;

QString Mm(double value) { return QString::number(value, 'f', 1); }

struct ListLine {
    qsizetype number;  // 1-based
    QString data;
};

// LF and CR LF end a line; an empty line is left out but keeps its number.
std::vector<ListLine> SplitList(const QByteArray& bytes) {
    std::vector<ListLine> lines;
    qsizetype number = 0;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size();
        ++number;
        qsizetype length = end - start;
        if (length > 0 && bytes[end - 1] == '\r') --length;
        if (length > 0)
            lines.push_back({number, QString::fromUtf8(bytes.constData() + start, length)});
        start = end + 1;
    }
    return lines;
}

bool ReadList(const QString& name, std::vector<ListLine>* lines) {
    QByteArray bytes;
    QString error;
    if (!ReadAllInput(name, &bytes, &error)) {
        PrintError(QStringLiteral("cannot read %1: %2").arg(InputName(name), error));
        return false;
    }
    *lines = SplitList(bytes);
    return true;
}

QString ListName(const QString& name) {
    return name == u"-" ? QStringLiteral("standard input") : name;
}

void ReportRefusal(const QString& list, const ListLine& line, const QString& reason) {
    PrintError(QStringLiteral("%1:%2: cannot draw %3: %4")
                   .arg(ListName(list))
                   .arg(line.number)
                   .arg(Quoted(line.data), reason));
}

// The symbol characters of one label: the data itself, its Full ASCII spelling, or the
// variant's symbol with the line its standard prints in *line; false with the reason when
// Full ASCII cannot spell it or the variant refuses it.
bool LabelSymbols(const PrintJob& job, const QString& data, std::u16string* symbol, QString* error,
                  std::u16string* line) {
    if (job.variant != Variant::None) {
        VariantSymbol variant = EncodeVariant(job.variant, ToU16(data));
        if (!variant.ok()) {
            *error = ToQString(variant.reason);
            return false;
        }
        *symbol = std::move(variant.symbol);
        *line = std::move(variant.humanReadable);
        return true;
    }
    if (job.fullAscii) return FullAsciiSymbols(data, symbol, error);
    *symbol = ToU16(data);
    return true;
}

// The file's directory must exist before anything is drawn.
bool CheckFileTarget(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        PrintError(QStringLiteral("cannot write %1: is a directory").arg(Quoted(path)));
        return false;
    }
    if (!QFileInfo(info.absolutePath()).isDir()) {
        PrintError(QStringLiteral("cannot write %1: no such directory %2")
                       .arg(Quoted(path), Quoted(info.path())));
        return false;
    }
    return true;
}

int DrawPrintOne(const PrintJob& job) {
    PrintFormat format = PrintFormat::Png;
    const bool toStdout = job.output == u"-";
    if (!toStdout && !PrintFormatFromName(job.output, true, &format)) {
        return UsageError(QStringLiteral("draw: cannot tell the print format of %1: use .png, "
                                         ".svg, .pdf or .eps")
                              .arg(Quoted(job.output)));
    }
    if (!toStdout && !CheckFileTarget(job.output)) return kExitUsage;
    HeadlessApp app;
    const PrintEncoder encoder(job.print.settings, job.print.dpi, format);
    std::u16string data, line;
    EncodedSymbol symbol;
    if (LabelSymbols(job, job.data, &data, &symbol.error, &line))
        symbol = encoder.Encode(data, line);
    if (!symbol.ok()) {
        PrintError(QStringLiteral("cannot draw %1: %2").arg(Quoted(job.data), symbol.error));
        return kExitUsage;
    }
    if (toStdout) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) ||
            out.write(symbol.bytes) != symbol.bytes.size() || !out.flush()) {
            PrintError(QStringLiteral("cannot write standard output: %1").arg(out.errorString()));
            return kExitUsage;
        }
        return kExitOk;
    }
    if (const QString error = WriteFileAtomically(job.output, symbol.bytes, true);
        !error.isEmpty()) {
        PrintError(QStringLiteral("cannot write %1: %2").arg(Quoted(job.output), error));
        return kExitUsage;
    }
    return kExitOk;
}

int DrawPrintBatch(const PrintJob& job) {
    const PrintFormat format = job.print.format.value_or(PrintFormat::Png);
    const QFileInfo info(job.output);
    QString dirError;
    if (!info.exists()) {
        dirError = QStringLiteral("no such directory");
    } else if (!info.isDir()) {
        dirError = QStringLiteral("not a directory");
    } else {
        QTemporaryFile probe(QDir(job.output).filePath(QStringLiteral(".tarvelon-probe-XXXXXX")));
        if (!probe.open())
            dirError = QStringLiteral("directory not writable (%1)").arg(probe.errorString());
    }
    if (!dirError.isEmpty()) {
        PrintError(QStringLiteral("cannot write to %1: %2").arg(Quoted(job.output), dirError));
        return kExitUsage;
    }
    std::vector<ListLine> lines;
    if (!ReadList(job.batchList, &lines)) return kExitUsage;
    const QDir dir(job.output);
    const QString extension = PrintFormatExtension(format);

    HeadlessApp app;
    const PrintEncoder encoder(job.print.settings, job.print.dpi, format);
    std::vector<QString> refusals(lines.size());
    std::vector<std::atomic<bool>> written(lines.size());
    std::atomic<bool> stop{false};
    std::mutex writeErrorMutex;
    QString writeError;
    const std::size_t threadCount =
        std::clamp<std::size_t>(lines.size() / kLinesPerThread, 1, UsableCores());
    WorkerPool::Shared().Run(lines.size(), threadCount, [&](std::size_t i) {
        if (stop) return;
        std::u16string data, line;
        if (!LabelSymbols(job, lines[i].data, &data, &refusals[i], &line)) return;
        const EncodedSymbol symbol = encoder.Encode(data, line);
        if (!symbol.ok()) {
            refusals[i] = symbol.error;
            return;
        }
        const QString path = dir.filePath(
            QStringLiteral("%1.%2").arg(lines[i].number, 5, 10, QChar(u'0')).arg(extension));
        if (const QString error = WriteFileAtomically(path, symbol.bytes, false); error.isEmpty()) {
            written[i] = true;
        } else {
            const std::lock_guard lock(writeErrorMutex);
            if (writeError.isEmpty())
                writeError = QStringLiteral("cannot write %1: %2").arg(Quoted(path), error);
            stop = true;
        }
    });

    bool anyRefused = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (refusals[i].isEmpty()) continue;
        anyRefused = true;
        ReportRefusal(job.batchList, lines[i], refusals[i]);
    }
    if (writeError.isEmpty()) {
        if (const QString error = FlushToDisk(job.output); !error.isEmpty())
            writeError =
                QStringLiteral("cannot flush %1 to disk: %2").arg(Quoted(job.output), error);
    }
    if (!writeError.isEmpty()) {
        // A write stopped by SIGINT, SIGTERM or SIGHUP: the signal ends the process.
        AwaitInterruption();
        PrintError(writeError);
        // Other threads went on until they saw the stop: each line not written is named.
        if (stop) {
            const QString notWritten =
                NotWrittenOfBatch(ListName(job.batchList), lines, written, refusals, 0);
            if (!notWritten.isEmpty()) PrintError(notWritten);
        }
        return kExitUsage;
    }
    return anyRefused ? kExitSomeFailed : kExitOk;
}

// The sheet is written into a file without a name beside the target as the labels are
// drawn, and takes its name only once the whole document is out; a write that fails (a full
// disk) stops the drawing at the label it happened at.
int DrawSheet(const PrintJob& job) {
    const PrintRequest& print = job.print;
    if (!CheckFileTarget(job.output)) return kExitUsage;
    std::vector<ListLine> lines;
    if (!ReadList(job.batchList, &lines)) return kExitUsage;

    HeadlessApp app;
    AtomicFileDevice file(job.output);
    const SheetLayout layout{print.pageMm, print.columns, print.rows, print.marginsMm, print.gapMm};
    const QSizeF cell = SheetCellMm(layout);
    const PrintEncoder encoder(print.settings, print.dpi, PrintFormat::Pdf);
    bool anyRefused = false;
    bool failed = false;
    {
        SheetWriter sheet(&file, layout);
        for (const ListLine& line : lines) {
            std::u16string data, humanReadable;
            if (QString refusal; !LabelSymbols(job, line.data, &data, &refusal, &humanReadable)) {
                anyRefused = true;
                ReportRefusal(job.batchList, line, refusal);
                continue;
            }
            const PrintLayout layout = encoder.Layout(data, humanReadable);
            if (!layout.ok()) {
                anyRefused = true;
                ReportRefusal(job.batchList, line, ToQString(layout.error));
                continue;
            }
            if (!sheet.Fits(layout)) {
                anyRefused = true;
                ReportRefusal(job.batchList, line,
                              QStringLiteral("the label is %1 x %2 mm, larger than a cell of the "
                                             "%3x%4 grid, %5 x %6 mm")
                                  .arg(Mm(layout.labelWidth), Mm(layout.labelHeight))
                                  .arg(print.columns)
                                  .arg(print.rows)
                                  .arg(Mm(cell.width()), Mm(cell.height())));
                continue;
            }
            if (!sheet.Add(layout) || !file.Failure().isEmpty()) {
                failed = true;
                break;
            }
        }
        if (!failed && !sheet.Finish()) failed = true;
    }
    QString error = file.Failure();
    if (error.isEmpty() && failed) error = QStringLiteral("the PDF writer failed");
    if (error.isEmpty()) error = file.Commit();
    if (!error.isEmpty()) {
        PrintError(QStringLiteral("cannot write %1: %2").arg(Quoted(job.output), error));
        return kExitUsage;
    }
    return anyRefused ? kExitSomeFailed : kExitOk;
}

}  // namespace

int RunPrintDraw(const PrintJob& job) {
    const PrintRequest& print = job.print;
    if (const int status = CheckPrintRequest(print); status != kExitOk) return status;
    if (print.sheetLayoutGiven && !print.sheet)
        return UsageError(QStringLiteral("draw: --grid, --margins and --gap go with --sheet"));
    if (print.sheet) {
        if (!job.batch) return UsageError(QStringLiteral("draw: --sheet goes with --batch LIST"));
        PrintFormat format = PrintFormat::Png;
        if ((print.format && *print.format != PrintFormat::Pdf) || job.output == u"-" ||
            !PrintFormatFromName(job.output, true, &format) || format != PrintFormat::Pdf) {
            return UsageError(
                QStringLiteral("draw: --sheet writes one PDF file: give -o FILE.pdf (not %1)")
                    .arg(Quoted(job.output)));
        }
        return DrawSheet(job);
    }
    if (job.batch) return DrawPrintBatch(job);
    if (print.format) {
        return UsageError(
            QStringLiteral("draw: --format goes with --batch; FILE's extension sets the format"));
    }
    return DrawPrintOne(job);
}

}  // namespace tarvelon
