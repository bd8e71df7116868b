/*
 * Turns the arguments after the verb into a ReadSettings, then reads each input and prints what
 * was found, in command-line order. Runs of ordinary picture files go to ReadPlainFiles on the
 * worker pool, files of pages to ReadPages, and whatever is left is loaded one at a time in
 * RunRead. All three paths fill a PictureReport, with symbols from ReadInto or with a load error,
 * and hand it to Report. Each report carries an exit status and the highest one wins, so a later
 * success does not hide a failure. Standard error is silenced while libraries decode and has to be
 * back before a report is printed.
 */
#include "cli/read_command.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <atomic>
#include <cassert>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "canvas/luma_picture.h"
#include "canvas/picture_loader.h"
#include "canvas/qimage_canvas.h"
#include "canvas/qt_text.h"
#include "cli/help_text.h"
#include "cli/json_line.h"
#include "cli/option_table.h"
#include "cli/page_source.h"
#include "cli/plain_output.h"
#include "cli/read_report.h"
#include "cli/symbol_lines.h"
#include "cli/usable_cores.h"
#include "lang/error_kinds.h"
#include "lang/qt_catalogue.h"
#include "read/page_schedule.h"
#include "read/exact_geometry.h"
#include "read/worker_pool.h"
#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "scan/scan_reader.h"
#include "symbology/code39_variants.h"

