/*
 * Draws Code 39 symbols, either one to a file or standard output, or one for each nonempty line of
 * a list into a directory. RunDraw gathers the arguments into a DrawRequest, checks which options
 * go together and then hands the request to DrawOne, DrawBatch or DrawPrint. A batch reads its
 * list in bounded parts; threads draw and write one part, sharing a line counter and a writer,
 * before the next part is read. The index is written after the last part, and files of an earlier
 * batch are removed after that, so a batch that fails does not remove them. Refused arguments and
 * data are reported where they are found, and the exit status travels back as a plain int.
 */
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

#include "canvas/atomic_file.h"
#include "canvas/picture_loader.h"
#include "canvas/qt_text.h"
#include "canvas/atomic_file.h"
#include "canvas/symbol_file.h"
#include "cli/batch_writer.h"
#include "cli/draw_request.h"
#include "cli/help_text.h"
#include "cli/print_options.h"
#include "faces/kept_faces.h"
#include "cli/usable_cores.h"
#include "files/atomic_write.h"
#include "symbology/code39.h"
#include "symbology/code39_variants.h"
#include "lang/qt_catalogue.h"

namespace tarvelon {

// The options, defaults and ranges described here are repeated by hand from kDrawOptions, the Set
// functions and kMinScale to kMaxScale, so a change there needs the same change in this text.
const MessageKey kDrawHelp = Msg("help", R"(
Drawing:
  -o, --output FILE    the picture to write (also -oFILE, -o=FILE); its extension (.png,
                       .bmp, .svg) sets the format, and "-" writes to standard output in
                       the format --format names (PNG without it)
                         tarvelon draw -o label.png HELLO-42
                         tarvelon draw -o - HELLO-42 > label.png
                         tarvelon draw --format svg -o - HELLO-42 > label.svg
  -o, --output DIR     with --batch: an existing directory for the pictures
      --batch LIST     one symbol per line of LIST ("-" reads standard input), written to
                       DIR/00001.png, DIR/00002.png, ... by line number; an empty line is
                       skipped but keeps its number; LF and CR LF both end a line. DIR gets
                       index.tsv too: line, file, data and status (written, refused, not
                       written) of each line, tab-separated, with a header line
                         tarvelon draw -o labels --batch parts.txt
                         printf 'A1\nB2\n' | tarvelon draw -o labels --batch -
      --names NAMING   with --batch: numbers (default) names files by line number, data
                       after their data: letters, digits, "-", "+" and "." kept, any other
                       character "_", and "-2", "-3", ... for a name taken before
                         tarvelon draw -o labels --batch parts.txt --names data
      --replace        with --batch: write over the files of an earlier batch in DIR (its
                       index.tsv, the files it names, numbered files) and remove those this
                       batch does not write; without it such a DIR is refused
                         tarvelon draw -o labels --batch parts.txt --replace
      --format FORMAT  with --batch or -o -: png (default), bmp or svg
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
      --vin-prefix     with --variant vin: an "I" before the VIN in the bars, as vehicles
                       often carry it (the line under the bars shows the VIN alone)
                         tarvelon draw --variant vin --vin-prefix -o car.png 1M8GDM9AXKP042788
                         tarvelon draw --variant code32 -o box.png 93102846
                         tarvelon draw --variant logmars --module 0.254 -o part.pdf NSN-5305
      --scale N        every canvas pixel becomes N x N picture pixels, 1 to 20
                       (default 1); the text is drawn N times larger
                         tarvelon draw --scale 4 -o print.png A1
)");

namespace {

// SetScale checks against these bounds and quotes them in its message: 0 and 21 are refused, 1 and
// 20 are taken.
constexpr int kMinScale = 1;
constexpr int kMaxScale = 20;
// Files a thread draws before it writes them: drawing and the kernel's file code each run
// longer with their own code and data in the processor's caches (one at a time cost more
// processor time; docs/speed.md has the figures).
constexpr std::size_t kFilesPerHandOver = 32;

// The symbol characters to draw for data: the data itself, or its Full ASCII spelling.
// False with the reason when Full ASCII cannot spell it.
bool SymbolData(const DrawRequest& request, const QString& data, std::u16string* symbol,
                QString* error) {
    // On failure error holds the reason and the caller must not encode symbol; DrawBatch passes
    // the line's own refusal slot here, so the reason needs no copying.
    if (request.fullAscii) return FullAsciiSymbols(data, symbol, error);
    *symbol = ToU16(data);
    return true;
}

// The directory must exist and take a new file before any symbol is drawn.
QString CheckOutputDirectory(const QString& dir) {
    // Missing and not a directory are told apart before the probe, because opening a file in
    // either would fail with a less helpful system message.
    const QFileInfo info(dir);
    if (!info.exists()) return QTr("cli", "no such directory");
    if (!info.isDir()) return QTr("cli", "not a directory");
    // Creating a real file tests what permission bits alone may not show, such as a read-only file
    // system. QTemporaryFile removes the probe when it goes out of scope, on the success path too.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".tarvelon-probe-XXXXXX")));
    if (!probe.open()) return QTr("cli", "directory not writable (%1)").arg(probe.errorString());
    return {};
}

// Temporary files of a batch killed outright (SIGKILL) are removed by the next one.
void ReportStaleTemporaries(const QString& dir, BatchNaming naming) {
    // The pattern follows the naming: numbered batches match only names of five or more digits,
    // such as 00012.png, while names made from data can be nearly anything before the extension.
    const QStringList stale = RemoveStaleTemporaries(
        dir, QRegularExpression(naming == BatchNaming::Numbers
                                    ? QStringLiteral("[0-9]{5,}\\.(png|bmp|svg)")
                                    : QStringLiteral("[^/]+\\.(png|bmp|svg)")));
    if (stale.isEmpty()) return;
    // At most three names are listed, but the count gives the full number: five stale files print
    // three names and then an ellipsis.
    const qsizetype shown = std::min<qsizetype>(stale.size(), 3);
    PrintError(QTr("cli", "removed %1 stale temporary file%2 of an interrupted batch from %3: %4%5")
                   .arg(stale.size())
                   .arg(stale.size() == 1 ? "" : "s")
                   .arg(Quoted(dir), stale.mid(0, shown).join(QStringLiteral(", ")),
                        stale.size() > shown ? QStringLiteral(", ...") : QString()));
}

// Whether the renderer draws bars for every code unit of data, upper-cased as it does.
bool AllDrawable(std::u16string_view data) {
    // Empty data counts as not drawable, since all_of alone would be true for it. A false result
    // here refuses nothing; it only makes DrawOne set up Qt before encoding.
    return !data.empty() && std::all_of(data.begin(), data.end(), [](char16_t c) {
        return CharValue(QtUpperCaseUnit(c), false) != kInvalidChar;
    });
}

// Settles the destination before the data, so that a bad path is reported without any drawing.
// Each refusal ends with kExitUsage, and nothing is written until the symbol has been encoded in
// memory.
int DrawOne(const DrawRequest& request) {
    const QString& output = request.Output();
    const bool toStdout = output == u"-";
    // Standard output takes --format; a file's extension names its format.
    SymbolFormat format = request.format.value_or(SymbolFormat::Png);
    if (!toStdout) {
        const std::optional<SymbolFormat> named =
            SymbolFormatOf(FileFormatOfPath(output.toStdString()));
        // RunDraw has already sent .pdf and .eps paths to DrawPrint, so what fails here is a name
        // whose extension stands for no picture format of this code.
        if (!named) {
            return UsageError(
                QTr("cli", "draw: cannot tell the format of %1: use .png, .bmp, .svg, .pdf or .eps")
                    .arg(Quoted(output)));
        }
        // Replacing the format loses nothing the user asked for, because RunDraw refuses --format
        // together with a file name.
        format = *named;
        const QFileInfo info(output);
        if (info.isDir()) {
            PrintError(QTr("cli", "cannot write %1: is a directory").arg(Quoted(output)));
            return kExitUsage;
        }
        // The absolute path makes a bare name such as label.png check the current directory. The
        // message uses info.path() instead, to show the directory as it was typed.
        const QFileInfo parent(info.absolutePath());
        if (!parent.isDir()) {
            PrintError(QTr("cli", "cannot write %1: no such directory %2")
                           .arg(Quoted(output), Quoted(info.path())));
            return kExitUsage;
        }
    }
    std::u16string data;
    QString refusal;
    // A refusal is held back rather than printed at once, because its message goes through
    // RendererMessage below, after the application object exists.
    const bool valid = SymbolData(request, *request.data, &data, &refusal);
    // Fonts are the application object's slowest part to set up: most of a small draw's
    // start-up. Bars alone need none; the renderer prints the human-readable line, the
    // check character's "_C" and why data is refused, and SVG names its font.
    std::optional<HeadlessApp> app;
    // The application object is declared before the encoder and so is destroyed after it. With
    // --no-text, a PNG or BMP of drawable data and no check character, it is never created.
    if (request.options.HumanReadable || request.options.CheckChar || format == SymbolFormat::Svg ||
        !valid || !AllDrawable(data))
        app.emplace();
    SymbolEncoder encoder(request.options, request.scale, format);
    EncodedSymbol symbol;
    // Refused data takes the same path as a failed encoding, so both end in one message and one
    // exit status.
    if (!valid)
        symbol.error = refusal;
    else
        symbol = encoder.Encode(data);
    if (!symbol.ok()) {
        PrintError(QTr("cli", "cannot draw %1: %2")
                       .arg(QuotedData(*request.data), RendererMessage(symbol.error)));
        return kExitUsage;
    }
    // This is a view into symbol.bytes, not a copy, so symbol must stay alive and unchanged until
    // the write below has returned.
    const std::string_view bytes(symbol.bytes.constData(), std::size_t(symbol.bytes.size()));
    const int status =
        toStdout ? WriteStandardOutput(bytes)
                 : WriteOutputFile(ToU16(output), QFile::encodeName(output).toStdString(), bytes);
    // The next draw of this kind can then print its line without Qt, in tarvelon.
    if (status == kExitOk && format == SymbolFormat::Png &&
        (request.options.HumanReadable || request.options.CheckChar))
        (void)KeepTextFace(request.scale);
    // The result of KeepTextFace is dropped on purpose: the picture is already written, and the
    // status speaks for that alone. The application object exists whenever that call is made,
    // since both its text conditions also create it above.
    return status;
}

// A nonempty line of the list. ReadPart fills number and data and leaves file empty; DrawBatch
// sets file from its namer before the threads start.
struct BatchLine {
    qsizetype number;  // 1-based
    QString data;
    QString file;  // the name of its file in the directory, given when the line is read
};

// No symbol of a megabyte's data fits in a picture; a longer line is no list of data (a
// device such as /dev/zero, say), and reading on would only fill memory.
constexpr qint64 kMaxBatchLineBytes = qint64{1} << 20;
// Lines are drawn a part at a time, so that a list of any length takes bounded memory.
constexpr std::size_t kBatchPartLines = 16384;
// Counted in bytes as read, and tested before each line is fetched, so a part can pass this limit
// by one line: at most 64 MiB plus 1 MiB of text.
constexpr qint64 kBatchPartBytes = qint64{64} << 20;

// Reads a batch list line by line: LF and CR LF end a line, empty lines are skipped but keep
// their numbers.
class BatchList {
  public:
    // Only stores the name. Open must succeed before ReadPart is called; NextNumber is for the
    // place where ReadPart left off.
    explicit BatchList(const QString& name) : m_name(name) {}

