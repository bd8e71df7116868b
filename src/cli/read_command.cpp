#include "cli/read_command.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "canvas/picture_loader.h"
#include "canvas/qimage_canvas.h"
#include "canvas/qt_text.h"
#include "read/exact_geometry.h"
#include "cli/help_text.h"
#include "cli/json_output.h"
#include "cli/page_source.h"
#include "cli/plain_output.h"
#include "cli/symbol_lines.h"
#include "cli/read_report.h"
#include "cli/usable_cores.h"
#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "scan/scan_reader.h"
#include "symbology/code39_variants.h"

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
      --pages LIST     of a PDF or TIFF file (or any picture, its page 1), only these
                       pages: numbers and ranges, "5-" to the end; each page is named
                       FILE:PAGE in every output
                         tarvelon read --pages 1-3,7 scan.pdf
      --dpi D          render PDF pages at D dots per inch, 72 to 1200 (default 300)
                         tarvelon read --dpi 600 fine-print.pdf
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
)";

namespace {

struct ReadSettings {
    std::optional<std::pair<std::int32_t, std::int32_t>> at;
    std::optional<std::int32_t> tries;
    bool all = false;
    bool check = false;
    bool fullAscii = false;
    bool json = false;
    int dpi = 300;
    std::optional<PageRanges> pages;
    // --variant: the one named (None for auto); with anyHibc, HIBC LIC or PAS.
    std::optional<Variant> variant;
    bool anyHibc = false;
};

// What one symbol's raw characters mean as the variant asked for. Under auto, a symbol that
// fits no variant reads as no variant and no error.
VariantReading VariantOf(const SymbolReport& symbol, const ReadSettings& settings) {
    const std::u16string& raw = symbol.found.text;
    if (*settings.variant == Variant::None) {
        VariantReading reading = InterpretAnyVariant(raw);
        return reading.ok() ? reading : VariantReading{};
    }
    VariantReading reading = InterpretVariant(*settings.variant, raw);
    if (settings.anyHibc && reading.error == VariantError::NotVariant) {
        VariantReading pas = InterpretVariant(Variant::HibcPas, raw);
        if (pas.error != VariantError::NotVariant) return pas;
    }
    return reading;
}

// Under a named variant: prints the meaning of each symbol that validates as it, and on
// standard error why each other does not; kExitSomeFailed when none does.
int ReportVariants(const PictureReport& report, const std::vector<VariantReading>& readings,
                   bool named) {
    const QString label = named ? PictureLabel(report) + u'\t' : QString();
    bool any = false;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const VariantReading& reading = readings[i];
        if (reading.ok()) {
            any = true;
            PrintLineUtf8(stdout, ToUtf8(ToU16(label) + reading.meaning));
        } else {
            PrintError(QStringLiteral("%1: %2: %3 (%4)")
                           .arg(PictureName(report),
                                QuotedData(ToQString(report.symbols[i].found.text)),
                                ToQString(reading.reason),
                                QString::fromLatin1(VariantErrorCode(reading.error))));
        }
    }
    return any || !report.error.isEmpty() ? report.status : kExitSomeFailed;
}

constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 1200;
// Pages read at once share this much memory: a page costs about five bytes a pixel while it
// is read (its RGB32 picture and the luminance copy).
constexpr qint64 kPageMemoryBytes = qint64{1} << 30;
constexpr qint64 kBytesPerPagePixel = 5;

// The picture's pixels as the readers see them.
PixelRows RowsOf(const QImage& picture) {
    assert(picture.format() == QImage::Format_RGB32);
    return RgbRows(reinterpret_cast<const std::uint32_t*>(picture.constBits()), picture.width(),
                   picture.height(), picture.bytesPerLine() / qsizetype(sizeof(std::uint32_t)));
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
    PictureSymbols read = InterpretOutcome(std::move(outcome), settings.check, settings.fullAscii);
    report.symbols = std::move(read.symbols);
    if (!read.error.empty()) {
        report.error = ToQString(read.error);
        report.status = kExitSomeFailed;
    }
}