namespace tarvelon {

// The numbers in this text are typed by hand: 72 to 1200 and the default 300 repeat kMinDpi,
// kMaxDpi and ReadSettings::dpi, so they have to change together.
const MessageKey kReadHelp = Msg("help", R"(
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
                       degrees, lines agreed and check state; "error" (the message) and
                       "error_code" (see Error codes below) when it failed
                         tarvelon read --json --all scans/*.png
      --pages LIST     of a PDF or TIFF file (or any picture, its page 1), only these
                       pages: numbers and ranges, "5-" to the end; each page is named
                       FILE:PAGE in every output
                         tarvelon read --pages 1-3,7 scan.pdf
      --dpi D          render PDF pages at D dots per inch, 72 to 1200 (default 300)
                         tarvelon read --dpi 600 fine-print.pdf
      --password PASS  open encrypted PDFs with PASS (either of their passwords); the
                       environment's TARVELON_PDF_PASSWORD is read when it is not given,
                       and keeps the password out of the process list
                         TARVELON_PDF_PASSWORD=secret tarvelon read locked.pdf
      --tries N        with --at: also try the rows below Y, N rows in all (1 to 12;
                       values outside are clamped; default 1)
                         tarvelon read --at 19,20 --tries 5 scan.bmp
      --variant NAME   print what each symbol means as an application standard of Code 39,
                       from its raw characters: code32 (the pharmacy number, "A931028462"),
                       pzn, pzn7, hibc (hibc-lic: labeler, product, unit; hibc-pas), logmars
                       or vin (its check state); a symbol that is not that variant is not
                       printed, and why is said (wrong-check, wrong-length, bad-character,
                       out-of-range, not-variant). auto, with --json only: a "variant"
                       field for each symbol, the standard it validates as, or null
                         tarvelon read --variant code32 box.jpg
                         tarvelon read --json --variant auto shelf.jpg
  FILE "-"             reads the picture from standard input
                         tarvelon read - < scan.png
)");

namespace {

// Filled one option at a time by the setters below. Rules between options are checked in RunRead
// after the last argument, so the order of options does not matter. The optionals keep "not given"
// apart from a value that equals the default.
struct ReadSettings {
    // X, then Y. When set, ReadInto reads at this point instead of searching, and RunRead keeps
    // picture files off the worker pool path.
    std::optional<std::pair<std::int32_t, std::int32_t>> at;
    // Kept as typed, not clamped; ReadInto puts in 1 when it is absent.
    std::optional<std::int32_t> tries;
    bool all = false;
    bool check = false;
    bool fullAscii = false;
    bool json = false;
    int dpi = 300;
    // Empty means every page. A file of one picture counts as page 1.
    std::optional<PageRanges> pages;
    // --variant: the one named, Hibc or Auto.
    std::optional<Variant> variant;
    // An empty optional makes ReadPages use PdfPassword(); a password given as an empty string
    // does not.
    std::optional<std::string> password;  ///< --password; never shown in a message
    QStringList files;
};

QString DescribeKind(ErrorKind kind) {
    return QString::fromUtf8(ErrorKindText(kind, CurrentLanguage()));
}

// Bounds that SetDpi checks against and quotes in its message.
constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 1200;
// The picture's pixels as the readers see them.
PixelRows RowsOf(const QImage& picture) {
    // The format is asserted, not converted, and the assertion is gone under NDEBUG, so callers
    // have to bring Format_RGB32, as ReadEveryPage does when it wraps a page.
    assert(picture.format() == QImage::Format_RGB32);
    return RgbRows(RgbViewOf(picture));
}

// Reads one picture (or page) and says what its symbols mean under --check and --full-ascii.
void ReadInto(PictureReport& report, const QImage& picture, const ReadSettings& settings) {
    ReadOutcome outcome;
    if (settings.at) {
        outcome = ReadAtPoint(RowsOf(picture), settings.at->first, settings.at->second,
                              settings.tries.value_or(1), settings.json);
    } else {
        outcome = ReadPicture(RowsOf(picture), settings.all);
    }
    // Both ways of reading meet here: --check and --full-ascii are applied to the outcome, not
    // during the reading.
    PictureSymbols read = InterpretOutcome(std::move(outcome), settings.check, settings.fullAscii);
    // An error and symbols can come together: the kind of failure depends on whether there are
    // symbols, and they go into the report either way.
    if (!read.error.empty()) {
        report.kind = ReaderFailureKind(read.error, !read.symbols.empty());
        // The reader's own text only selects the kind; what the user sees is the wording of that
        // kind in the current language.
        report.error = std::string(ErrorKindText(report.kind, CurrentLanguage()));
        // A picture that loaded but could not be fully read asks for this status, while one that
        // did not load asks for kExitUsage. PrintReportError uses the difference to decide whether
        // the picture's name still has to go in front.
        report.status = kExitSomeFailed;
    }
    // Moved last, because the choice of kind above still looks at read.symbols.
    report.symbols = std::move(read.symbols);
}

// Prints a picture's symbols (or its error) as text or as a JSON line; returns its status.
// Under --variant, what each symbol means as the variant.
int Report(const PictureReport& report, const ReadSettings& settings, bool named) {
    return PrintReport(report, settings.json, settings.fullAscii, named, settings.variant);
}

// The name comes in already quoted by InputName. Both values go through one arg call, which
// replaces in a single pass, so a "%2" inside a file name is left as it is.
QString CannotRead(const QString& name, const QString& reason) {
    return QTr("read", "cannot read %1: %2").arg(name, reason);
}

// Reads the chosen pages of source into reports, in page order, on as many threads as there
// are cores and memory for; returns the number of pages in the file.
int ReadEveryPage(const QString& file, const PageSource& source, const ReadSettings& settings,
                  std::vector<PictureReport>* reports) {
    const int pageCount = source.PageCount();
    // Page numbers from 1, of the pages that exist and are wanted. With --pages 1-3,7 on a
    // five-page file this is 1, 2, 3; page 7 is left for ReadPages to report.
    std::vector<int> pages;
    for (int page = 1; page <= pageCount; ++page)
        if (!settings.pages || settings.pages->Contains(page)) pages.push_back(page);

    // Reports already in the vector keep their places; chosen page i goes to slot first + i.
    const std::size_t first = reports->size();
    // Sized before any thread starts: each callback then writes to an element of its own without a
    // lock, and the vector does not move under a reference held by another thread.
    reports->resize(first + pages.size());
    std::vector<int> indices;
    // The same pages counted from 0, as the page reader takes them; entry i of both lists is the
    // same page.
    for (const int page : pages) indices.push_back(page - 1);
    WorkerPool& pool = WorkerPool::Shared();
    const PageDocument& document = source.Document();
    // front() must not be called on an empty list, which --pages 9 gives on a three-page file, so
    // that case settles for one thread.
    const std::size_t threads =
        indices.empty() ? 1
                        : PageThreads(document, indices.front(), indices.size(), pool.Threads(),
                                      kReadMemoryBytes);
    PictureBudget budget(kReadMemoryBytes);
    ReadPagesWithin(
        pool, document, indices, threads, budget, PageLayout::Rgb,
        [&](std::size_t i, const DecodedPicture& picture) {
            PictureReport& report = (*reports)[first + i];
            // The file, page and paged flag are set before the page is looked at, since
            // PictureLabel builds the FILE:PAGE of the error text from them.
            report.file = file.toStdString();
            // i counts chosen pages, not pages of the file: with --pages 5- the first one, i = 0,
            // is page 5.
            report.page = pages[i];
            report.paged = true;
            // A page that fails fills only its own report; the other pages are still read.
            if (!picture.ok()) {
                QString reason = DescribeEnglish(picture.error);
                if (!picture.detail.empty())
                    reason += QStringLiteral(" (") + QString::fromStdString(picture.detail) + u')';
                report.error = CannotRead(InputName(QString::fromStdString(PictureLabel(report))),
                                          reason)
                                   .toStdString();
                report.kind = KindOfPictureError(picture.error);
                report.status = kExitUsage;
            } else {
                // The page's pixels where they are, read while they are held.
                const QImage view(reinterpret_cast<const uchar*>(picture.pixels.get()),
                                  picture.widthPx, picture.heightPx,
                                  qsizetype(picture.widthPx) * 4, QImage::Format_RGB32);
                ReadInto(report, view, settings);
            }
        });
    // The count for the whole file, not for the chosen pages: ReadPages needs it to find requested
    // pages past the end.
    return pageCount;
}

// Every chosen page of a PDF or TIFF file, spread over the cores, reported in page order.
int ReadPages(const QString& file, const QByteArray& bytes, PagedKind kind,
              const ReadSettings& settings) {
    std::vector<PictureReport> reports;
    // Stays 0 when the document does not open, which skips the check for missing pages below: the
    // failure to open is the one error reported.
    int pageCount = 0;
    {
        // libtiff reports a broken directory straight to standard error; the reports below
        // say what is wrong with a page, so they are printed once standard error is back.
        const StderrSilenced quiet;
        OpenedPages opened =
            OpenPages(bytes, kind, settings.dpi, settings.password.value_or(PdfPassword()));
        if (!opened.source) {
            // The page stays 0 and paged stays false here, so the file is named without a page
            // number.
            PictureReport& report = reports.emplace_back();
            report.file = file.toStdString();
            report.error = CannotRead(InputName(file), opened.error).toStdString();
            // The encrypted flag is asked first and wins over wrongPassword; with neither set the
            // document counts as unreadable.
            report.kind = opened.encrypted       ? ErrorKind::Encrypted
                      : opened.wrongPassword ? ErrorKind::WrongPassword
                                             : ErrorKind::UnreadableDocument;
            report.status = kExitUsage;
        } else {
            pageCount = ReadEveryPage(file, *opened.source, settings, &reports);
        }
    }
    int status = kExitOk;
    for (const PictureReport& report : reports)
        status = std::max(status, Report(report, settings, true));
    // Pages that exist have been printed by now, and a request past the end adds one more report
    // after them. With --pages 1-3,7 on a five-page file, pages 1 to 3 are printed and then page 7
    // is reported missing.
    if (settings.pages && pageCount > 0) {
        // Pages count from 1, so 0 is free to mean that nothing is missing.
        if (const int missing = settings.pages->FirstMissing(pageCount)) {
            PictureReport report;
            report.file = file.toStdString();
            report.error = NoPageMessage(report.file, missing, pageCount);
            report.kind = ErrorKind::NoSuchPage;
            report.status = kExitUsage;
            status = std::max(status, Report(report, settings, true));
        }
    }
    return status;
}

// The kind of a file of pages, from its first kilobyte; None for anything else.
PagedKind SniffFile(const QString& path) {
    // A file that cannot be opened gives None as well, so it goes on as a picture and the loader
    // says what is wrong with it. A file shorter than a kilobyte is judged by the bytes it has.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return PagedKind::None;
    return SniffPaged(file.read(1024));
}

// A picture of one page, loaded (error empty) or not: its report, as the page's is made.
void ReadSinglePicture(PictureReport& report, const QString& error, ErrorKind kind,
                       const QImage& picture, const ReadSettings& settings) {
    // A load error comes before the page check: without a picture there is no page to speak of,
    // and report.page stays 0.
    if (!error.isEmpty()) {
        report.error = CannotRead(InputName(QString::fromStdString(report.file)), error).toStdString();
        report.kind = kind;
        report.status = kExitUsage;
    } else if (settings.pages && !settings.pages->Contains(1)) {
        // A lone picture is treated as a document of one page: --pages 2-4 leaves out page 1, so
        // page 2 is reported missing from a file of 1 page.
        report.error = NoPageMessage(report.file, settings.pages->FirstMissing(1), 1);
        report.kind = ErrorKind::NoSuchPage;
        report.status = kExitUsage;
    } else {
        // Only the number is set; paged stays false, so the label is the plain file name without
        // ":1".
        report.page = 1;
        ReadInto(report, picture, settings);
    }
}

// Whether a command-line FILE is an ordinary picture file: not standard input, not empty, not
// a file of pages. Those are read many at a time.
bool IsPlainPictureFile(const QString& file) {
    // "-" means standard input even if a file of that name exists, so it is ruled out before the
    // disk is asked.
    if (file == u"-") return false;
    const QFileInfo info(file);
    // The order matters: the file is opened for sniffing only once it is known to be a regular
    // one, because opening a named pipe could block and reading from it would use up its bytes.
    // Empty files are left out so that RunRead can report them as empty.
    return info.isFile() && info.size() > 0 && SniffFile(file) == PagedKind::None;
}

// Reads ordinary picture files across the worker pool and reports them in the order given,
// each as soon as it and those before it are read. PNG and JPEG decode through libpng and
// libjpeg, whose error handlers here print nothing; other formats decode through Qt's image
// reader. Standard error is still silenced while the files are read, so that nothing a
// library beneath those readers writes there straight stands beside a report.
int ReadPlainFiles(const QStringList& files, const ReadSettings& settings, bool named) {
    // How far reading may run ahead of printing. Four threads and 100 files give 4 * 8 = 32 report
    // slots, one thread still gets 16, and three files need just 3.
    constexpr std::size_t kFilesAheadPerThread = 8;
    WorkerPool& pool = WorkerPool::Shared();
    PictureBudget budget(kReadMemoryBytes);
    int status = kExitOk;
    const std::size_t count = std::size_t(files.size());
    // The slots are used in a ring: with 32 of them, file 32 takes over the slot of file 0. That
    // needs RunInOrder to be given this same size as its window, so that file 32 does not start
    // before file 0 has been printed.
    std::vector<PictureReport> reports(
        std::min(count, std::max<std::size_t>(pool.Threads() * kFilesAheadPerThread, 16)));
    StderrSilenced quiet;
    pool.RunInOrder(
        count, 0, reports.size(),
        [&](std::size_t i) {
            const QString& file = files[qsizetype(i)];
            PictureReport& report = reports[i % reports.size()];
            // The slot may still hold the report of an earlier file, whose symbols or error would
            // otherwise show up under this one.
            report = PictureReport();
            report.file = file.toStdString();
            LoadedPicture loaded = LoadPicture(file);
            QString error;
            if (!loaded.ok()) {
                error = DescribeEnglish(loaded.error);
                if (!loaded.detail.isEmpty()) error += QStringLiteral(" (") + loaded.detail + u')';
            }
            // Reading a picture takes its luminance beside its pixels.
            const qint64 bytes = std::max<qint64>(
                1, qint64(loaded.picture.width()) * loaded.picture.height() * kReadBytesPerPixel);
            // The amount is at least 1, even for a failed load of 0 by 0 pixels, and the same
            // amount is given back below. The width is widened to 64 bits before multiplying,
            // because 50000 x 50000 pixels is already more than a 32-bit int holds.
            budget.Take(bytes);
            ReadSinglePicture(report, error, KindOfPictureError(loaded.error), loaded.picture,
                              settings);
            // The pixels are let go before the budget is given back; the other way round, another
            // thread could start on memory that is still in use here.
            loaded = LoadedPicture();
            budget.Give(bytes);
        },
        [&](std::size_t i) {
            const PictureReport& report = reports[i % reports.size()];
            // Only a report with an error, or a variant's reasons, writes to standard error.
            const bool toStderr = !report.error.empty() || settings.variant.has_value();
            // Show and Hide enclose the printing, so that the message gets out and the silence is
            // back for the files that follow.
            if (toStderr) quiet.Show();
            // status has no lock: this counts on the reporting callbacks running one at a time.
            status = std::max(status, Report(report, settings, named));
            if (toStderr) quiet.Hide();
        });
    return status;
}

// Held in 64 bits, the type ParseInt fills, so that a number is checked against the 32-bit range
// before it is narrowed.
constexpr qint64 kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr qint64 kIntMax = std::numeric_limits<std::int32_t>::max();

// Splits at the comma and wants exactly two parts: "19,25" passes, "19" and "1,2,3" are refused.
// Nothing is stored unless both numbers are good, and the casts lose nothing because ParseInt was
// given the 32-bit bounds.
int SetAt(ReadSettings& settings, const QString&, const QString& value) {
    const QStringList parts = value.split(u',');
    qint64 x = 0, y = 0;
    if (parts.size() != 2 || !ParseInt(parts[0], kIntMin, kIntMax, &x) ||
        !ParseInt(parts[1], kIntMin, kIntMax, &y)) {
        return UsageError(QTr("cli", "read: --at %1: not two whole numbers X,Y (like 19,25)")
                              .arg(QuotedData(value)));
    }
    settings.at = {std::int32_t(x), std::int32_t(y)};
    return kExitOk;
}

// Only text that is not a whole number is refused. A number outside the useful range is no error:
// --tries 99 is stored as 99 and left to the reader.
int SetTries(ReadSettings& settings, const QString&, const QString& value) {
    qint64 n = 0;
    // The reader clamps to 1..12 itself; this only keeps the number in its range.
    if (!ParseClampedInt(value, kIntMin, kIntMax, &n)) {
        return UsageError(
            QTr("cli", "read: --tries %1: not a whole number").arg(QuotedData(value)));
    }
    settings.tries = std::int32_t(n);
    return kExitOk;
}

// One setter for the options that take no value, told apart by name. The last branch takes
// whatever is not named above it, so a new flag in the table needs a branch here or it would turn
// on fullAscii.
int SetFlag(ReadSettings& settings, const QString& option, const QString&) {
    if (option == u"--all")
        settings.all = true;
    else if (option == u"--check")
        settings.check = true;
    else if (option == u"--json")
        settings.json = true;
    else
        settings.fullAscii = true;
    return kExitOk;
}

// Unlike --tries, a value out of range is refused and not clamped: --dpi 50 ends the command.
int SetDpi(ReadSettings& settings, const QString&, const QString& value) {
    qint64 dpi = 0;
    if (!ParseInt(value, kMinDpi, kMaxDpi, &dpi)) {
        return UsageError(QTr("cli", "read: --dpi %1: not a whole number from %2 to %3")
                              .arg(Quoted(value))
                              .arg(kMinDpi)
                              .arg(kMaxDpi));
    }
    settings.dpi = int(dpi);
    return kExitOk;
}

// The list is stored only once all of it has parsed. Giving --pages again replaces the earlier
// list and does not add to it.
int SetPages(ReadSettings& settings, const QString&, const QString& value) {
    PageRanges ranges;
    if (!ParsePageRanges(value, &ranges)) {
        return UsageError(QTr("cli",
                              "read: --pages %1: not page numbers and ranges from 1 up "
                              "(like 1-3,7 or 5-)")
                              .arg(Quoted(value)));
    }
    settings.pages = std::move(ranges);
    return kExitOk;
}

// VariantFromName decides which names exist; the list in the message is typed by hand and has to
// follow it.
int SetVariant(ReadSettings& settings, const QString&, const QString& value) {
    if (const std::optional<Variant> variant = VariantFromName(value.toStdString())) {
        settings.variant = *variant;
    } else {
        return UsageError(QTr("cli",
                              "read: --variant %1: not auto, code32, pzn, pzn7, "
                              "hibc, hibc-lic, hibc-pas, logmars or vin")
                              .arg(QuotedData(value)));
    }
    return kExitOk;
}

// Takes any value, even an empty one; whether it fits shows only when ReadPages opens the
// document.
int SetPassword(ReadSettings& settings, const QString&, const QString& value) {
    settings.password = value.toStdString();
    return kExitOk;
}

// The third column says whether the option takes a value, which its setter then receives. SetFlag
// rows have none and go by the option's name instead.
constexpr OptionRow<ReadSettings> kReadOptions[] = {
    {u"--at", {}, true, SetAt},
    {u"--tries", {}, true, SetTries},
    {u"--all", {}, false, SetFlag},
    {u"--dpi", {}, true, SetDpi},
    {u"--pages", {}, true, SetPages},
    {u"--check", {}, false, SetFlag},
    {u"--full-ascii", {}, false, SetFlag},
    {u"--json", {}, false, SetFlag},
    {u"--variant", {}, true, SetVariant},
    {u"--password", {}, true, SetPassword},
};

}  // namespace

// Parses all arguments, then checks how they go together, and only then reads, so a command line
// that is refused prints no symbols.
int RunRead(Arguments args) {
    const QString command = QStringLiteral("read");
    ReadSettings settings;
    while (!args.AtEnd()) {
        bool isOption = false;
        const QString arg = args.Next(&isOption);
        if (!isOption) {
            settings.files << arg;
        } else if (const std::optional<int> status =
                       ApplyOption(std::span<const OptionRow<ReadSettings>>(kReadOptions), command,
                                   arg, args, settings)) {
            // An empty result means the option is not in the table, and the next branches look at
            // it. Any status but kExitOk means the setter refused the value.
            if (*status != kExitOk) return *status;
        } else if (arg == u"-h" || arg == u"--help") {
            // Help is acted on where it stands: a bad value before it is reported first, and what
            // comes after it is not looked at.
            PrintHelp();
            return kExitOk;
        } else {
            return UnknownOption(command, arg);
        }
    }
    const QStringList& files = settings.files;
    const auto& at = settings.at;
    const auto& tries = settings.tries;
    const bool all = settings.all;
    if (files.isEmpty()) return UsageError(QTr("cli", "read: no FILE given"));
    if (settings.variant && (settings.check || settings.fullAscii)) {
        return UsageError(
            QTr("cli",
                "read: --variant reads the raw characters by the standard's own rules; --check and "
                "--full-ascii do not go with it"));
    }
    // An empty optional is unequal to Auto, so a command line without --variant passes this test.
    if (settings.variant == Variant::Auto && !settings.json) {
        return UsageError(
            QTr("cli",
                "read: --variant auto goes with --json, as a field of its own; name a variant to "
                "print what symbols mean"));
    }
    // Asks whether --tries was given, not what it says: --tries 1 without --at is refused too,
    // though 1 is the default.
    if (tries && !at) return UsageError(QTr("cli", "read: --tries goes with --at"));
    if (all && at) return UsageError(QTr("cli", "read: --all and --at exclude each other"));
    // The first read takes standard input to its end, so a second one would find nothing left.
    if (files.count(QStringLiteral("-")) > 1) {
        return UsageError(QTr("cli", "read: standard input (\"-\") can be read only once"));
    }

    // Loading and reading a picture needs no fonts and no platform, so no application object
    // is made: that is most of the start-up time of a read.
    int status = kExitOk;
    // Counts all the files named, not those of one batch, so every plain picture line is labelled
    // or none is. Files of pages are labelled regardless.
    const bool several = files.size() > 1;
    for (qsizetype index = 0; index < files.size(); ++index) {
        const QString& file = files[index];
        if (!settings.at && IsPlainPictureFile(file)) {
            // Takes the longest run of neighbouring picture files as one batch. For a.png b.png
            // c.pdf d.png that is a.png and b.png together, then c.pdf through ReadPages, then
            // d.png alone; a batch is finished before the next input starts, which keeps the
            // output in order.
            qsizetype end = index + 1;
            while (end < files.size() && IsPlainPictureFile(files[end])) ++end;
            status =
                std::max(status, ReadPlainFiles(files.mid(index, end - index), settings, several));
            // The loop's own increment then moves on to end, the first file after the batch.
            index = end - 1;
            continue;
        }
        QByteArray bytes;
        LoadedPicture loaded;
        QString error;
        ErrorKind failure = ErrorKind::Unreadable;
        if (file == u"-") {
            if (!ReadAllInput(file, &bytes, &error, &failure)) {
                // error says why, reported below
            } else if (bytes.isEmpty()) {
                error = QTr("read", "empty input");
                failure = ErrorKind::EmptyFile;
            } else if (const PagedKind kind = SniffPaged(bytes); kind != PagedKind::None) {
                status = std::max(status, ReadPages(file, bytes, kind, settings));
                // ReadPages has printed its own reports, so the report for a single picture below
                // is skipped.
                continue;
            } else {
                // Lasts only for the decoding: it is destroyed at the end of this block, before
                // the report is printed.
                const StderrSilenced quiet;
                loaded = LoadPictureData(bytes);
            }
        } else {
            const QFileInfo info(file);
            // A missing file has size 0 as well; asking isFile first leaves it to the loader,
            // which does not call it empty.
            if (info.isFile() && info.size() == 0) {
                error = DescribeKind(ErrorKind::EmptyFile);
                failure = ErrorKind::EmptyFile;
            } else if (const PagedKind kind = info.isFile() ? SniffFile(file) : PagedKind::None;
                       kind != PagedKind::None) {
                // The whole file is read only after its first kilobyte has shown it to be one of
                // pages.
                if (ReadAllInput(file, &bytes, &error, &failure)) {
                    status = std::max(status, ReadPages(file, bytes, kind, settings));
                    continue;
                }
                // error says why, reported below
            } else {
                const StderrSilenced quiet;
                // Missing files and directories come here too, and the loader supplies the reason.
                loaded = LoadPicture(file);
            }
        }
        // With an error already set nothing was loaded, and the state of the untouched loaded must
        // not replace that reason.
        if (error.isEmpty() && !loaded.ok()) {
            failure = KindOfPictureError(loaded.error);
            error = DescribeEnglish(loaded.error);
            if (!loaded.detail.isEmpty()) error += QStringLiteral(" (") + loaded.detail + u')';
        }
        PictureReport report;
        report.file = file.toStdString();
        ReadSinglePicture(report, error, failure, loaded.picture, settings);
        status = std::max(status, Report(report, settings, several));
    }
    // What this call returns, not status itself, is the exit status of the command.
    return FinishStandardOutput(status);
}

}  // namespace tarvelon
