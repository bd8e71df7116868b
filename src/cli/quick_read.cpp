#include "cli/quick_read.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/page_ranges.h"
#include "cli/plain_output.h"
#include "cli/read_report.h"
#include "cli/usable_cores.h"
#include "lang/error_kinds.h"
#include "picture/page_document.h"
#include "picture/picture_decoder.h"
#include "picture/picture_file.h"
#include "read/page_schedule.h"
#include "read/read_picture.h"
#include "read/worker_pool.h"
#include "symbology/code39_variants.h"

namespace tarvelon {
namespace {

constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 1200;
struct Settings {
    bool all = false;
    bool check = false;
    bool fullAscii = false;
    bool json = false;
    int dpi = 300;
    std::optional<std::pair<std::int32_t, std::int32_t>> at;
    std::optional<std::int32_t> tries;
    std::optional<PageRanges> pages;
    std::optional<std::string> password;
    std::vector<std::string> files;
    std::optional<Variant> variant;  // under --json only: a field of each symbol
};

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
        // The value of option name, given as arg: "--name=VALUE" or "--name VALUE";
        // nullopt for anything else ("--namex", no value left).
        const auto valueOf = [&](std::string_view name) -> std::optional<std::string_view> {
            if (arg.size() > name.size()) {
                if (arg[name.size()] != '=') return std::nullopt;
                return arg.substr(name.size() + 1);
            }
            if (i + 1 >= argc) return std::nullopt;
            return std::string_view(argv[++i]);
        };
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
        } else if (arg.starts_with("--variant")) {
            const std::optional<std::string_view> value = valueOf("--variant");
            if (!value) return std::nullopt;
            settings.variant = VariantFromName(*value);
            if (!settings.variant) return std::nullopt;
        } else if (arg.starts_with("--at") || arg.starts_with("--tries")) {
            const bool at = arg.starts_with("--at");
            const std::optional<std::string_view> given = valueOf(at ? "--at" : "--tries");
            if (!given) return std::nullopt;
            const std::string_view value = *given;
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
        } else if (arg.starts_with("--dpi") || arg.starts_with("--pages") ||
                   arg.starts_with("--password")) {
            const bool dpi = arg.starts_with("--dpi");
            const bool password = arg.starts_with("--password");
            const std::optional<std::string_view> given = valueOf(dpi        ? "--dpi"
                                                                  : password ? "--password"
                                                                             : "--pages");
            if (!given) return std::nullopt;
            const std::string_view value = *given;
            if (password) {
                settings.password = std::string(value);
            } else if (dpi) {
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
    // A variant's meanings on their own lines, and its refusals, are the full command line's.
    if (settings.variant && (!settings.json || settings.check || settings.fullAscii))
        return std::nullopt;
    return settings;
}

// Standard input, whole, up to one byte past the limit: a pipe's length is known only at its
// end. Empty with the reason on failure.
std::vector<std::uint8_t> ReadStandardInput(std::string* error, ErrorKind* kind) {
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
            *kind = ErrorKind::TooLarge;
            *error = FormatMessage(Tr("read", "picture too large (more than %1 MB)"),
                                   {std::to_string(kMaxPictureFileBytes >> 20)});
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
            *kind = ErrorKind::Unreadable;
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
    if (data.empty()) {
        *kind = ErrorKind::EmptyFile;
        *error = Tr("read", "empty input");
    }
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

ErrorKind KindOf(PictureError error) { return KindOfPictureError(error); }

std::string Reason(const DecodedPicture& picture) {
    std::string reason(ErrorKindText(KindOf(picture.error), CurrentLanguage()));
    if (!picture.detail.empty()) reason += " (" + picture.detail + ")";
    return reason;
}

void ReadInto(PictureReport& report, const DecodedPicture& picture, const Settings& settings) {
    const PixelRows rows = RowsOf(picture);
    ReadOutcome outcome =
        settings.at ? ReadAtPoint(rows, settings.at->first, settings.at->second,
                                  settings.tries.value_or(1), settings.json)
                    : ReadPicture(rows, settings.all);
    PictureSymbols read =
        InterpretOutcome(std::move(outcome), settings.check, settings.fullAscii);
    if (!read.error.empty()) {
        report.kind = ReaderFailureKind(read.error, !read.symbols.empty());
        report.error = ErrorKindText(report.kind, CurrentLanguage());
        report.status = kExitSomeFailed;
    }
    report.symbols = std::move(read.symbols);
    // A picture reduced while it loaded: its places in the file's pixels.
    for (SymbolReport& symbol : report.symbols)
        for (PointPx& corner : symbol.found.corners) {
            corner.x *= picture.reduction;
            corner.y *= picture.reduction;
        }
}

// A picture of one page, loaded or not: its report.
void ReadSingle(PictureReport& report, const DecodedPicture& picture, const Settings& settings) {
    if (!picture.ok()) {
        report.error = CannotRead(InputNameUtf8(report.file), Reason(picture));
        report.kind = KindOf(picture.error);
        report.status = kExitUsage;
    } else if (settings.pages && !settings.pages->Contains(1)) {
        report.error = NoPageMessage(report.file, settings.pages->FirstMissing(1), 1);
        report.kind = ErrorKind::NoSuchPage;
        report.status = kExitUsage;
    } else {
        report.page = 1;
        ReadInto(report, picture, settings);
    }
}

// What the files of one call share while they are read.
struct Reading {
    const Settings& settings;
    PictureBudget budget{kReadMemoryBytes};
};

// A picture of one page, whole in bytes: decoded and read within the memory budget.
void ReadPictureBytes(PictureReport& report, std::span<const std::uint8_t> bytes,
                      Reading& reading) {
    DecodedPicture picture = DecodePicture(bytes, PictureLayout::ForReading);
    const std::int64_t memory = ReadingBytes(picture);
    reading.budget.Take(memory);
    ReadSingle(report, picture, reading.settings);
    picture = {};
    reading.budget.Give(memory);
}

// Every chosen page of a PDF or TIFF file, across the worker pool, in page order.
std::vector<PictureReport> ReadPages(const std::string& file, DocumentBytes bytes,
                                     DocumentKind kind, Reading& reading) {
    const Settings& settings = reading.settings;
    std::vector<PictureReport> reports;
    int pageCount = 0;
    OpenedDocument opened = OpenDocument(std::move(bytes), kind, settings.dpi,
                                         settings.password.value_or(PdfPassword()));
    if (!opened.document) {
        PictureReport& report = reports.emplace_back();
        report.file = file;
        report.error = CannotRead(InputNameUtf8(file), opened.error);
        report.kind = opened.encrypted       ? ErrorKind::Encrypted
                      : opened.wrongPassword ? ErrorKind::WrongPassword
                                             : ErrorKind::UnreadableDocument;
        report.status = kExitUsage;
        return reports;
    }
    const PageDocument& document = *opened.document;
    pageCount = document.PageCount();
    std::vector<int> pages;
    for (int page = 1; page <= pageCount; ++page)
        if (!settings.pages || settings.pages->Contains(page)) pages.push_back(page);
    reports.resize(pages.size());
    std::vector<int> indices;
    for (const int page : pages) indices.push_back(page - 1);
    WorkerPool& pool = WorkerPool::Shared();
    const std::size_t threads = indices.empty()
                                    ? 1
                                    : PageThreads(document, indices.front(), indices.size(),
                                                  pool.Threads(), kReadMemoryBytes);
    ReadPagesWithin(pool, document, indices, threads, reading.budget, PageLayout::ForReading,
                    [&](std::size_t i, const DecodedPicture& picture) {
                        PictureReport& report = reports[i];
                        report.file = file;
                        report.page = pages[i];
                        report.paged = true;
                        if (!picture.ok()) {
                            report.error =
                                CannotRead(InputNameUtf8(PictureLabel(report)), Reason(picture));
                            report.kind = KindOf(picture.error);
                            report.status = kExitUsage;
                        } else {
                            ReadInto(report, picture, settings);
                        }
                    });
    if (settings.pages && pageCount > 0) {
        if (const int missing = settings.pages->FirstMissing(pageCount)) {
            PictureReport& report = reports.emplace_back();
            report.file = file;
            report.error = NoPageMessage(file, missing, pageCount);
            report.kind = ErrorKind::NoSuchPage;
            report.status = kExitUsage;
        }
    }
    return reports;
}

// What a file argument was found to be when it was first looked at.
struct Probe {
    PictureFile file;
    bool empty = false;  // a regular file of no bytes
    std::int64_t pixels = 0;  // as its header claims; 0 when unknown
};

// A regular file is first looked at by its first bytes (a smaller one whole), and read whole
// when its turn comes. Kept whole from the first look, the files of a call over many small
// pictures were new memory all at once, and its page faults cost more than opening each
// file again.
constexpr std::size_t kHeadBytes = 1024;
// A file larger than this is mapped rather than read, and the decoder gives back what it has
// read as it goes: a BMP's pixels are much larger than its picture's grey levels.
constexpr std::size_t kMapAboveBytes = std::size_t{16} << 20;
// How far the files' reading may run ahead of their printing, per thread.
constexpr std::size_t kFilesAheadPerThread = 32;
// A thread of its own costs the kernel more than looking at a few dozen files or reading a
// few small drawings: its stack and heap are new memory, first touched by page faults that
// queue on each other's locks. Files are looked at with a thread for this many of them, and
// read with one for this many pixels as their headers claim (a file whose header says
// nothing, a JPEG's or a document's, counts as this many).
constexpr std::size_t kProbesPerThread = 32;
// The first files looked at stay open until their turn, so that each is opened once; past
// these (a quarter of the descriptors the process may hold, at most 256) a file is opened
// again when its turn comes.
std::size_t FilesKeptOpen() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return std::min<std::size_t>(256, std::size_t(limit.rlim_cur) / 4);
}
constexpr std::int64_t kPixelsPerThread = std::int64_t{256} << 10;

std::vector<PictureReport> ReadOneFile(const std::string& file, Probe& probe, Reading& reading) {
    std::vector<PictureReport> reports;
    auto failed = [&](ErrorKind kind, std::string reason) {
        PictureReport& report = reports.emplace_back();
        report.file = file;
        report.error = CannotRead(InputNameUtf8(file), reason);
        report.kind = kind;
        report.status = kExitUsage;
        return reports;
    };
    PictureFile& found = probe.file;
    if (found.ok() && !found.whole)
        found = found.rest ? ReadRestOfPictureFile(std::move(found), kMapAboveBytes)
                           : ReadPictureFile(file, SIZE_MAX, SIZE_MAX, kMapAboveBytes);
    if (!found.ok()) {
        DecodedPicture failure;
        failure.error = found.error;
        failure.detail = found.detail;
        return failed(KindOf(failure.error), Reason(failure));
    }
    if (probe.empty || (found.regular && found.Data().empty()))
        return failed(ErrorKind::EmptyFile, ErrorKindText(ErrorKind::EmptyFile, CurrentLanguage()));
    if (found.mapped && DocumentKindOf(found.Data()) == DocumentKind::None) {
        PictureReport& report = reports.emplace_back();
        report.file = file;
        const MappedFileDecoding mapped;
        ReadPictureBytes(report, found.Data(), reading);
        found = {};
        return reports;
    }
    std::vector<std::uint8_t> bytes =
        found.mapped ? std::vector<std::uint8_t>(found.Data().begin(), found.Data().end())
                     : std::move(found.bytes);
    found = {};
    if (const DocumentKind kind = DocumentKindOf(bytes); kind != DocumentKind::None) {
        return ReadPages(file, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)),
                         kind, reading);
    }
    PictureReport& report = reports.emplace_back();
    report.file = file;
    ReadPictureBytes(report, bytes, reading);
    return reports;
}

}  // namespace