// Prints a picture's symbols (or its error) as text or as a JSON line; returns its status.
// A picture that could not be loaded has its whole message in error; the reader's texts get
// the picture's name.
int Report(const PictureReport& report, const ReadSettings& settings, bool named) {
    if (!report.error.isEmpty()) {
        PrintError(report.status == kExitUsage
                       ? report.error
                       : QStringLiteral("%1: %2").arg(PictureName(report), report.error));
    }
    if (settings.variant) {
        std::vector<VariantReading> readings;
        for (const SymbolReport& symbol : report.symbols)
            readings.push_back(VariantOf(symbol, settings));
        if (settings.json) {
            const QByteArray line = JsonLine(report, settings.fullAscii, &readings);
            std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
            return report.status;
        }
        return ReportVariants(report, readings, named);
    }
    if (settings.json) {
        const QByteArray line = JsonLine(report, settings.fullAscii);
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
        return report.status;
    }
    PrintSymbols(report.symbols, named ? ToU16(PictureLabel(report)) : std::u16string());
    return report.status;
}

QString NoPageMessage(const QString& file, int page, int pageCount) {
    return QStringLiteral("cannot read %1: no page %2 (it has %3 page%4)")
        .arg(InputName(file))
        .arg(page)
        .arg(pageCount)
        .arg(pageCount == 1 ? QString() : QStringLiteral("s"));
}

// Reads the chosen pages of source into reports, in page order, on as many threads as there
// are cores and memory for; returns the number of pages in the file.
int ReadEveryPage(const QString& file, const PageSource& source, const ReadSettings& settings,
                  std::vector<PictureReport>* reports) {
    const int pageCount = source.PageCount();
    std::vector<int> pages;
    for (int page = 1; page <= pageCount; ++page)
        if (!settings.pages || settings.pages->Contains(page)) pages.push_back(page);

    const std::size_t first = reports->size();
    reports->resize(first + pages.size());
    std::atomic<std::size_t> nextPage{0};
    auto work = [&](const PageSource& pagesOfThread) {
        for (std::size_t i = nextPage++; i < pages.size(); i = nextPage++) {
            PictureReport& report = (*reports)[first + i];
            report.file = file;
            report.page = pages[i];
            report.paged = true;
            const LoadedPicture loaded = pagesOfThread.LoadPage(pages[i] - 1);
            if (!loaded.ok()) {
                QString reason = DescribeEnglish(loaded.error);
                if (!loaded.detail.isEmpty()) reason += QStringLiteral(" (") + loaded.detail + u')';
                report.error = QStringLiteral("cannot read %1: %2")
                                   .arg(InputName(PictureLabel(report)), reason);
                report.status = kExitUsage;
            } else {
                ReadInto(report, loaded.picture, settings);
            }
        }
    };
    std::size_t threadCount = std::min<std::size_t>(pages.size(), UsableCores());
    if (!pages.empty()) {
        const QSize size = source.PageSizePx(pages.front() - 1);
        const qint64 pageBytes =
            std::max<qint64>(1, qint64(size.width()) * size.height() * kBytesPerPagePixel +
                                    source.WorkingBytesOfPage(pages.front() - 1));
        threadCount = std::clamp<std::size_t>(std::size_t(kPageMemoryBytes / pageBytes), 1,
                                              std::max<std::size_t>(threadCount, 1));
    }
    std::vector<std::unique_ptr<PageSource>> reopened;
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < threadCount; ++t) {
        std::unique_ptr<PageSource> another = source.Reopen();
        if (!another) break;
        threads.emplace_back(work, std::cref(*another));
        reopened.push_back(std::move(another));
    }
    work(source);
    for (std::thread& thread : threads) thread.join();
    return pageCount;
}

// Every chosen page of a PDF or TIFF file, spread over the cores, reported in page order.
int ReadPages(const QString& file, const QByteArray& bytes, PagedKind kind,
              const ReadSettings& settings) {
    std::vector<PictureReport> reports;
    int pageCount = 0;
    {
        // libtiff reports a broken directory straight to standard error; the reports below
        // say what is wrong with a page, so they are printed once standard error is back.
        const StderrSilenced quiet;
        OpenedPages opened = OpenPages(bytes, kind, settings.dpi);
        if (!opened.source) {
            PictureReport& report = reports.emplace_back();
            report.file = file;
            report.error = QStringLiteral("cannot read %1: %2").arg(InputName(file), opened.error);
            report.status = kExitUsage;
        } else {
            pageCount = ReadEveryPage(file, *opened.source, settings, &reports);
        }
    }
    int status = kExitOk;
    for (const PictureReport& report : reports)
        status = std::max(status, Report(report, settings, true));
    if (settings.pages && pageCount > 0) {
        if (const int missing = settings.pages->FirstMissing(pageCount)) {
            PictureReport report;
            report.file = file;
            report.error = NoPageMessage(file, missing, pageCount);
            report.status = kExitUsage;
            status = std::max(status, Report(report, settings, true));
        }
    }
    return status;
}

