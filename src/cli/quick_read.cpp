#include "cli/quick_read.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/json_line.h"
#include "cli/page_ranges.h"
#include "cli/plain_output.h"
#include "cli/symbol_lines.h"
#include "cli/usable_cores.h"
#include "picture/page_document.h"
#include "read/read_picture.h"
#include "picture/picture_decoder.h"

namespace tarvelon {
namespace {

constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 1200;
// Pages or pictures read at once share this much memory: a picture costs about five bytes a
// pixel while it is read (its RGB32 pixels and the luminance copy).
constexpr std::int64_t kPictureMemoryBytes = std::int64_t{1} << 30;
constexpr std::int64_t kBytesPerPixel = 5;

struct Settings {
    bool all = false;
    bool check = false;
    bool fullAscii = false;
    bool json = false;
    int dpi = 300;
    std::optional<std::pair<std::int32_t, std::int32_t>> at;
    std::optional<std::int32_t> tries;
    std::optional<PageRanges> pages;
    std::vector<std::string> files;
};

// What reading one picture, or one page, came to.
struct Report {
    std::string file;  // as given; "-" for standard input
    int page = 0;      // 1-based; 0 when the file itself could not be read
    bool paged = false;
    std::vector<SymbolReport> symbols;
    std::string error;  // the whole message for a file that did not load, else the reader's
    int status = kExitOk;
};

std::string InputName(const std::string& file) {
    return file == "-" ? "standard input" : "'" + file + "'";
}
std::string Label(const Report& report) {
    if (!report.paged || report.page <= 0) return report.file;
    return report.file + ":" + std::to_string(report.page);
}
std::string Name(const Report& report) {
    Report named = report;
    if (named.file == "-") named.file = "standard input";
    return Label(named);
}

// A whole number as the full command line takes it: digits with a minus sign or none, within
// 32 bits (or, clamped, any number of digits with a sign or none); nullopt for anything else.
std::optional<std::int32_t> WholeNumber(std::string_view text, bool clamped) {
    const bool negative = !text.empty() && text[0] == '-';
    std::string_view digits = text;
    if (negative || (clamped && !text.empty() && text[0] == '+')) digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
    if (error == std::errc::result_out_of_range) {
        if (!clamped) return std::nullopt;
        return std::int32_t(negative ? kLow : kHigh);
    }
    if (negative) value = -value;
    if (value < kLow || value > kHigh) {
        if (!clamped) return std::nullopt;
        value = std::clamp(value, kLow, kHigh);
    }
    return std::int32_t(value);
}

// The options this program takes as the full command line does; nullopt for anything it
// would answer otherwise (--help, an unknown option, a value it would refuse), with nothing
// printed: the full command line then says it in its own words.
std::optional<Settings> ParseRead(int argc, char** argv) {
    Settings settings;
    bool afterDashes = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (afterDashes || arg == "-" || arg.empty() || arg[0] != '-') {
            if (!FromUtf8(arg)) return std::nullopt;
            settings.files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            afterDashes = true;
            continue;
        }
        if (arg == "--all") {
            settings.all = true;
        } else if (arg == "--check") {
            settings.check = true;
        } else if (arg == "--full-ascii") {
            settings.fullAscii = true;
        } else if (arg == "--json") {
            settings.json = true;
        } else if (arg.starts_with("--at") || arg.starts_with("--tries")) {
            const bool at = arg.starts_with("--at");
            const std::string_view name = at ? "--at" : "--tries";
            std::string_view value;
            if (arg.size() > name.size()) {
                if (arg[name.size()] != '=') return std::nullopt;
                value = arg.substr(name.size() + 1);
            } else {
                if (i + 1 >= argc) return std::nullopt;
                value = argv[++i];
            }
            if (at) {
                const std::size_t comma = value.find(',');
                if (comma == std::string_view::npos) return std::nullopt;
                const std::optional<std::int32_t> x = WholeNumber(value.substr(0, comma), false);
                const std::optional<std::int32_t> y = WholeNumber(value.substr(comma + 1), false);
                if (!x || !y) return std::nullopt;
                settings.at = {*x, *y};
            } else {
                settings.tries = WholeNumber(value, true);
                if (!settings.tries) return std::nullopt;
            }
        } else if (arg.starts_with("--dpi") || arg.starts_with("--pages")) {
            const bool dpi = arg.starts_with("--dpi");
            const std::string_view name = dpi ? "--dpi" : "--pages";
            std::string_view value;
            if (arg.size() > name.size()) {
                if (arg[name.size()] != '=') return std::nullopt;
                value = arg.substr(name.size() + 1);
            } else {
                if (i + 1 >= argc) return std::nullopt;
                value = argv[++i];
            }
            if (dpi) {
                int parsed = 0;
                const auto [end, error] =
                    std::from_chars(value.data(), value.data() + value.size(), parsed);
                if (value.empty() || value[0] == '+' || error != std::errc() ||
                    end != value.data() + value.size() || parsed < kMinDpi || parsed > kMaxDpi)
                    return std::nullopt;
                settings.dpi = parsed;
            } else {
                PageRanges ranges;
                if (!ParsePageRanges(value, &ranges)) return std::nullopt;
                settings.pages = std::move(ranges);
            }
        } else {
            return std::nullopt;
        }
    }
    if (settings.files.empty() ||
        std::count(settings.files.begin(), settings.files.end(), "-") > 1 ||
        (settings.tries && !settings.at) || (settings.all && settings.at))
        return std::nullopt;
    return settings;
}

// The whole of a regular, non-empty file within the picture size limit; empty otherwise.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::vector<std::uint8_t> data;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        info.st_size <= kMaxPictureFileBytes) {
        data.resize(std::size_t(info.st_size));
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t got = ::read(fd, data.data() + done, data.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += std::size_t(got);
        }
        if (done != data.size()) data.clear();
    }
    ::close(fd);
    return data;
}