std::optional<int> QuickRead(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "read") != 0) return std::nullopt;
    const std::optional<Settings> parsed = ParseRead(argc, argv);
    if (!parsed) return std::nullopt;
    const Settings& settings = *parsed;
    const std::vector<std::string>& files = settings.files;
    WorkerPool& pool = WorkerPool::Shared();
    // Each file is looked at once, before anything is read or printed: one in a format only
    // Qt reads goes to the full command line with the rest. A stream is read whole here.
    std::vector<Probe> probes(files.size());
    std::atomic<bool> onlyQt{false};
    const std::size_t probeThreads = (files.size() + kProbesPerThread - 1) / kProbesPerThread;
    const std::size_t keptOpen = FilesKeptOpen();
    // Room for the files kept open and those the threads open as they read, made before the
    // threads start.
    ReserveDescriptors(std::min(keptOpen, files.size()) + 2 * pool.Threads() + 16);
    pool.Run(files.size(), probeThreads, [&](std::size_t i) {
        if (files[i] == "-" || onlyQt) return;
        Probe& probe = probes[i];
        probe.file = ReadPictureFile(files[i], 0, kHeadBytes, SIZE_MAX, i < keptOpen);
        if (!probe.file.ok()) return;
        if (probe.file.regular && probe.file.bytes.empty()) {
            probe.empty = true;
            return;
        }
        probe.pixels = PixelsClaimed(probe.file.bytes);
        if (!probe.file.bytes.empty() && DocumentKindOf(probe.file.bytes) == DocumentKind::None &&
            FormatOf(probe.file.bytes) == PictureFormat::Other)
            onlyQt = true;
    });
    if (onlyQt) return std::nullopt;

    // Standard input is read first: a format read only by the full command line goes there
    // with the same bytes, before anything is printed.
    std::vector<std::uint8_t> input;
    std::string inputError;
    ErrorKind inputKind = ErrorKind::None;
    const bool readsInput = std::find(files.begin(), files.end(), "-") != files.end();
    if (readsInput) {
        input = ReadStandardInput(&inputError, &inputKind);
        if (!input.empty() && FormatOf(input) == PictureFormat::Other &&
            DocumentKindOf(input) == DocumentKind::None) {
            if (!PutBackStandardInput(input)) {
                PrintErrorU16(FromUtf8(CannotRead(InputNameUtf8("-"), std::strerror(errno)))
                                  .value_or(u"cannot read standard input"));
                return kExitUsage;
            }
            return std::nullopt;
        }
    }

    // The files are read across the worker pool and printed here in the order given, each
    // as soon as it and those before it are read.
    int status = kExitOk;
    const bool several = files.size() > 1;
    Reading reading{settings};
    const std::size_t ahead = std::max<std::size_t>(pool.Threads() * kFilesAheadPerThread, 16);
    std::vector<std::vector<PictureReport>> slots(std::min(ahead, files.size()));
    std::int64_t pixels = 0;
    for (const Probe& probe : probes)
        pixels += probe.pixels > 0 ? std::min(probe.pixels, kPixelsPerThread) : kPixelsPerThread;
    const std::size_t threads = std::size_t((pixels + kPixelsPerThread - 1) / kPixelsPerThread);
    pool.RunInOrder(
        files.size(), threads, slots.size(),
        [&](std::size_t index) {
            std::vector<PictureReport>& reports = slots[index % slots.size()];
            const std::string& file = files[index];
            if (file != "-") {
                reports = ReadOneFile(file, probes[index], reading);
                return;
            }
            PictureReport report;
            report.file = file;
            if (input.empty()) {
                report.error = CannotRead(InputNameUtf8(file), inputError);
                report.kind = inputKind;
                report.status = kExitUsage;
            } else if (const DocumentKind kind = DocumentKindOf(input);
                       kind != DocumentKind::None) {
                reports = ReadPages(
                    file, std::make_shared<const std::vector<std::uint8_t>>(std::move(input)), kind,
                    reading);
                return;
            } else {
                ReadPictureBytes(report, input, reading);
            }
            reports.assign(1, std::move(report));
        },
        [&](std::size_t index) {
            std::vector<PictureReport>& reports = slots[index % slots.size()];
            // The pages of a document are named even when it is the only file.
            const bool named =
                several || std::any_of(reports.begin(), reports.end(),
                                       [](const PictureReport& report) { return report.paged; });
            for (const PictureReport& report : reports)
                status = std::max(status, PrintReport(report, settings.json, settings.fullAscii,
                                                      named, settings.variant));
            reports.clear();
        });
    return FinishStandardOutput(status);
}

}  // namespace tarvelon
