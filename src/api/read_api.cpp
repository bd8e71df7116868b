#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "api/api_support.h"
#include "picture/decoder_support.h"
#include "picture/luma.h"
#include "read/load_pages.h"
#include "read/read_picture.h"
#include "reader/decode_row.h"
#include "tarvelon/read.h"

namespace tarvelon {
namespace {

using api_detail::MessageOf;
using api_detail::ToUtf8Text;

constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 1200;

ReadResult Failed(ErrorKind kind, const std::string& detail = {}) {
    ReadResult result;
    result.error = kind;
    result.message = MessageOf(kind, detail);
    return result;
}

ErrorKind KindOf(PictureError error) {
    switch (error) {
        case PictureError::None:
            return ErrorKind::None;
        case PictureError::Missing:
            return ErrorKind::NoSuchFile;
        case PictureError::IsDirectory:
            return ErrorKind::IsDirectory;
        case PictureError::Unreadable:
            return ErrorKind::Unreadable;
        case PictureError::NotAPicture:
            return ErrorKind::NotAPicture;
        case PictureError::TooLarge:
            return ErrorKind::TooLarge;
        case PictureError::TooComplex:
            return ErrorKind::PageTooComplex;
        case PictureError::Corrupt:
            return ErrorKind::Truncated;
    }
    return ErrorKind::Unreadable;
}

// The reader's failure text as its kind. The element count and a wrong check character share
// the reader's text; only the second comes with symbols.
ErrorKind KindOfFailure(std::u16string_view text, bool symbolsRead) {
    if (symbolsRead) return ErrorKind::CheckCharacterWrong;
    if (text == kErrorUnrecognised) return ErrorKind::Unrecognised;
    if (text == kErrorCheck) return ErrorKind::ElementCount;
    if (text == kErrorFormat) return ErrorKind::UnknownCharacter;
    if (text == kErrorInvalid) return ErrorKind::StartWithoutStop;
    return ErrorKind::NoSymbol;
}

std::optional<ReadResult> CheckOptions(const ReadOptions& options) {
    if (options.dpi < kMinDpi || options.dpi > kMaxDpi)
        return Failed(ErrorKind::InvalidOption,
                      "dpi " + std::to_string(options.dpi) + ": not from 72 to 1200");
    if (options.threads < 0) return Failed(ErrorKind::InvalidOption, "threads below 0");
    for (const int page : options.pages)
        if (page < 1) return Failed(ErrorKind::InvalidOption, "page " + std::to_string(page));
    return std::nullopt;
}

// What one picture's read came to, as the API's symbols, into result.
void Report(ReadOutcome outcome, const ReadOptions& options, int page, ReadResult& result) {
    const bool symbolsRead = !outcome.symbols.empty();
    PictureSymbols read = InterpretOutcome(std::move(outcome), options.check, options.fullAscii);
    for (SymbolReport& report : read.symbols) {
        Symbol symbol;
        symbol.text = ToUtf8Text(report.meaning.text);
        symbol.raw = ToUtf8Text(report.found.text);
        for (std::size_t i = 0; i < 4; ++i)
            symbol.corners[i] = Point{report.found.corners[i].x, report.found.corners[i].y};
        symbol.angleDeg = report.found.angleDeg;
        symbol.linesAgreed = report.found.linesAgreed;
        symbol.check = report.meaning.check;
        symbol.fullAscii = report.meaning.fullAscii;
        symbol.page = page;
        result.symbols.push_back(std::move(symbol));
    }
    if (!read.error.empty()) {
        result.error = KindOfFailure(read.error, symbolsRead);
        result.message = ToUtf8Text(read.error);
    }
}

ReadResult ReadDecoded(const DecodedPicture& picture, const ReadOptions& options, int page) {
    ReadResult result;
    Report(ReadPicture(RgbRows(picture.pixels.get(), picture.widthPx, picture.heightPx,
                               picture.widthPx),
                       options.all),
           options, page, result);
    return result;
}

// The luminance of a pixel of a view, as LumaRow gives it for the pixel's opaque colour.
template <int kChannels>
std::uint8_t LumaOf(const std::uint8_t* p) {
    using picture_detail::OverWhite8;
    if constexpr (kChannels == 1) {
        return p[0];
    } else {
        unsigned r = p[0], g = p[1], b = p[2];
        if constexpr (kChannels == 4) {
            r = OverWhite8(r, p[3]);
            g = OverWhite8(g, p[3]);
            b = OverWhite8(b, p[3]);
        }
        return std::uint8_t((299 * r + 587 * g + 114 * b + 500) / 1000);
    }
}

template <int kChannels>
std::uint32_t RgbOf(const std::uint8_t* p) {
    using picture_detail::OverWhite8;
    using picture_detail::Rgb;
    if constexpr (kChannels == 1) return Rgb(p[0], p[0], p[0]);
    if constexpr (kChannels == 3) return Rgb(p[0], p[1], p[2]);
    return Rgb(OverWhite8(p[0], p[3]), OverWhite8(p[1], p[3]), OverWhite8(p[2], p[3]));
}

// Every pixel of the view through make, into out, row after row without padding.
template <int kChannels, typename Out, typename Make>
void Convert(const ImageView& view, Out* out, const Make& make) {
    const std::size_t width = std::size_t(view.widthPx);
    for (std::int32_t y = 0; y < view.heightPx; ++y) {
        const std::uint8_t* row = view.pixels + y * view.rowStrideBytes;
        Out* to = out + std::size_t(y) * width;
        if (view.pixelStrideBytes == kChannels) {
            for (std::size_t x = 0; x < width; ++x) to[x] = make(row + x * kChannels);
        } else {
            for (std::size_t x = 0; x < width; ++x) to[x] = make(row + std::ptrdiff_t(x) * view.pixelStrideBytes);
        }
    }
}

// Reads a view of samples. The luminance comes first, and from the caller's own memory when
// its grey samples lie side by side; the colour rows that the exact search reads are made
// only when some row holds enough pure black for it, which a photo seldom does.
template <int kChannels>
ReadResult ReadSamples(const ImageView& picture, const ReadOptions& options) {
    const std::size_t count = std::size_t(picture.widthPx) * std::size_t(picture.heightPx);
    std::unique_ptr<std::uint8_t[]> lumaCopy;
    LumaView luma{picture.pixels, picture.widthPx, picture.heightPx, picture.rowStrideBytes};
    if (kChannels != 1 || picture.pixelStrideBytes != 1 ||
        picture.rowStrideBytes < picture.widthPx) {
        lumaCopy.reset(new std::uint8_t[count]);
        Convert<kChannels>(picture, lumaCopy.get(), LumaOf<kChannels>);
        luma = LumaView{lumaCopy.get(), picture.widthPx, picture.heightPx, picture.widthPx};
    }
    ReadResult result;
    if (!MayHoldExactSymbol(luma)) {
        Report(ReadPictureByScan(luma, options.all), options, 0, result);
        return result;
    }
    std::unique_ptr<std::uint32_t[]> rgb(new std::uint32_t[count]);
    Convert<kChannels>(picture, rgb.get(), RgbOf<kChannels>);
    Report(ReadPicture(RgbRows(rgb.get(), picture.widthPx, picture.heightPx, picture.widthPx),
                       luma, options.all),
           options, 0, result);
    return result;
}

ReadResult ReadView(const ImageView& picture, const ReadOptions& options) {
    switch (picture.channels) {
        case 1:
            return ReadSamples<1>(picture, options);
        case 3:
            return ReadSamples<3>(picture, options);
        default:
            return ReadSamples<4>(picture, options);
    }
}

bool ValidSize(std::int64_t widthPx, std::int64_t heightPx) { return widthPx > 0 && heightPx > 0; }

std::size_t ThreadsFor(const ReadOptions& options, std::size_t jobs) {
    std::size_t threads = options.threads > 0 ? std::size_t(options.threads)
                                              : std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(jobs, 1));
}

// Runs job(i) for i below count on up to threads threads.
template <typename Job>
void RunSpread(std::size_t count, std::size_t threads, const Job& job) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) job(i);
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads than asked: the rest is done by those there are
        }
    }
    work();
    for (std::thread& thread : pool) thread.join();
}