// Why a file cannot be read at all, in the full command line's words, for the failures this
// program names as it does: a missing file, a folder, an empty file. Null for any other file.
const char* PlainFailure(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "no such file" : nullptr;
    if (S_ISDIR(info.st_mode)) return "is a directory";
    if (S_ISREG(info.st_mode) && info.st_size == 0) return "empty file";
    return nullptr;
}

// What this program makes of a file: nullopt when it does not read it (over the size limit,
// not to be opened, not a regular file, or a format only Qt reads: the full command line
// names what is wrong), otherwise the kind of document it is (None for a picture, and for a
// PlainFailure).
std::optional<DocumentKind> ReadHere(const std::string& path) {
    if (PlainFailure(path)) return DocumentKind::None;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::uint8_t head[1024];
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        info.st_size <= kMaxPictureFileBytes) {
        do got = ::read(fd, head, sizeof head);
        while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    if (got <= 0) return std::nullopt;
    const std::span<const std::uint8_t> bytes(head, std::size_t(got));
    const DocumentKind kind = DocumentKindOf(bytes);
    if (kind == DocumentKind::None && FormatOf(bytes) == PictureFormat::Other) return std::nullopt;
    return kind;
}

// Standard input, whole, up to one byte past the limit: a pipe's length is known only at its
// end. Empty with the reason on failure.
std::vector<std::uint8_t> ReadStandardInput(std::string* error) {
    // Read in pieces and joined at the end, each piece freed as it is copied, so that memory
    // never holds much more than what was read: a growing vector would hold its old and new
    // blocks at once while it moves.
    constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
    const std::size_t limit = std::size_t(kMaxPictureFileBytes) + 1;
    std::vector<std::unique_ptr<std::uint8_t[]>> pieces;
    std::size_t total = 0;
    std::size_t inLast = kPieceBytes;
    for (;;) {
        if (total >= limit) {
            *error = "picture too large (more than " + std::to_string(kMaxPictureFileBytes >> 20) +
                     " MB)";
            return {};
        }
        if (inLast == kPieceBytes) {
            pieces.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kPieceBytes));
            inLast = 0;
        }
        const std::size_t want = std::min(kPieceBytes - inLast, limit - total);
        const ssize_t got = ::read(STDIN_FILENO, pieces.back().get() + inLast, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = std::strerror(errno);
            return {};
        }
        if (got == 0) break;
        inLast += std::size_t(got);
        total += std::size_t(got);
    }
    std::vector<std::uint8_t> data;
    data.reserve(total);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t length = i + 1 == pieces.size() ? inLast : kPieceBytes;
        data.insert(data.end(), pieces[i].get(), pieces[i].get() + length);
        pieces[i].reset();
    }
    if (data.empty()) *error = "empty input";
    return data;
}

