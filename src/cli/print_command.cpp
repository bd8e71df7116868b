/*
 * Turns a draw request with print geometry into one image, a directory of images or a PDF sheet.
 * RunPrintDraw checks the options against each other and picks the path; there LabelSymbols turns
 * a label's text into symbol characters, a PrintEncoder encodes or lays them out, and the result
 * goes out through an atomic write or standard output. In a batch or on a sheet a refused label is
 * reported with its line number and the run goes on, while a failed write ends it. The batch draws
 * on several threads that share result slots and a stop flag, then builds its index in list order.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "canvas/atomic_file.h"
#include "canvas/qt_text.h"
#include "cli/print_options.h"
#include "files/atomic_write.h"
#include "canvas/sheet_writer.h"
#include "cli/draw_request.h"
#include "cli/usable_cores.h"
#include "lang/qt_catalogue.h"

namespace tarvelon {
namespace {

// Below this many lines per thread, starting a thread costs more than it saves.
constexpr std::size_t kLinesPerThread = 64;

// One decimal, for lengths compared in a message: 63.5 gives "63.5" and 70 gives "70.0".
QString Mm(double value) { return QString::number(value, 'f', 1); }

// The number is the line's place in the list as the user sees it, so numbers can have gaps. The
// sheet path leaves file empty.
struct ListLine {
    qsizetype number;  // 1-based
    QString data;
    QString file;  // in a batch of files, the name of its file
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
        // The length test comes first: on an empty line end - 1 would be the previous line's
        // newline, or -1 at the start of the list. A single CR is dropped, so a line holding just
        // a CR counts as empty too.
        if (length > 0 && bytes[end - 1] == '\r') --length;
        if (length > 0)
            lines.push_back(
                {number, QString::fromUtf8(bytes.constData() + start, length), QString()});
        start = end + 1;
    }
    return lines;
}

// Prints its own error, so a caller has only to return a status. On failure *lines keeps what it
// held.
bool ReadList(const QString& name, std::vector<ListLine>* lines) {
    QByteArray bytes;
    QString error;
    if (!ReadAllInput(name, &bytes, &error)) {
        PrintError(QTr("read", "cannot read %1: %2").arg(InputName(name), error));
        return false;
    }
    *lines = SplitList(bytes);
    return true;
}

void ReportRefusal(const DrawRequest& request, const ListLine& line, const QString& reason) {
    // One pass over the markers, so that a "%2" in the list's name stays as it is.
    PrintError(QTr("cli", "%1:%2: cannot draw %3: %4")
                   .arg(request.ListName(), QString::number(line.number), Quoted(line.data),
                        RendererMessage(reason)));
}

// The symbol characters of one label: the data itself, its Full ASCII spelling, or the
// variant's symbol with the line its standard prints in *line; false with the reason when
// Full ASCII cannot spell it or the variant refuses it.
bool LabelSymbols(const DrawRequest& job, const QString& data, std::u16string* symbol,
                  QString* error, std::u16string* line) {
    // A variant takes precedence over Full ASCII. The two paths below leave *line as it was, so
    // callers pass in an empty string and hand it on to the encoder either way.
    if (job.variant != Variant::None) {
        VariantSymbol variant = EncodeVariant(job.variant, ToU16(data), job.vinPrefix);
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
        PrintError(QTr("cli", "cannot write %1: is a directory").arg(Quoted(path)));
        return false;
    }
    // The absolute path resolves a bare name such as "a.png" against the current directory; the
    // message shows the directory as the user's path gives it.
    if (!QFileInfo(info.absolutePath()).isDir()) {
        PrintError(QTr("cli", "cannot write %1: no such directory %2")
                       .arg(Quoted(path), Quoted(info.path())));
        return false;
    }
    return true;
}

// Draws one label to a file or to standard output. The target is checked first, so a bad path is
// reported before any encoding.
int DrawPrintOne(const DrawRequest& job) {
    const QString& output = job.Output();
    const bool toStdout = output == u"-";
    // Standard output takes --format; a file's extension names its format.
    PrintFormat format = job.print.format.value_or(PrintFormat::Png);
    if (!toStdout) {
        const std::optional<PrintFormat> named =
            PrintFormatOf(FileFormatOfPath(output.toStdString()));
        if (!named) {
            return UsageError(QTr("cli",
                                  "draw: cannot tell the print format of %1: use .png, "
                                  ".svg, .pdf or .eps")
                                  .arg(Quoted(output)));
        }
        format = *named;
        if (!CheckFileTarget(output)) return kExitUsage;
    }
    // Constructed before the encoder, and so destroyed after it; the batch and the sheet keep the
    // same order.
    HeadlessApp app;
    const PrintEncoder encoder(job.print.settings, job.print.dpi, format);
    std::u16string data, line;
    EncodedSymbol symbol;
    // A refusal by LabelSymbols lands in symbol.error and skips the encoder, so both kinds of
    // refusal come out through the one check below.
    if (LabelSymbols(job, *job.data, &data, &symbol.error, &line))
        symbol = encoder.Encode(data, line);
    if (!symbol.ok()) {
        PrintError(
            QTr("cli", "cannot draw %1: %2").arg(Quoted(*job.data), RendererMessage(symbol.error)));
        return kExitUsage;
    }
    if (toStdout) {
        // The result of flush() counts as much as that of write(): QFile buffers, so a full disk
        // or a closed pipe may show only when the buffer goes out.
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) ||
            out.write(symbol.bytes) != symbol.bytes.size() || !out.flush()) {
            PrintError(QTr("cli", "cannot write standard output: %1").arg(out.errorString()));
            return kExitUsage;
        }
        return kExitOk;
    }
    if (const QString error = WriteFileAtomically(output, symbol.bytes, true); !error.isEmpty()) {
        PrintError(QTr("cli", "cannot write %1: %2").arg(Quoted(output), error));
        return kExitUsage;
    }
    return kExitOk;
}

// Runs in a fixed order: check the directory, check for an earlier batch, read the list, name the
// files, draw in parallel, then write the index and flush. The cheap checks come first so that a
// wrong target is reported before a label is drawn.
int DrawPrintBatch(const DrawRequest& job) {
    const PrintFormat format = job.print.format.value_or(PrintFormat::Png);
    const QString& output = job.Output();
    const QFileInfo info(output);
    QString dirError;
    if (!info.exists()) {
        dirError = QTr("cli", "no such directory");
    } else if (!info.isDir()) {
        dirError = QTr("cli", "not a directory");
    } else {
        // Creating a real file shows whether the directory takes new ones, which permission bits
        // alone do not tell. The probe is removed when it goes out of scope at the end of this
        // block.
        QTemporaryFile probe(QDir(output).filePath(QStringLiteral(".tarvelon-probe-XXXXXX")));
        if (!probe.open())
            dirError = QTr("cli", "directory not writable (%1)").arg(probe.errorString());
    }
    if (!dirError.isEmpty()) {
        PrintError(QTr("cli", "cannot write to %1: %2").arg(Quoted(output), dirError));
        return kExitUsage;
    }
    // Filled by CheckEarlierBatch and handed to the BatchIndex below. The check has to come before
    // the first label is written.
    std::vector<std::string> earlier;
    if (const int status = CheckEarlierBatch(job, &earlier); status != kExitOk) return status;
    std::vector<ListLine> lines;
    if (!ReadList(*job.batchList, &lines)) return kExitUsage;
    const QDir dir(output);
    const QString extension = PrintFormatExtension(format);
    BatchNamer namer(job.names.value_or(BatchNaming::Numbers), extension.toStdString());
    // Names are given out here, in list order and on one thread: the namer then needs no lock, and
    // a line's file name does not depend on which thread draws it.
    for (ListLine& line : lines)
        line.file = QString::fromStdString(namer.NameFor(line.number, line.data.toStdString()));

    HeadlessApp app;
    const PrintEncoder encoder(job.print.settings, job.print.dpi, format);
    // Both vectors get their full size before the threads start, and the callback for i touches
    // slot i alone, so they need no lock. The flags are atomics because a std::vector<bool> packs
    // neighbours into one word, which threads would then overwrite for each other.
    std::vector<QString> refusals(lines.size());
    std::vector<std::atomic<bool>> written(lines.size());
    std::atomic<bool> stop{false};
    std::mutex writeErrorMutex;
    QString writeError;
    // One thread per 64 lines: 50 lines give 0, raised to 1; 200 lines give 3; a long list is held
    // to UsableCores(), which must be at least 1 for std::clamp.
    const std::size_t threadCount =
        std::clamp<std::size_t>(lines.size() / kLinesPerThread, 1, UsableCores());
    WorkerPool::Shared().Run(lines.size(), threadCount, [&](std::size_t i) {
        // A label skipped here has neither a refusal nor a written flag, and the index below lists
        // it as NotWritten. Labels already past this test are still finished.
        if (stop) return;
        std::u16string data, line;
        if (!LabelSymbols(job, lines[i].data, &data, &refusals[i], &line)) return;
        const EncodedSymbol symbol = encoder.Encode(data, line);
        if (!symbol.ok()) {
            // A refused label leaves stop alone: it costs its own file and no other.
            refusals[i] = symbol.error;
            return;
        }
        const QString path = dir.filePath(lines[i].file);
        if (const QString error = WriteFileAtomically(path, symbol.bytes, false); error.isEmpty()) {
            written[i] = true;
        } else {
            // Several threads can fail at once, on a full disk for instance; the lock lets one
            // message through and keeps the first. The code after Run reads writeError without the
            // lock, so it relies on the callbacks having ended by then.
            const std::lock_guard lock(writeErrorMutex);
            if (writeError.isEmpty())
                writeError = QTr("cli", "cannot write %1: %2").arg(Quoted(path), error);
            stop = true;
        }
    });

    bool anyRefused = false;
    BatchIndex index(earlier);
    // Back on one thread, so index entries and refusal messages come in list order whatever order
    // the labels were drawn in.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        index.Add(lines[i].number, lines[i].file.toStdString(), lines[i].data.toStdString(),
                  written[i]               ? BatchStatus::Written
                  : !refusals[i].isEmpty() ? BatchStatus::Refused
                                           : BatchStatus::NotWritten);
        if (refusals[i].isEmpty()) continue;
        anyRefused = true;
        ReportRefusal(job, lines[i], refusals[i]);
    }
    // The index says what became of every line, also after a failure; only a batch written
    // whole replaces an earlier one.
    const QString finished = FinishBatchFiles(job, index, writeError.isEmpty());
    // A label's write error came first and is the cause, so an error from finishing the batch does
    // not replace it.
    if (writeError.isEmpty()) writeError = finished;
    if (writeError.isEmpty()) {
        if (const QString error = FlushToDisk(output); !error.isEmpty())
            writeError = QTr("cli", "cannot flush %1 to disk: %2").arg(Quoted(output), error);
    }
    if (!writeError.isEmpty()) {
        // A write stopped by SIGINT, SIGTERM or SIGHUP: the signal ends the process.
        AwaitInterruption();
        PrintError(writeError);
        // Other threads went on until they saw the stop: each line not written is named.
        if (stop) {
            // stop is set by a failed label alone. When the index or the flush failed instead, the
            // labels had all been tried and there is nothing to name.
            const QString notWritten =
                NotWrittenOfBatch(job.ListName(), lines, written, refusals, 0);
            if (!notWritten.isEmpty()) PrintError(notWritten);
        }
        // A write failure outranks refusals: this status is returned even when anyRefused is set.
        return kExitUsage;
    }
    return anyRefused ? kExitSomeFailed : kExitOk;
}

// The sheet is written into a file without a name beside the target as the labels are
// drawn, and takes its name only once the whole document is out; a write that fails (a full
// disk) stops the drawing at the label it happened at. A sheet on which no label could be
// drawn is not written at all: printed, it would waste a sheet of labels.
int DrawSheet(const DrawRequest& job) {
    const PrintRequest& print = job.print;
    const QString& output = job.Output();
    if (!CheckFileTarget(output)) return kExitUsage;
    std::vector<ListLine> lines;
    if (!ReadList(*job.batchList, &lines)) return kExitUsage;

    HeadlessApp app;
    AtomicFileDevice file(output);
    const SheetLayout layout = print.Layout();
    const QSizeF cell = SheetCellMm(layout);
    const PrintEncoder encoder(print.settings, print.dpi, PrintFormat::Pdf);
    bool anyRefused = false;
    bool failed = false;
    int labels = 0;
    {
        // The block ends the SheetWriter, which holds a pointer to file, before the failure is
        // read and the file committed, so nothing it writes on its way out can come after them.
        SheetWriter sheet(&file, layout);
        sheet.Skip(print.skip);
        for (const ListLine& line : lines) {
            std::u16string data, humanReadable;
            if (QString refusal; !LabelSymbols(job, line.data, &data, &refusal, &humanReadable)) {
                anyRefused = true;
                ReportRefusal(job, line, refusal);
                // A refused label takes no cell: the next one drawn moves up into its place, and
                // this holds for the two refusals below as well.
                continue;
            }
            // Inside the loop this label's layout hides the sheet's layout of the same name.
            const PrintLayout layout = encoder.Layout(data, humanReadable);
            if (!layout.ok()) {
                anyRefused = true;
                ReportRefusal(job, line, ToQString(layout.error));
                continue;
            }
            if (!sheet.Fits(layout)) {
                anyRefused = true;
                ReportRefusal(job, line,
                              QTr("cli",
                                  "the label is %1 x %2 mm, larger than a cell of the "
                                  "%3x%4 grid, %5 x %6 mm")
                                  .arg(Mm(layout.labelWidth), Mm(layout.labelHeight))
                                  .arg(print.columns)
                                  .arg(print.rows)
                                  .arg(Mm(cell.width()), Mm(cell.height())));
                continue;
            }
            // The device is asked after each copy as well as the writer, so with 10000 copies a
            // full disk ends the loop at the copy where it shows.
            for (int copy = 0; copy < print.copies && !failed; ++copy)
                failed = !sheet.Add(layout) || !file.Failure().isEmpty();
            if (failed) break;
            // Counts lines, not copies, and only those whose copies all went in; zero means the
            // sheet is empty.
            ++labels;
        }
        if (!failed && labels > 0 && !sheet.Finish()) failed = true;
    }
    QString error = file.Failure();
    // The device's own error says more, so the general message is used only when the writer failed
    // and the device has nothing to report.
    if (error.isEmpty() && failed) error = QTr("cli", "the PDF writer failed");
    if (error.isEmpty() && labels == 0) {
        // Returns without Commit, so no file appears under the target's name. An empty list ends
        // here with kExitOk, a list whose labels were all refused with kExitSomeFailed.
        PrintError(QTr("cli", "%1: no label could be drawn; nothing written to %2")
                       .arg(job.ListName(), Quoted(output)));
        return anyRefused ? kExitSomeFailed : kExitOk;
    }
    if (error.isEmpty()) error = file.Commit();
    if (!error.isEmpty()) {
        PrintError(QTr("cli", "cannot write %1: %2").arg(Quoted(output), error));
        return kExitUsage;
    }
    return anyRefused ? kExitSomeFailed : kExitOk;
}

}  // namespace

// Values are checked first, then which options go together, then one of three paths is taken. The
// Draw functions rely on these tests: DrawSheet takes for granted a batch list and a .pdf target,
// DrawPrintBatch a target other than "-".
int RunPrintDraw(const DrawRequest& job) {
    const PrintRequest& print = job.print;
    if (const int status = CheckPrintRequest(print); status != kExitOk) return status;
    if (print.sheetLayoutGiven && !print.sheet)
        return UsageError(QTr("cli", "draw: --grid, --margins and --gap go with --sheet"));
    if (!print.sheetOnlyOption.isEmpty() && !print.sheet)
        return UsageError(QTr("cli", "draw: %1 goes with --sheet").arg(print.sheetOnlyOption));
    if (print.sheet) {
        if (!job.Batch()) return UsageError(QTr("cli", "draw: --sheet goes with --batch LIST"));
        // --format pdf is accepted although it adds nothing; another format would contradict the
        // PDF.
        if (print.format && *print.format != PrintFormat::Pdf) {
            return UsageError(QTr("cli",
                                  "draw: --sheet writes one PDF file: --format %1 is "
                                  "not pdf (give --format pdf, or leave it out)")
                                  .arg(PrintFormatExtension(*print.format)));
        }
        const std::optional<PrintFormat> format =
            PrintFormatOf(FileFormatOfPath(job.Output().toStdString()));
        if (job.Output() == u"-" ||
            format != PrintFormat::Pdf) {
            return UsageError(
                QTr("cli", "draw: --sheet writes one PDF file: give -o FILE.pdf (not %1)")
                    .arg(Quoted(job.Output())));
        }
        if (job.names || job.replace) {
            return UsageError(
                QTr("cli",
                    "draw: %1 names the files of a batch in a "
                    "directory; --sheet writes one PDF file")
                    .arg(job.names ? QStringLiteral("--names") : QStringLiteral("--replace")));
        }
        return DrawSheet(job);
    }
    if (job.Batch()) {
        if (job.Output() == u"-") {
            return UsageError(
                QTr("cli", "draw: --batch writes into a directory, not to standard output"));
        }
        return DrawPrintBatch(job);
    }
    // DrawPrintOne goes by the extension for a file and would ignore --format without a word, so
    // the pair is refused here.
    if (print.format && job.Output() != u"-") {
        return UsageError(QTr(
            "cli", "draw: --format goes with --batch or -o -; FILE's extension sets the format"));
    }
    return DrawPrintOne(job);
}

}  // namespace tarvelon