// Pages read at once share this much memory: a page costs about five bytes a pixel while it
// is read (its RGB32 picture and the luminance copy).
constexpr std::int64_t kPageMemoryBytes = std::int64_t{1} << 30;
constexpr std::int64_t kBytesPerPagePixel = 5;

ReadResult ReadFileBytes(DocumentBytes bytes, const ReadOptions& options) {
    if (bytes->empty()) return Failed(ErrorKind::EmptyFile);
    if (std::int64_t(bytes->size()) > kMaxPictureFileBytes)
        return Failed(ErrorKind::TooLarge,
                      "more than " + std::to_string(kMaxPictureFileBytes >> 20) + " MB");
    const OpenedForRead opened = LoadPagesForRead(std::move(bytes), options.dpi);
    if (!opened.pages) {
        // A document that cannot be opened says why in its reader's own words.
        if (!opened.documentError.empty()) {
            ReadResult failed = Failed(ErrorKind::UnreadableDocument);
            failed.message = opened.documentError;
            return failed;
        }
        return Failed(KindOf(opened.error));
    }
    const PageDocument& document = *opened.pages;
    const int pageCount = document.PageCount();
    std::vector<int> pages = options.pages;
    if (pages.empty()) {
        for (int page = 1; page <= pageCount; ++page) pages.push_back(page);
    }
    for (const int page : pages) {
        if (page > pageCount)
            return Failed(ErrorKind::NoSuchPage,
                          "page " + std::to_string(page) + " of " + std::to_string(pageCount));
    }
    std::size_t threads = pages.size() == 1 ? 1 : ThreadsFor(options, pages.size());
    if (threads > 1) {
        const PageSizePx size = document.SizeOfPage(pages.front() - 1);
        const std::int64_t pageBytes =
            std::max<std::int64_t>(1, size.widthPx * size.heightPx * kBytesPerPagePixel);
        threads = std::clamp<std::size_t>(std::size_t(kPageMemoryBytes / pageBytes), 1, threads);
    }
    // Each thread its own document; those that cannot be had leave their pages to others.
    std::vector<std::unique_ptr<PageDocument>> documents;
    for (std::size_t t = 1; t < threads; ++t) {
        std::unique_ptr<PageDocument> another = document.Reopen();
        if (!another) break;
        documents.push_back(std::move(another));
    }
    std::vector<ReadResult> perPage(pages.size());
    std::atomic<std::size_t> next{0};
    auto work = [&](const PageDocument& own) {
        for (std::size_t i = next++; i < pages.size(); i = next++) {
            const DecodedPicture picture = own.LoadPage(pages[i] - 1);
            perPage[i] = picture.ok() ? ReadDecoded(picture, options, pages[i])
                                      : Failed(KindOf(picture.error), picture.detail);
        }
    };
    std::vector<std::thread> started;
    for (const auto& own : documents) {
        try {
            started.emplace_back(work, std::cref(*own));
        } catch (const std::system_error&) {
            break;  // the pages are left to the threads there are
        }
    }
    work(document);
    for (std::thread& thread : started) thread.join();

    ReadResult result;
    const ReadResult* firstFailure = nullptr;
    bool anyCounts = false;
    for (ReadResult& page : perPage) {
        if (page.ok()) anyCounts = true;
        if (!page.ok() && !firstFailure) firstFailure = &page;
        for (Symbol& symbol : page.symbols) result.symbols.push_back(std::move(symbol));
    }
    if (!anyCounts && firstFailure) {
        result.error = firstFailure->error;
        result.message = firstFailure->message;
    }
    return result;
}

