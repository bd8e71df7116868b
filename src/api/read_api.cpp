#include <algorithm>
#include <memory>
#include <new>

#include "api/api_support.h"
#include "lang/error_kinds.h"
#include "picture/decoder_support.h"
#include "picture/luma.h"
#include "picture/pdf_protocol.h"
#include "picture/picture_file.h"
#include "read/load_pages.h"
#include "read/page_schedule.h"
#include "read/read_picture.h"
#include "read/worker_pool.h"
#include "reader/decode_row.h"
#include "tarvelon/read.h"

namespace tarvelon {
namespace {

using api_detail::KindOfVariantError;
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

ErrorKind KindOf(PictureError error) { return KindOfPictureError(error); }

ErrorKind KindOfFailure(std::u16string_view text, bool symbolsRead) {
    return ReaderFailureKind(text, symbolsRead);
}

std::optional<ReadResult> CheckOptions(const ReadOptions& options) {
    if (options.dpi < kMinDpi || options.dpi > kMaxDpi)
        return Failed(ErrorKind::InvalidOption,
                      "dpi " + std::to_string(options.dpi) + ": not from 72 to 1200");
    if (options.threads < 0) return Failed(ErrorKind::InvalidOption, "threads below 0");
    if (options.password.size() > std::size_t(kMaxPdfPasswordBytes))
        return Failed(ErrorKind::InvalidOption, "a password of more than " +
                                                    std::to_string(kMaxPdfPasswordBytes) + " bytes");
    for (const int page : options.pages)
        if (page < 1) return Failed(ErrorKind::InvalidOption, "page " + std::to_string(page));
    if (options.variant != Variant::None && (options.check || options.fullAscii))
        return Failed(ErrorKind::InvalidOption,
                      "a variant reads the raw characters by its standard's rules: not with "
                      "check or full ASCII");
    if (int(options.variant) < int(Variant::None) || int(options.variant) > int(Variant::Auto))
        return Failed(ErrorKind::InvalidOption, "no such variant");
    return std::nullopt;
}

// What one picture's read came to, as the API's symbols, into result.
void Report(ReadOutcome outcome, const ReadOptions& options, int page, ReadResult& result) {
    const bool symbolsRead = !outcome.symbols.empty();
    PictureSymbols read = InterpretOutcome(std::move(outcome), options.check, options.fullAscii);
    const bool named = options.variant != Variant::None && options.variant != Variant::Auto;
    bool anyValidates = false;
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
        if (options.variant != Variant::None) {
            const VariantReading reading = InterpretRequested(options.variant, report.found.text);
            symbol.variant = reading.variant;
            symbol.meaning = ToUtf8Text(reading.meaning);
            for (const auto& [name, value] : reading.fields)
                symbol.fields.push_back(VariantField{name, ToUtf8Text(value)});
            symbol.variantError = KindOfVariantError(reading.error);
            symbol.variantReason = ToUtf8Text(reading.reason);
            anyValidates = anyValidates || reading.ok();
        }
        result.symbols.push_back(std::move(symbol));
    }
    if (!read.error.empty()) {
        result.error = KindOfFailure(read.error, symbolsRead);
        result.message = ToUtf8Text(read.error);
    } else if (named && !anyValidates && !result.symbols.empty()) {
        // A symbol counts under a named variant only when it validates as that.
        const Symbol& first = result.symbols.front();
        result.error = first.variantError;
        result.message = MessageOf(first.variantError, first.variantReason);
    }
}

ReadResult ReadDecoded(const DecodedPicture& picture, const ReadOptions& options, int page) {
    ReadResult result;
    Report(ReadPicture(RowsOf(picture), options.all), options, page, result);
    // A picture reduced while it loaded: its places in the file's pixels.
    for (Symbol& symbol : result.symbols)
        for (Point& corner : symbol.corners) {
            corner.x *= picture.reduction;
            corner.y *= picture.reduction;
        }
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
    if constexpr (kChannels == 1) {
        // Grey levels are read as the RGB pixels of their grey would be: no copy as pixels,
        // whose new memory (four bytes a pixel, and its page faults) made threads reading at
        // once wait on each other in the kernel.
        Report(ReadPicture(GreyRows(luma),
                           luma, options.all),
               options, 0, result);
        return result;
    }
    std::unique_ptr<std::uint32_t[]> rgb(new std::uint32_t[count]);
    Convert<kChannels>(picture, rgb.get(), RgbOf<kChannels>);
    Report(ReadPicture(RgbRows({rgb.get(), picture.widthPx, picture.heightPx,
                                std::ptrdiff_t{picture.widthPx} * 4}),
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

// Threads for jobs jobs: the count asked for (0: every thread of the process's worker
// pool), no more than the pool has.
std::size_t ThreadsFor(const ReadOptions& options, std::size_t jobs) {
    const std::size_t threads = options.threads > 0 ? std::size_t(options.threads)
                                                    : WorkerPool::Shared().Threads();
    return std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(jobs, 1));
}

// The file held in bytes, its pages read within budget.
ReadResult ReadFileBytes(DocumentBytes bytes, const ReadOptions& options, PictureBudget& budget) {
    if (bytes->empty()) return Failed(ErrorKind::EmptyFile);
    if (std::int64_t(bytes->size()) > kMaxPictureFileBytes)
        return Failed(ErrorKind::TooLarge,
                      "more than " + std::to_string(kMaxPictureFileBytes >> 20) + " MB");
    const OpenedForRead opened = LoadPagesForRead(std::move(bytes), options.dpi, options.password);
    if (!opened.pages) {
        // A document that cannot be opened says why in its reader's own words.
        if (!opened.documentError.empty()) {
            ReadResult failed = Failed(opened.encrypted       ? ErrorKind::Encrypted
                                       : opened.wrongPassword ? ErrorKind::WrongPassword
                                                              : ErrorKind::UnreadableDocument);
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
    std::vector<int> indices;
    for (const int page : pages) indices.push_back(page - 1);
    const std::size_t threads =
        pages.size() == 1 ? 1
                          : PageThreads(document, indices.front(), indices.size(),
                                        ThreadsFor(options, pages.size()), kReadMemoryBytes);
    std::vector<ReadResult> perPage(pages.size());
    ReadPagesWithin(WorkerPool::Shared(), document, indices, threads, budget,
                    PageLayout::ForReading, [&](std::size_t i, const DecodedPicture& picture) {
                        perPage[i] = picture.ok() ? ReadDecoded(picture, options, pages[i])
                                                  : Failed(KindOf(picture.error), picture.detail);
                    });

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
    PictureFile file = ReadPictureFile(path);
    if (!file.ok()) return Failed(KindOf(file.error), file.detail);
    if (file.bytes.empty()) return Failed(ErrorKind::EmptyFile);
    *data = std::move(file.bytes);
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

// Readers of files on different threads of a program (a pool of its own, as Dask's) share
// the one budget, so that however many read at once their pages stay within it.
PictureBudget& api_detail::ReadBudget() {
    static PictureBudget budget(kReadMemoryBytes);
    return budget;
}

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
    if (picture.channels == 1 && picture.pixelStrideBytes == 1 &&
        picture.rowStrideBytes >= picture.widthPx) {
        // Grey levels in rows are read where they are.
        return Guarded([&] {
            ReadResult result;
            Report(ReadPicture(GreyRows({picture.pixels, picture.widthPx, picture.heightPx,
                                         picture.rowStrideBytes}),
                               options.all),
                   options, 0, result);
            return result;
        });
    }
    return Guarded([&] { return ReadView(picture, options); });
}

ReadResult ReadBytes(std::span<const std::uint8_t> file, const ReadOptions& options) {
    if (std::optional<ReadResult> bad = CheckOptions(options)) return *bad;
    return Guarded([&] {
        return ReadFileBytes(
            std::make_shared<const std::vector<std::uint8_t>>(file.begin(), file.end()), options,
            api_detail::ReadBudget());
    });
}

ReadResult ReadFile(const std::string& path, const ReadOptions& options) {
    if (std::optional<ReadResult> bad = CheckOptions(options)) return *bad;
    return Guarded([&] {
        std::vector<std::uint8_t> data;
        ReadResult loaded = LoadFile(path, &data);
        if (!loaded.ok()) return loaded;
        return ReadFileBytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(data)),
                             options, api_detail::ReadBudget());
    });
}

std::vector<ReadResult> ReadFiles(const std::vector<std::string>& paths,
                                  const ReadOptions& options) {
    std::vector<ReadResult> results(paths.size());
    const std::size_t atOnce = ThreadsFor(options, paths.size());
    // A document's pages go across the threads its file may use: the whole pool when no count
    // was asked for (the pool's threads bound them all), else its share of the count.
    ReadOptions perFile = options;
    perFile.threads = options.threads > 0 ? std::max(1, options.threads / int(atOnce)) : 0;
    try {
        WorkerPool::Shared().Run(paths.size(), atOnce,
                                 [&](std::size_t i) { results[i] = ReadFile(paths[i], perFile); });
    } catch (...) {
        for (ReadResult& result : results)
            if (result.symbols.empty() && result.ok()) result = Failed(ErrorKind::OutOfMemory);
    }
    return results;
}

}  // namespace tarvelon