// Standard input made the given bytes again, for the full command line to read: it was
// read whole before its format was known.
bool PutBackStandardInput(const std::vector<std::uint8_t>& data) {
    const int fd = ::memfd_create("standard input", MFD_CLOEXEC);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t wrote = ::write(fd, data.data() + done, data.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += std::size_t(wrote);
    }
    const bool ok = done == data.size() && ::lseek(fd, 0, SEEK_SET) == 0 &&
                    ::dup2(fd, STDIN_FILENO) == STDIN_FILENO;
    ::close(fd);
    return ok;
}

std::string Reason(const DecodedPicture& picture) {
    static constexpr const char* kWords[] = {"no error",
                                             "no such file",
                                             "is a directory",
                                             "cannot be opened for reading",
                                             "not a picture",
                                             "picture too large",
                                             "corrupt or truncated picture",
                                             "page too complex"};
    std::string reason = kWords[int(picture.error)];
    if (!picture.detail.empty()) reason += " (" + picture.detail + ")";
    return reason;
}

std::string NoPageMessage(const std::string& file, int page, int pageCount) {
    return "cannot read " + InputName(file) + ": no page " + std::to_string(page) + " (it has " +
           std::to_string(pageCount) + " page" + (pageCount == 1 ? "" : "s") + ")";
}

void ReadInto(Report& report, const DecodedPicture& picture, const Settings& settings) {
    const PixelRows rows =
        RgbRows(picture.pixels.get(), picture.widthPx, picture.heightPx, picture.widthPx);
    ReadOutcome outcome =
        settings.at ? ReadAtPoint(rows, settings.at->first, settings.at->second,
                                  settings.tries.value_or(1), settings.json)
                    : ReadPicture(rows, settings.all);
    PictureSymbols read =
        InterpretOutcome(std::move(outcome), settings.check, settings.fullAscii);
    report.symbols = std::move(read.symbols);
    if (!read.error.empty()) {
        report.error = ToUtf8(read.error);
        report.status = kExitSomeFailed;
    }
}

// A picture of one page, loaded or not: its report.
void ReadSingle(Report& report, const DecodedPicture& picture, const Settings& settings) {
    if (!picture.ok()) {
        report.error = "cannot read " + InputName(report.file) + ": " + Reason(picture);
        report.status = kExitUsage;
    } else if (settings.pages && !settings.pages->Contains(1)) {
        report.error = NoPageMessage(report.file, settings.pages->FirstMissing(1), 1);
        report.status = kExitUsage;
    } else {
        report.page = 1;
        ReadInto(report, picture, settings);
    }
}

int Print(const Report& report, const Settings& settings, bool named) {
    if (!report.error.empty()) {
        const std::optional<std::u16string> message = FromUtf8(
            report.status == kExitUsage ? report.error : Name(report) + ": " + report.error);
        PrintErrorU16(message.value_or(u"cannot read a picture"));
    }
    if (settings.json) {
        const std::string line = JsonLineUtf8(report.file, report.page, report.symbols,
                                              report.error, settings.fullAscii);
        std::fwrite(line.data(), 1, line.size(), stdout);
        return report.status;
    }
    PrintSymbols(report.symbols, named ? FromUtf8(Label(report)).value_or(u"") : u"");
    return report.status;
}