// The kind of a file of pages, from its first kilobyte; None for anything else.
PagedKind SniffFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return PagedKind::None;
    return SniffPaged(file.read(1024));
}

// A picture of one page, loaded (error empty) or not: its report, as the page's is made.
void ReadSinglePicture(PictureReport& report, const QString& error, const QImage& picture,
                       const ReadSettings& settings) {
    if (!error.isEmpty()) {
        report.error = QStringLiteral("cannot read %1: %2").arg(InputName(report.file), error);
        report.status = kExitUsage;
    } else if (settings.pages && !settings.pages->Contains(1)) {
        report.error = NoPageMessage(report.file, settings.pages->FirstMissing(1), 1);
        report.status = kExitUsage;
    } else {
        report.page = 1;
        ReadInto(report, picture, settings);
    }
}

// Whether a command-line FILE is an ordinary picture file: not standard input, not empty, not
// a file of pages. Those are read many at a time.
bool IsPlainPictureFile(const QString& file) {
    if (file == u"-") return false;
    const QFileInfo info(file);
    return info.isFile() && info.size() > 0 && SniffFile(file) == PagedKind::None;
}

// Memory that pictures read at the same time may hold between them; one picture alone may
// always go ahead, however large.
class PictureBudget {
  public:
    explicit PictureBudget(qint64 bytes) : m_free(bytes), m_total(bytes) {}
    void Take(qint64 bytes) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return bytes <= m_free || m_free == m_total; });
        m_free -= bytes;
    }
    void Give(qint64 bytes) {
        {
            const std::lock_guard lock(m_mutex);
            m_free += bytes;
        }
        m_changed.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_free, m_total;
};