    /// False with the reason when the list cannot be opened.
    bool Open(QString* error) {
        // Standard input is opened from the C stream, so the tests for a missing file or a
        // directory below do not apply to it.
        if (m_name == u"-") {
            if (m_file.open(stdin, QIODevice::ReadOnly)) return true;
            *error = m_file.errorString();
            return false;
        }
        // These tests come before the open so that a missing list and a directory each get their
        // own reason instead of a general system error.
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
            // Lines already collected stay in the vector when this fails, and the caller draws
            // them; a false result therefore does not mean an empty part.
            if (!NextLine(&line, error)) return false;
            // The end can be met after some lines were collected. They are returned as a normal
            // part, and the next call comes back here at once with an empty one.
            if (m_atEnd && line.isNull()) return true;
            // Counting comes before the test for an empty line, which is what keeps the numbers
            // true: in "A1", an empty line and "B2", the data lines are 1 and 3.
            ++m_number;
            // Just one CR is taken off, as part of a CR LF ending; a CR elsewhere stays in the
            // data. A line holding nothing but a CR becomes empty and is skipped.
            if (line.endsWith('\r')) line.chop(1);
            // Measured without the CR, so 1048576 bytes of data pass with either line ending. This
            // catches a long line whose LF was already in the buffer; NextLine stops one whose LF
            // has not come yet.
            if (line.size() > kMaxBatchLineBytes) return LineTooLong(error);
            if (line.isEmpty()) continue;
            partBytes += line.size();
            // Bytes that are not valid UTF-8 become replacement characters here, so they do not
            // stop the reading of the list.
            lines->push_back({m_number, QString::fromUtf8(line), QString()});
        }
        // The part is full but the list may go on; the rest waits in m_buffer for the next call.
        return true;
    }