// The whole of the file at path within the picture file limit, or why not.
ReadResult LoadFile(const std::string& path, std::vector<std::uint8_t>* data) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        if (error == ENOENT || error == ENOTDIR) return Failed(ErrorKind::NoSuchFile);
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return Failed(ErrorKind::IsDirectory);
        return Failed(ErrorKind::Unreadable, std::strerror(error));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Failed(ErrorKind::Unreadable, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return Failed(ErrorKind::IsDirectory);
    if (S_ISREG(info.st_mode)) {
        if (info.st_size == 0) return Failed(ErrorKind::EmptyFile);
        if (info.st_size > kMaxPictureFileBytes)
            return Failed(ErrorKind::TooLarge,
                          "more than " + std::to_string(kMaxPictureFileBytes >> 20) + " MB");
        data->reserve(std::size_t(info.st_size));
    }
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Failed(ErrorKind::Unreadable, std::strerror(errno));
        if (got == 0) break;
        if (std::int64_t(data->size()) + got > kMaxPictureFileBytes)
            return Failed(ErrorKind::TooLarge,
                          "more than " + std::to_string(kMaxPictureFileBytes >> 20) + " MB");
        data->insert(data->end(), buffer, buffer + got);
    }
    return {};
}

template <typename Body>
ReadResult Guarded(const Body& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return Failed(ErrorKind::OutOfMemory);
    } catch (...) {
        return Failed(ErrorKind::OutOfMemory);
    }
}

}  // namespace