// Reads ordinary picture files on every core, a chunk at a time, and reports them in the
// order given, each chunk's once it is done. PNG and JPEG decode through libpng and libjpeg,
// whose error handlers here print nothing; each file's size comes from Qt's image reader, and
// other formats decode through it. Standard error is still silenced while a chunk is read, so
// that nothing a library beneath those readers writes there straight stands beside a report.
int ReadPlainFiles(const QStringList& files, const ReadSettings& settings, bool named) {
    constexpr qsizetype kChunk = 64;
    const std::size_t cores = UsableCores();
    PictureBudget budget(kPageMemoryBytes);
    int status = kExitOk;
    for (qsizetype from = 0; from < files.size(); from += kChunk) {
        const qsizetype count = std::min(kChunk, files.size() - from);
        std::vector<PictureReport> reports(static_cast<std::size_t>(count));
        std::atomic<qsizetype> next{0};
        auto work = [&] {
            for (qsizetype i = next++; i < count; i = next++) {
                const QString& file = files[from + i];
                PictureReport& report = reports[std::size_t(i)];
                report.file = file;
                const QSize size = QImageReader(file).size();
                const qint64 bytes =
                    std::max<qint64>(1, qint64(size.width()) * size.height() * kBytesPerPagePixel);
                budget.Take(bytes);
                const LoadedPicture loaded = LoadPicture(file);
                QString error;
                if (!loaded.ok()) {
                    error = DescribeEnglish(loaded.error);
                    if (!loaded.detail.isEmpty())
                        error += QStringLiteral(" (") + loaded.detail + u')';
                }
                ReadSinglePicture(report, error, loaded.picture, settings);
                budget.Give(bytes);
            }
        };
        {
            const StderrSilenced quiet;
            std::vector<std::thread> threads;
            for (std::size_t t = 1; t < std::min<std::size_t>(cores, std::size_t(count)); ++t)
                threads.emplace_back(work);
            work();
            for (std::thread& thread : threads) thread.join();
        }
        for (const PictureReport& report : reports)
            status = std::max(status, Report(report, settings, named));
    }
    return status;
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
        } else if (arg == u"--dpi") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            qint64 dpi = 0;
            if (!ParseInt(value, kMinDpi, kMaxDpi, &dpi)) {
                return UsageError(QStringLiteral("read: --dpi %1: not a whole number from %2 to %3")
                                      .arg(Quoted(value))
                                      .arg(kMinDpi)
                                      .arg(kMaxDpi));
            }
            settings.dpi = int(dpi);
        } else if (arg == u"--pages") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            PageRanges ranges;
            if (!ParsePageRanges(value, &ranges)) {
                return UsageError(
                    QStringLiteral("read: --pages %1: not page numbers and ranges from 1 up "
                                   "(like 1-3,7 or 5-)")
                        .arg(Quoted(value)));
            }
            settings.pages = std::move(ranges);
        } else if (arg == u"--check" || arg == u"--full-ascii" || arg == u"--json") {
            if (args.HasInlineValue()) return NoValueExpected(command, arg);
            if (arg == u"--check")
                settings.check = true;
            else if (arg == u"--json")
                settings.json = true;
            else
                settings.fullAscii = true;
        } else if (arg == u"--variant") {
            QString value;
            if (!args.Value(arg, &value)) return kExitUsage;
            if (value == u"auto") {
                settings.variant = Variant::None;
            } else if (const std::optional<Variant> variant =
                           VariantFromName(value.toStdString())) {
                settings.variant = *variant;
                settings.anyHibc = value == u"hibc";
            } else {
                return UsageError(QStringLiteral("read: --variant %1: not auto, code32, pzn, pzn7, "
                                                 "hibc, hibc-lic, hibc-pas, logmars or vin")
                                      .arg(QuotedData(value)));
            }
        } else if (arg == u"-h" || arg == u"--help") {
            PrintHelp();
            return kExitOk;
        } else {
            return UnknownOption(command, arg);
        }
    }
    if (files.isEmpty()) return UsageError(QStringLiteral("read: no FILE given"));
    if (settings.variant && (settings.check || settings.fullAscii)) {
        return UsageError(QStringLiteral(
            "read: --variant reads the raw characters by the standard's own rules; --check and "
            "--full-ascii do not go with it"));
    }
    if (settings.variant == Variant::None && !settings.json) {
        return UsageError(QStringLiteral(
            "read: --variant auto goes with --json, as a field of its own; name a variant to "
            "print what symbols mean"));
    }
    if (tries && !at) return UsageError(QStringLiteral("read: --tries goes with --at"));
    if (all && at) return UsageError(QStringLiteral("read: --all and --at exclude each other"));
    if (files.count(QStringLiteral("-")) > 1) {
        return UsageError(QStringLiteral("read: standard input (\"-\") can be read only once"));
    }

    // Loading and reading a picture needs no fonts and no platform, so no application object
    // is made: that is most of the start-up time of a read.
    int status = kExitOk;
    const bool several = files.size() > 1;
    for (qsizetype index = 0; index < files.size(); ++index) {
        const QString& file = files[index];
        if (!settings.at && IsPlainPictureFile(file)) {
            qsizetype end = index + 1;
            while (end < files.size() && IsPlainPictureFile(files[end])) ++end;
            status =
                std::max(status, ReadPlainFiles(files.mid(index, end - index), settings, several));
            index = end - 1;
            continue;
        }
        QByteArray bytes;
        LoadedPicture loaded;
        QString error;
        if (file == u"-") {
            if (!ReadAllInput(file, &bytes, &error)) {
                // error already says why
            } else if (bytes.isEmpty()) {
                error = QStringLiteral("empty input");
            } else if (const PagedKind kind = SniffPaged(bytes); kind != PagedKind::None) {
                status = std::max(status, ReadPages(file, bytes, kind, settings));
                continue;
            } else {
                const StderrSilenced quiet;
                loaded = LoadPictureData(bytes);
            }
        } else {
            const QFileInfo info(file);
            if (info.isFile() && info.size() == 0) {
                error = QStringLiteral("empty file");
            } else if (const PagedKind kind = info.isFile() ? SniffFile(file) : PagedKind::None;
                       kind != PagedKind::None) {
                if (ReadAllInput(file, &bytes, &error)) {
                    status = std::max(status, ReadPages(file, bytes, kind, settings));
                    continue;
                }
                // else error says why, and is reported below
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
        ReadSinglePicture(report, error, loaded.picture, settings);
        status = std::max(status, Report(report, settings, several));
    }
    return FinishStandardOutput(status);
}

}  // namespace tarvelon