    /// The number of the next line, or 0 at the end of the list (reading on to tell).
    qsizetype NextNumber() {
        // Reads ahead only when the buffer is used up, because a line may end exactly where the
        // buffer does and then only another read can tell whether more follows.
        while (m_pos >= m_buffer.size() && !m_atEnd) {
            m_buffer = m_file.read(64 * 1024);
            m_pos = 0;
            if (m_buffer.isEmpty()) m_atEnd = true;
        }
        return m_pos < m_buffer.size() ? m_number + 1 : 0;
    }

  private:
    // Reports m_number, so the caller must already have counted the faulty line.
    bool LineTooLong(QString* error) const {
        *error = QTr("cli", "line %1 is longer than %2 bytes")
                     .arg(QString::number(m_number), QString::number(kMaxBatchLineBytes));
        return false;
    }

    // The next line without its LF, or a null array at the end of the list. The file is read
    // in pieces (a line may hold NUL bytes, which the C library's line reading stops at).
    bool NextLine(QByteArray* line, QString* error) {
        constexpr qint64 kPieceBytes = 64 * 1024;
        // Searching resumes where the last search ended, so a long line arriving in many pieces is
        // not scanned from its start each time.
        qsizetype scanFrom = m_pos;
        for (;;) {
            const qsizetype newline = m_buffer.indexOf('\n', scanFrom);
            if (newline >= 0) {
                *line = m_buffer.mid(m_pos, newline - m_pos);
                // Only the position moves; the consumed bytes stay in the buffer until more input
                // is needed, which spares a shift of the whole buffer for each line.
                m_pos = newline + 1;
                return true;
            }
            // Without this test an input with no LF would grow the buffer without end. 1048577
            // bytes may still be a full line and its CR; 1048578 cannot be.
            if (m_buffer.size() - m_pos > kMaxBatchLineBytes + 1) {  // + 1: a CR before the LF
                // ReadPart has not counted this line yet, as it does so only after a successful
                // return, so it is counted here for the message.
                ++m_number;
                return LineTooLong(error);
            }
            // A last line without an LF is still returned as a line. When nothing is left the
            // array is null, which ReadPart takes as the end.
            if (m_atEnd) {
                *line = m_pos < m_buffer.size() ? m_buffer.mid(m_pos) : QByteArray();
                m_pos = m_buffer.size();
                return true;
            }
            // Dropping the consumed bytes shifts the unfinished line to the front, so m_pos and
            // scanFrom have to be set anew before the next piece is appended.
            m_buffer.remove(0, m_pos);
            m_pos = 0;
            scanFrom = m_buffer.size();
            const QByteArray piece = m_file.read(kPieceBytes);
            if (piece.isEmpty()) {
                // An empty read means either the end or a fault, and only error() tells which. On
                // a fault the unfinished line in the buffer is not returned, so no symbol is drawn
                // from half its data.
                if (m_file.error() != QFileDevice::NoError) {
                    *error = m_file.errorString();
                    return false;
                }
                // No return here: the loop goes round once more, finds no LF and returns the
                // remaining bytes through the branch for the end. An LF cannot be waiting in the
                // buffer once this is set.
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
    // Stays between 0 and m_buffer.size(); equal to the size means the buffer is used up.
    qsizetype m_pos = 0;  // where the next line begins in m_buffer
    bool m_atEnd = false;
};

// Runs in fixed stages: check the directory, refuse or accept an earlier batch, clear stale
// temporaries, open the list, draw part by part, then write the index and flush. The checks come
// first, so a refused request leaves the pictures already in the directory alone.
int DrawBatch(const DrawRequest& request) {
    const SymbolFormat format = request.format.value_or(SymbolFormat::Png);
    const QString& output = request.Output();
    const QString& batchList = *request.batchList;
    if (const QString error = CheckOutputDirectory(output); !error.isEmpty()) {
        PrintError(QTr("cli", "cannot write to %1: %2").arg(Quoted(output), error));
        return kExitUsage;
    }
    std::vector<std::string> earlier;
    // Must stay ahead of the removal of stale temporaries, so that a directory refused for lack of
    // --replace has nothing deleted from it.
    if (const int status = CheckEarlierBatch(request, &earlier); status != kExitOk) return status;
    ReportStaleTemporaries(output, request.names.value_or(BatchNaming::Numbers));
    BatchList list(batchList);
    QString readError;
    if (!list.Open(&readError)) {
        PrintError(QTr("read", "cannot read %1: %2").arg(InputName(batchList), readError));
        return kExitUsage;
    }
    const QDir dir(output);
    const QString extension = FormatExtension(format);
    const QString listName = request.ListName();
    // One namer serves the whole batch, not one part, because under --names data a name taken in
    // an early part must still count as taken in a later one.
    BatchNamer namer(request.names.value_or(BatchNaming::Numbers), extension.toStdString());
    // The index is given the earlier batch's files so that it can later say which of them this
    // batch did not write again.
    BatchIndex index(earlier);

    // Set up once on this thread, before any worker draws, and kept until the function returns.
    HeadlessApp app;
    // The line is printed from the font's kept face where it has one (keeping it first), on
    // plain pixels: the same files at less processor time per symbol than Qt's text.
    std::optional<TextFace> face;
    if (format == SymbolFormat::Png &&
        (request.options.HumanReadable || request.options.CheckChar)) {
        // May leave face empty, and the encoders then get a null pointer. Otherwise the threads
        // share this one face, so it must outlive them and not be changed while they run.
        face = KeepTextFace(request.scale);
    }
    // Shared with the threads without a lock: lines is only read while they run, and a thread
    // writes refusals only at the index it took from nextLine, so no two touch the same element.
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
        // Each fetch hands an index to exactly one thread. The counter runs past the end by up to
        // one per thread, which is harmless because it is reset before each part.
        for (std::size_t i = nextLine++; i < lines.size() && !writer.Stopped(); i = nextLine++) {
            std::u16string data;
            if (!SymbolData(request, lines[i].data, &data, &refusals[i])) continue;
            EncodedSymbol symbol = encoder.Encode(data);
            if (!symbol.ok()) {
                // The reason is kept, not printed, since threads finish in no fixed order; the
                // loop after the drawing prints the reasons in the order of the list.
                refusals[i] = symbol.error;
                continue;
            }
            // The index travels with the file so that the writer can mark that very line as
            // written.
            drawn.push_back({i, dir.filePath(lines[i].file), std::move(symbol.bytes)});
            if (drawn.size() >= kFilesPerHandOver) writer.HandOver(drawn);
        }
        // Hands over what is left of a group that never reached 32 files; without it the end of a
        // thread's work would not be written. After a write error the files are dropped, and their
        // lines are reported as not written.
        if (!drawn.empty() && !writer.Stopped()) writer.HandOver(drawn);
        writer.Finish();
    };
    bool listFailed = false;
    // Ends on a fault in the list, on a write error or, through the break below, on an empty part.
    // A write error leaves the loop before another part is read, so lines still holds the part in
    // which it happened.
    while (!listFailed && !writer.Stopped()) {
        // The lines read before a fault in the list are still drawn.
        listFailed = !list.ReadPart(&lines, &readError);
        // Also reached when the very first line of a part is at fault; the message for that is
        // printed after the loop.
        if (lines.empty()) break;
        // Names are given here, in list order and before any thread starts, so a suffix such as
        // "-2" does not depend on which thread draws first.
        for (BatchLine& line : lines)
            line.file = QString::fromStdString(namer.NameFor(line.number, line.data.toStdString()));
        // Sized before the threads start, because they write to elements by index; refusals of the
        // part before are cleared at the same time.
        refusals.assign(lines.size(), QString());
        writer.Start(lines.size());
        nextLine = 0;
        const std::size_t threadCount =
            BatchThreads(lines.size(), UsableCores(), ForcedBatchThreads());
        // The results are read right after this call, so it must not return before the threads
        // have finished with this part.
        WorkerPool::Shared().Run(threadCount, threadCount, [&](std::size_t) { work(); });

        for (std::size_t i = 0; i < lines.size(); ++i) {
            // What is neither written nor refused was lost to a write error, either drawn and
            // dropped or never reached.
            const BatchStatus status = writer.Written()[i]      ? BatchStatus::Written
                                       : !refusals[i].isEmpty() ? BatchStatus::Refused
                                                                : BatchStatus::NotWritten;
            index.Add(lines[i].number, lines[i].file.toStdString(), lines[i].data.toStdString(),
                      status);
            if (refusals[i].isEmpty()) continue;
            anyRefused = true;
            PrintError(QTr("cli", "%1:%2: cannot draw %3: %4")
                           .arg(listName, QString::number(lines[i].number),
                                QuotedData(lines[i].data), RendererMessage(refusals[i])));
        }
    }
    QString writeError = writer.Error();
    // The index says what became of every line read, also after a failure; only a batch
    // written whole replaces an earlier one.
    const QString finished =
        FinishBatchFiles(request, index, writeError.isEmpty() && !listFailed);
    // The first failure is the one reported; a problem with the index does not hide the write
    // error before it.
    if (writeError.isEmpty()) writeError = finished;
    if (writeError.isEmpty()) {
        // Comes last so that the flush follows the index and the removal of old files, and it is
        // skipped when something has already failed.
        if (const QString error = FlushToDisk(output); !error.isEmpty()) {
            writeError = QTr("cli", "cannot flush %1 to disk: %2").arg(Quoted(output), error);
        }
    }
    if (listFailed) {
        PrintError(QTr("read", "cannot read %1: %2").arg(InputName(batchList), readError));
    }
    if (!writeError.isEmpty()) {
        // A write stopped by SIGINT, SIGTERM or SIGHUP: the signal ends the process.
        AwaitInterruption();
        PrintError(writeError);
        // Threads that were drawing when the write failed dropped their files: each line
        // not written is named.
        if (writer.Stopped()) {
            // Earlier parts were completed, so naming the lines of the last part and the first
            // line not read covers the rest. After a list fault there is no reading on, hence the
            // 0.
            const QString notWritten = NotWrittenOfBatch(listName, lines, writer.Written(), refusals,
                                                         listFailed ? 0 : list.NextNumber());
            if (!notWritten.isEmpty()) PrintError(notWritten);
        }
    }
    // A failure of the list or of writing outranks refused lines: with both, the status is
    // kExitUsage and not kExitSomeFailed.
    if (listFailed || !writeError.isEmpty()) return kExitUsage;
    return anyRefused ? kExitSomeFailed : kExitOk;
}

// The options a variant's standard fixes, and the quiet zone it widens; kExitOk, or
// kExitUsage with the message printed.
int CheckVariantGeometry(DrawRequest& request) {
    if (request.variant == Variant::None) return kExitOk;
    const QString name = QString::fromLatin1(VariantName(request.variant));
    // The caller's own check option is refused rather than ignored, because the user would
    // otherwise get a symbol with a different check than the one asked for.
    if (request.options.CheckChar == 1) {
        return UsageError(QTr("cli",
                              "draw: --check with --variant %1: the standard sets the "
                              "symbol's check, which the variant draws itself")
                              .arg(name));
    }
    if (request.fullAscii) {
        return UsageError(QTr("cli",
                              "draw: --full-ascii with --variant %1: the standard fixes the symbol "
                              "characters")
                              .arg(name));
    }
    // A reference into the request, not a copy, so it shows the widened quiet zone after the
    // assignment further down.
    const PrintSettings& settings = request.print.settings;
    if (const std::u16string conflict =
            VariantGeometryConflict(request.variant, settings.ratio, settings.heightMm);
        !conflict.empty()) {
        return UsageError(QTr("cli", "draw: --variant %1: %2").arg(name, ToQString(conflict)));
    }
    const int leastQuietZone = VariantMinQuietZoneModules(request.variant, settings.moduleMm);
    // Too narrow a quiet zone is an error only if the user gave it. A default is widened quietly,
    // which is why this function takes the request as changeable.
    if (settings.quietZoneModules < leastQuietZone) {
        if (request.print.quietZoneGiven) {
            return UsageError(QStringLiteral("draw: --variant %1: MIL-STD-1189 asks for quiet "
                                             "zones of at least 6.35 mm (0.25 in), %2 modules of "
                                             "%3 mm, not %4")
                                  .arg(name)
                                  .arg(leastQuietZone)
                                  .arg(request.print.settings.moduleMm)
                                  .arg(settings.quietZoneModules));
        }
        request.print.settings.quietZoneModules = leastQuietZone;
    }
    return kExitOk;
}

// Print geometry takes the same output, list and data; the canvas's own options do not apply.
int DrawPrint(DrawRequest request) {
    // Compares with the default, not with whether the option was given, so an explicit --scale 1
    // passes.
    if (request.scale != 1) {
        return UsageError(
            QTr("cli",
                "draw: --scale magnifies the window's drawing; print geometry sets its size with "
                "--module and --dpi"));
    }
    if (request.options.PrintOptimize == 0) {
        return UsageError(
            QTr("cli",
                "draw: --no-print-optimize is for the window's drawing; print geometry widens "
                "spaces with --bar-reduction"));
    }
    // Comes before the settings are handed on, since it may still refuse the request or widen the
    // quiet zone that RunPrintDraw will use.
    if (const int status = CheckVariantGeometry(request); status != kExitOk) return status;
    request.print.settings.humanReadable = request.options.HumanReadable == 1;
    request.print.settings.checkChar = request.options.CheckChar == 1;
    // SetFormat stores formats known to the canvas in request.format, so png and svg have to be
    // carried over to the print side here; bmp has no counterpart there.
    if (request.format) {
        if (*request.format == SymbolFormat::Bmp)
            return UsageError(
                QTr("cli", "draw: --format bmp: print geometry writes png, svg, pdf or eps"));
        request.print.format =
            *request.format == SymbolFormat::Svg ? PrintFormat::Svg : PrintFormat::Png;
    }
    return RunPrintDraw(request);
}

// DATA and --batch exclude each other; without a batch DATA is needed.
int CheckDataAndBatch(const DrawRequest& request) {
    // Reports the first conflict found. After kExitOk a request without a batch has nonempty data,
    // which DrawOne relies on when it dereferences request.data.
    if (request.Batch()) {
        if (request.data) {
            return UsageError(
                QTr("cli", "draw: DATA %1 given with --batch; the data comes from the list")
                    .arg(QuotedData(*request.data)));
        }
        return kExitOk;
    }
    if (!request.data) return UsageError(QTr("cli", "draw: no DATA given"));
    if (request.data->isEmpty()) return UsageError(QTr("cli", "draw: DATA is empty"));
    // Both options are meaningless for a single symbol. If both were given, the message names
    // --names.
    if (request.names || request.replace) {
        return UsageError(
            QTr("cli", "draw: %1 goes with --batch")
                .arg(request.names ? QStringLiteral("--names") : QStringLiteral("--replace")));
    }
    return kExitOk;
}

// The options of draw but those of print geometry (print_options.h), each with what it sets.
int SetFlag(DrawRequest& request, const QString& option, const QString&) {
    // One handler serves the options without a value. A name with no branch here is accepted and
    // does nothing, so a new flag row in kDrawOptions needs a branch as well.
    if (option == u"--no-print-optimize") {
        request.options.PrintOptimize = 0;
    } else if (option == u"--no-text") {
        request.options.HumanReadable = 0;
    } else if (option == u"--check") {
        request.options.CheckChar = 1;
    } else if (option == u"--full-ascii") {
        request.fullAscii = true;
    } else if (option == u"--replace") {
        request.replace = true;
    } else if (option == u"--vin-prefix") {
        request.vinPrefix = true;
    }
    return kExitOk;
}

int SetVariant(DrawRequest& request, const QString&, const QString& value) {
    const std::optional<Variant> variant = VariantFromName(value.toStdString());
    // Auto is a value of the enumeration but no standard to draw, so it is refused like an unknown
    // name.
    if (!variant || *variant == Variant::Auto) {
        return UsageError(QTr("cli",
                              "draw: --variant %1: not code32, pzn, pzn7, "
                              "hibc-lic, hibc-pas, logmars or vin")
                              .arg(QuotedData(value)));
    }
    request.variant = *variant;
    return kExitOk;
}

int SetScale(DrawRequest& request, const QString&, const QString& value) {
    qint64 scale = 0;
    // The request is changed only after the value has passed, and the bounds make the narrowing to
    // int below lossless.
    if (!ParseInt(value, kMinScale, kMaxScale, &scale)) {
        return UsageError(
            QTr("cli", "draw: --scale %1: not a whole number from %2 to %3")
                .arg(QuotedData(value), QString::number(kMinScale), QString::number(kMaxScale)));
    }
    request.scale = int(scale);
    return kExitOk;
}

int SetOutput(DrawRequest& request, const QString& option, const QString& value) {
    // An empty value is refused here so that later code can tell "no output" by the optional
    // alone. When the option is repeated, the last value stands.
    if (value.isEmpty()) return UsageError(QTr("cli", "draw: %1 is empty").arg(option));
    request.output = value;
    return kExitOk;
}

int SetBatch(DrawRequest& request, const QString&, const QString& value) {
    if (value.isEmpty()) return UsageError(QTr("cli", "draw: --batch is empty"));
    request.batchList = value;
    return kExitOk;
}

int SetFormat(DrawRequest& request, const QString&, const QString& value) {
    const std::optional<FileFormat> named = FileFormatNamed(value.toStdString());
    // The canvas formats are tried first. A format only print geometry has goes to
    // request.print.format, and its presence there is what makes RunDraw choose DrawPrint.
    if (const std::optional<SymbolFormat> format = SymbolFormatOf(named)) {
        request.format = *format;
    } else if (const std::optional<PrintFormat> print = PrintFormatOf(named)) {
        request.print.format = *print;
    } else {
        return UsageError(
            QTr("cli", "draw: --format %1: not png, bmp, svg, pdf or eps").arg(QuotedData(value)));
    }
    return kExitOk;
}

int SetNames(DrawRequest& request, const QString&, const QString& value) {
    if (value == u"numbers") {
        // Stored even though numbers is the default, so that CheckDataAndBatch can tell that the
        // option was given without --batch.
        request.names = BatchNaming::Numbers;
    } else if (value == u"data") {
        request.names = BatchNaming::Data;
    } else {
        return UsageError(
            QTr("cli", "draw: --names %1: not numbers or data").arg(QuotedData(value)));
    }
    return kExitOk;
}

// Each row holds the long name, the one-letter name if there is one, whether a value follows, and
// the handler. RunDraw searches this table before the one of print geometry.
constexpr OptionRow<DrawRequest> kDrawOptions[] = {
    {u"--no-print-optimize", {}, false, SetFlag},
    {u"--no-text", {}, false, SetFlag},
    {u"--check", {}, false, SetFlag},
    {u"--full-ascii", {}, false, SetFlag},
    {u"--variant", {}, true, SetVariant},
    {u"--vin-prefix", {}, false, SetFlag},
    {u"--scale", {}, true, SetScale},
    {u"--output", u"-o", true, SetOutput},
    {u"--batch", {}, true, SetBatch},
    {u"--format", {}, true, SetFormat},
    {u"--names", {}, true, SetNames},
    {u"--replace", {}, false, SetFlag},
};

}  // namespace

// Only for a request with a batch, since batchList is dereferenced unchecked.
QString DrawRequest::ListName() const {
    return *batchList == u"-" ? QTr("read", "standard input") : *batchList;
}

// Fills earlier in either case: with --replace DrawBatch passes the list on to its index, and
// without it the names serve for the refusal below.
int CheckEarlierBatch(const DrawRequest& request, std::vector<std::string>* earlier) {
    const std::string dir = QFile::encodeName(request.Output()).toStdString();
    *earlier = EarlierBatchFiles(dir);
    if (earlier->empty() || request.replace) return kExitOk;
    QStringList shown;
    // Up to three names are decoded for display, while the message counts them all: seven files
    // give three names, an ellipsis and the number 7.
    for (std::size_t i = 0; i < earlier->size() && i < 3; ++i)
        shown << QFile::decodeName(QByteArray::fromStdString((*earlier)[i]));
    PrintError(QTr("cli",
                   "cannot write to %1: it holds %2 file%3 of an earlier batch (%4%5); "
                   "give --replace to write over them and remove the rest")
                   .arg(Quoted(request.Output()))
                   .arg(earlier->size())
                   .arg(earlier->size() == 1 ? "" : "s")
                   .arg(shown.join(QStringLiteral(", ")),
                        earlier->size() > 3 ? QStringLiteral(", ...") : QString()));
    return kExitUsage;
}

// Returns an empty string on success and otherwise a message ready to print. The index is written
// before old files are removed, so a failure to write it leaves them in place.
QString FinishBatchFiles(const DrawRequest& request, const BatchIndex& index, bool whole) {
    // A batch that stopped before it wrote anything leaves the directory as it was.
    if (!whole && !index.AnyWritten()) return {};
    const QString indexPath = QDir(request.Output())
                                  .filePath(QString::fromLatin1(kBatchIndexName.data(),
                                                                qsizetype(kBatchIndexName.size())));
    // Straight from the index's text, which may be large, without a copy of it.
    if (const std::string error = WriteFileAtomically(
            QFile::encodeName(indexPath).toStdString(), index.Text(), false);
        !error.empty()) {
        return QTr("cli", "cannot write %1: %2")
            .arg(Quoted(indexPath), QString::fromLocal8Bit(error.c_str()));
    }
    // Without --replace there is nothing to remove, and after a failed batch the old files stay,
    // even those the new batch did not get to.
    if (!whole || !request.replace) return {};
    const std::string error = RemoveEarlierBatch(QFile::encodeName(request.Output()).toStdString(),
                                                 index.NotWrittenAgain());
    if (!error.empty()) {
        return QTr("cli", "cannot replace the earlier batch in %1: %2")
            .arg(Quoted(request.Output()), QString::fromStdString(error));
    }
    return {};
}

// Parses everything before judging combinations, so the order of options does not matter to the
// checks after the loop. Those checks run from the general to the particular, and the drawing
// functions count on them having passed.
int RunDraw(Arguments args) {
    const QString command = QStringLiteral("draw");
    DrawRequest request;
    while (!args.AtEnd()) {
        bool isOption = false;
        const QString arg = args.Next(&isOption);
        if (!isOption) {
            if (request.data) {
                return UsageError(QTr("cli",
                                      "draw: more than one DATA (%1 and %2); quote data "
                                      "with spaces")
                                      .arg(QuotedData(*request.data), QuotedData(arg)));
            }
            // Data given as an empty argument is stored too; CheckDataAndBatch can then say that
            // DATA is empty rather than missing.
            request.data = arg;
            continue;
        }
        std::optional<int> status = ApplyOption(
            std::span<const OptionRow<DrawRequest>>(kDrawOptions), command, arg, args, request);
        // An empty status means the table does not know the option, which is different from a
        // status other than kExitOk: the print table is asked only in the first case.
        if (!status) status = ApplyOption(PrintOptions(), command, arg, args, request.print);
        if (status) {
            if (*status != kExitOk) return *status;
        } else if (arg == u"-h" || arg == u"--help") {
            // Acts as soon as it is met: faults in later arguments and missing output or data are
            // not reported, though an error in an earlier argument has already returned.
            PrintHelp();
            return kExitOk;
        } else {
            return UnknownOption(command, arg);
        }
    }
    if (!request.output) return UsageError(QTr("cli", "draw: no output given (-o FILE or -o DIR)"));
    if (const int status = CheckDataAndBatch(request); status != kExitOk) return status;
    if (request.vinPrefix && request.variant != Variant::Vin)
        return UsageError(QTr("cli", "draw: --vin-prefix goes with --variant vin"));
    // Worked out for a batch as well, but used only without one: a directory may be called
    // labels.pdf, and its name must not choose the format.
    const std::optional<PrintFormat> vector =
        PrintFormatOf(FileFormatOfPath(request.Output().toStdString()));
    // Any one sign of print geometry is enough: one of its options, a variant, a format only it
    // writes, or a .pdf or .eps file. An .svg file alone stays with the canvas.
    if (request.print.active || request.variant != Variant::None || request.print.format ||
        (!request.Batch() && vector &&
         (*vector == PrintFormat::Pdf || *vector == PrintFormat::Eps))) {
        return DrawPrint(request);
    }
    if (request.Batch()) {
        // DrawBatch would otherwise take "-" for the name of a directory.
        if (request.Output() == u"-") {
            return UsageError(
                QTr("cli", "draw: --batch writes into a directory, not to standard output"));
        }
        return DrawBatch(request);
    }
    // Refusing the pair avoids a conflict such as --format svg with -o label.png, where the two
    // would name different formats.
    if (request.format && request.Output() != u"-") {
        return UsageError(QTr(
            "cli", "draw: --format goes with --batch or -o -; FILE's extension sets the format"));
    }
    return DrawOne(request);
}

}  // namespace tarvelon