ReadResult Read(const LumaView& picture, const ReadOptions& options) {
    ImageView view;
    view.pixels = picture.pixels;
    view.widthPx = picture.widthPx;
    view.heightPx = picture.heightPx;
    view.channels = 1;
    view.rowStrideBytes = picture.strideBytes;
    view.pixelStrideBytes = 1;
    if (picture.strideBytes < picture.widthPx) return Failed(ErrorKind::InvalidPicture);
    return Read(view, options);
}

ReadResult Read(const ImageView& picture, const ReadOptions& options) {
    if (std::optional<ReadResult> bad = CheckOptions(options)) return *bad;
    if (!picture.pixels || !ValidSize(picture.widthPx, picture.heightPx) ||
        (picture.channels != 1 && picture.channels != 3 && picture.channels != 4))
        return Failed(ErrorKind::InvalidPicture);
    if (picture_detail::TooLarge(picture.widthPx, picture.heightPx))
        return Failed(ErrorKind::TooLarge,
                      std::to_string(picture.widthPx) + " x " + std::to_string(picture.heightPx));
    return Guarded([&] { return ReadView(picture, options); });
}

ReadResult ReadBytes(std::span<const std::uint8_t> file, const ReadOptions& options) {
    if (std::optional<ReadResult> bad = CheckOptions(options)) return *bad;
    return Guarded([&] {
        return ReadFileBytes(
            std::make_shared<const std::vector<std::uint8_t>>(file.begin(), file.end()), options);
    });
}

ReadResult ReadFile(const std::string& path, const ReadOptions& options) {
    if (std::optional<ReadResult> bad = CheckOptions(options)) return *bad;
    return Guarded([&] {
        std::vector<std::uint8_t> data;
        ReadResult loaded = LoadFile(path, &data);
        if (!loaded.ok()) return loaded;
        return ReadFileBytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(data)),
                             options);
    });
}

std::vector<ReadResult> ReadFiles(const std::vector<std::string>& paths,
                                  const ReadOptions& options) {
    std::vector<ReadResult> results(paths.size());
    ReadOptions perFile = options;
    perFile.threads = 1;
    try {
        RunSpread(paths.size(), ThreadsFor(options, paths.size()),
                  [&](std::size_t i) { results[i] = ReadFile(paths[i], perFile); });
    } catch (...) {
        for (ReadResult& result : results)
            if (result.symbols.empty() && result.ok()) result = Failed(ErrorKind::OutOfMemory);
    }
    return results;
}

}  // namespace tarvelon