// Memory that pictures read at the same time may hold between them; one picture alone may
// always go ahead, however large.
class Budget {
  public:
    explicit Budget(std::int64_t bytes) : m_free(bytes), m_total(bytes) {}
    void Take(std::int64_t bytes) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return bytes <= m_free || m_free == m_total; });
        m_free -= bytes;
    }
    void Give(std::int64_t bytes) {
        {
            const std::lock_guard lock(m_mutex);
            m_free += bytes;
        }
        m_changed.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_free, m_total;
};

// Runs work(i) for i below count on up to threads threads (this one among them).
template <typename Work>
void OnThreads(std::size_t count, std::size_t threads, Work work) {
    std::atomic<std::size_t> next{0};
    auto loop = [&] {
        for (std::size_t i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::thread> started;
    for (std::size_t t = 1; t < std::min(threads, count); ++t) started.emplace_back(loop);
    loop();
    for (std::thread& thread : started) thread.join();
}

// Ordinary picture files, on every core a chunk at a time, reported in the order given.
int ReadPlainFiles(const std::vector<std::string>& files, const Settings& settings, bool named) {
    constexpr std::size_t kChunk = 64;
    Budget budget(kPictureMemoryBytes);
    int status = kExitOk;
    for (std::size_t from = 0; from < files.size(); from += kChunk) {
        const std::size_t count = std::min(kChunk, files.size() - from);
        std::vector<Report> reports(count);
        OnThreads(count, UsableCores(), [&](std::size_t i) {
            Report& report = reports[i];
            report.file = files[from + i];
            if (const char* failure = PlainFailure(report.file)) {
                report.error = "cannot read " + InputName(report.file) + ": " + failure;
                report.status = kExitUsage;
                return;
            }
            DecodedPicture picture = DecodePicture(ReadWholeFile(report.file));
            // Reading a picture takes its luminance beside its pixels.
            const std::int64_t bytes = std::max<std::int64_t>(
                1, std::int64_t{picture.widthPx} * picture.heightPx * kBytesPerPixel);
            budget.Take(bytes);
            ReadSingle(report, picture, settings);
            picture = {};
            budget.Give(bytes);
        });
        for (const Report& report : reports) status = std::max(status, Print(report, settings, named));
    }
    return status;
}

// Every chosen page of a PDF or TIFF file, spread over the cores, reported in page order.
int ReadPages(const std::string& file, DocumentBytes bytes, DocumentKind kind,
              const Settings& settings) {
    std::vector<Report> reports;
    int pageCount = 0;
    OpenedDocument opened = OpenDocument(std::move(bytes), kind, settings.dpi);
    if (!opened.document) {
        Report& report = reports.emplace_back();
        report.file = file;
        report.error = "cannot read " + InputName(file) + ": " + opened.error;
        report.status = kExitUsage;
    } else {
        const PageDocument& document = *opened.document;
        pageCount = document.PageCount();
        std::vector<int> pages;
        for (int page = 1; page <= pageCount; ++page)
            if (!settings.pages || settings.pages->Contains(page)) pages.push_back(page);
        reports.resize(pages.size());
        std::size_t threads = std::min<std::size_t>(pages.size(), UsableCores());
        if (!pages.empty()) {
            const PageSizePx size = document.SizeOfPage(pages.front() - 1);
            const std::int64_t pageBytes = std::max<std::int64_t>(
                1, size.widthPx * size.heightPx * kBytesPerPixel +
                       document.WorkingBytesOfPage(pages.front() - 1));
            threads = std::clamp<std::size_t>(std::size_t(kPictureMemoryBytes / pageBytes), 1,
                                              std::max<std::size_t>(threads, 1));
        }
        // Each thread its own document; those that cannot be had leave their pages to others.
        std::vector<std::unique_ptr<PageDocument>> documents;
        for (std::size_t t = 1; t < threads; ++t) {
            std::unique_ptr<PageDocument> another = document.Reopen();
            if (!another) break;
            documents.push_back(std::move(another));
        }
        std::atomic<std::size_t> next{0};
        auto work = [&](const PageDocument& own) {
            for (std::size_t i = next++; i < pages.size(); i = next++) {
                Report& report = reports[i];
                report.file = file;
                report.page = pages[i];
                report.paged = true;
                const DecodedPicture picture = own.LoadPage(pages[i] - 1);
                if (!picture.ok()) {
                    report.error = "cannot read " + InputName(Label(report)) + ": " + Reason(picture);
                    report.status = kExitUsage;
                } else {
                    ReadInto(report, picture, settings);
                }
            }
        };
        std::vector<std::thread> started;
        for (const auto& own : documents) started.emplace_back(work, std::cref(*own));
        work(document);
        for (std::thread& thread : started) thread.join();
    }
    int status = kExitOk;
    for (const Report& report : reports) status = std::max(status, Print(report, settings, true));
    if (settings.pages && pageCount > 0) {
        if (const int missing = settings.pages->FirstMissing(pageCount)) {
            Report report;
            report.file = file;
            report.error = NoPageMessage(file, missing, pageCount);
            report.status = kExitUsage;
            status = std::max(status, Print(report, settings, true));
        }
    }
    return status;
}

}  // namespace

std::optional<int> QuickRead(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "read") != 0) return std::nullopt;
    const std::optional<Settings> parsed = ParseRead(argc, argv);
    if (!parsed) return std::nullopt;
    const Settings& settings = *parsed;
    // Each file is looked at once, before anything is read or printed.
    std::vector<DocumentKind> kinds;
    for (const std::string& file : settings.files) {
        const std::optional<DocumentKind> kind =
            file == "-" ? std::optional(DocumentKind::None) : ReadHere(file);
        if (!kind) return std::nullopt;
        kinds.push_back(*kind);
    }

    // Standard input is read first: a format read only by the full command line goes there
    // with the same bytes, before anything is printed.
    std::vector<std::uint8_t> input;
    std::string inputError;
    const bool readsInput =
        std::find(settings.files.begin(), settings.files.end(), "-") != settings.files.end();
    if (readsInput) {
        input = ReadStandardInput(&inputError);
        if (!input.empty() && FormatOf(input) == PictureFormat::Other &&
            DocumentKindOf(input) == DocumentKind::None) {
            if (!PutBackStandardInput(input)) {
                PrintErrorU16(u"cannot read standard input: " +
                              FromUtf8(std::strerror(errno)).value_or(u""));
                return kExitUsage;
            }
            return std::nullopt;
        }
    }

    int status = kExitOk;
    const bool several = settings.files.size() > 1;
    const auto& files = settings.files;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const std::string& file = files[index];
        if (file == "-") {
            Report report;
            report.file = file;
            if (input.empty()) {
                report.error = "cannot read standard input: " + inputError;
                report.status = kExitUsage;
                status = std::max(status, Print(report, settings, several));
                continue;
            }
            if (const DocumentKind kind = DocumentKindOf(input); kind != DocumentKind::None) {
                auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(input));
                status = std::max(status, ReadPages(file, std::move(bytes), kind, settings));
                continue;
            }
            ReadSingle(report, DecodePicture(input), settings);
            status = std::max(status, Print(report, settings, several));
            continue;
        }
        if (const DocumentKind kind = kinds[index]; kind != DocumentKind::None) {
            auto bytes = std::make_shared<const std::vector<std::uint8_t>>(ReadWholeFile(file));
            status = std::max(status, ReadPages(file, std::move(bytes), kind, settings));
            continue;
        }
        std::size_t end = index + 1;
        while (end < files.size() && files[end] != "-" && kinds[end] == DocumentKind::None)
            ++end;
        status = std::max(
            status, ReadPlainFiles({files.begin() + std::ptrdiff_t(index),
                                    files.begin() + std::ptrdiff_t(end)},
                                   settings, several));
        index = end - 1;
    }
    return FinishStandardOutput(status);
}

}  // namespace tarvelon
