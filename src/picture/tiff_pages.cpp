#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>

#include "picture/decoder_support.h"
#include "picture/page_document.h"

// TIFF pages through libtiff. The chain of page directories is walked here, over the bytes,
// before libtiff sees any of it: a chain that loops ends the page list where it comes back,
// a directory, strip or tile that lies past the end of the file marks the page cut short (libtiff
// would decode its missing data as white, and stop counting pages at it), and every page is
// then opened by its own directory's offset, so that one corrupt page neither hides nor
// changes another.
namespace tarvelon::picture_detail {
namespace {

struct Directory {
    std::uint64_t offset = 0;
    std::int64_t widthPx = 0, heightPx = 0;
};

struct Layout {
    bool valid = false;  // a TIFF or BigTIFF header
    std::vector<Directory> pages;
    int firstCut = -1;  // the first page that the file does not hold whole, or -1
};

class Bytes {
  public:
    Bytes(std::span<const std::uint8_t> data, bool little) : m_data(data), m_little(little) {}
    std::uint64_t U(std::uint64_t at, unsigned size) const {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < size; ++i) {
            const std::uint64_t b = m_data[at + i];
            v |= m_little ? b << (8 * i) : b << (8 * (size - 1 - i));
        }
        return v;
    }
    std::uint64_t size() const { return m_data.size(); }

  private:
    std::span<const std::uint8_t> m_data;
    bool m_little;
};

unsigned TypeBytes(unsigned type) {
    switch (type) {
        case 3:  // SHORT
        case 8:  // SSHORT
            return 2;
        case 16:  // LONG8
        case 17:  // SLONG8
        case 18:  // IFD8
            return 8;
        default:
            return 4;
    }
}

Layout ReadLayout(std::span<const std::uint8_t> data) {
    Layout layout;
    if (data.size() < 8 || (data[0] != 'I' && data[0] != 'M') || data[1] != data[0])
        return layout;
    const Bytes b(data, data[0] == 'I');
    const std::uint64_t version = b.U(2, 2);
    const bool big = version == 43;
    if (version != 42 && !(big && data.size() >= 16)) return layout;
    layout.valid = true;
    const unsigned offsetBytes = big ? 8 : 4, countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12;
    std::uint64_t directory = big ? b.U(8, 8) : b.U(4, 4);
    std::set<std::uint64_t> seen;
    const std::uint64_t size = b.size();
    const auto cut = [&](std::uint64_t offset) {
        layout.pages.push_back({offset, 0, 0});
        layout.firstCut = int(layout.pages.size()) - 1;
    };
    // A chain that comes back to a directory already seen ends there.
    while (directory != 0 && seen.insert(directory).second) {
        if (directory > size || size - directory < countBytes) return cut(directory), layout;
        const std::uint64_t entries = b.U(directory, countBytes);
        if (entries > (size - directory - countBytes) / entryBytes ||
            size - directory - countBytes - entries * entryBytes < offsetBytes)
            return cut(directory), layout;
        Directory page{directory, 0, 0};
        // Offsets and byte counts of the strips (273, 279) or tiles (324, 325).
        std::uint64_t offsetsAt = 0, countsAt = 0, offsetsCount = 0, countsCount = 0;
        unsigned offsetsType = 0, countsType = 0;
        for (std::uint64_t e = 0; e < entries; ++e) {
            const std::uint64_t at = directory + countBytes + entryBytes * e;
            const unsigned tag = unsigned(b.U(at, 2)), type = unsigned(b.U(at + 2, 2));
            const std::uint64_t count = b.U(at + 4, offsetBytes);
            const std::uint64_t valueAt = at + 4 + offsetBytes;
            const bool inside = count <= offsetBytes / TypeBytes(type);
            const std::uint64_t dataAt = inside ? valueAt : b.U(valueAt, offsetBytes);
            if (tag == 256 || tag == 257) {
                (tag == 256 ? page.widthPx : page.heightPx) =
                    std::int64_t(b.U(valueAt, TypeBytes(type) == 2 ? 2 : 4));
            } else if (tag == 273 || tag == 324) {
                offsetsAt = dataAt, offsetsCount = count, offsetsType = type;
            } else if (tag == 279 || tag == 325) {
                countsAt = dataAt, countsCount = count, countsType = type;
            }
        }
        const std::uint64_t pairs = std::min(offsetsCount, countsCount);
        const unsigned ob = TypeBytes(offsetsType), cb = TypeBytes(countsType);
        if (pairs > 0 && (offsetsAt > size || (size - offsetsAt) / ob < pairs || countsAt > size ||
                          (size - countsAt) / cb < pairs)) {
            return cut(directory), layout;
        }
        for (std::uint64_t i = 0; i < pairs; ++i) {
            const std::uint64_t offset = b.U(offsetsAt + ob * i, ob);
            const std::uint64_t count = b.U(countsAt + cb * i, cb);
            if (offset > size || count > size - offset) return cut(directory), layout;
        }
        layout.pages.push_back(page);
        directory = b.U(directory + countBytes + entries * entryBytes, offsetBytes);
    }
    return layout;
}

// libtiff reads the file from memory, its own mapping of it being the bytes themselves.
struct MemoryFile {
    std::span<const std::uint8_t> data;
    std::uint64_t at = 0;
};

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size < 0 || file->at >= file->data.size()) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(size), file->data.size() - file->at);
    std::memcpy(out, file->data.data() + file->at, n);
    file->at += n;
    return tmsize_t(n);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = file->at;
    if (whence == SEEK_END) base = file->data.size();
    file->at = base + offset;
    return file->at;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->data.size(); }
int MapProc(thandle_t handle, void** base, toff_t* size) {
    auto* file = static_cast<MemoryFile*>(handle);
    *base = const_cast<std::uint8_t*>(file->data.data());
    *size = file->data.size();
    return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// What libtiff says of a damaged file is not the user's business: the page's report says it.
int IgnoreMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// An open libtiff handle on a file in memory that reports nothing.
struct Handle {
    TIFF* tiff = nullptr;
    explicit Handle(MemoryFile& file) {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, &IgnoreMessage, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, &IgnoreMessage, nullptr);
        // No single buffer beyond the largest picture file, whatever a directory claims.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxPictureFileBytes));
        // "h": the header only; each page's directory is read when it is chosen.
        tiff = TIFFClientOpenExt("tiff", "rh", &file, &ReadProc, &WriteProc, &SeekProc,
                                 &CloseProc, &SizeProc, &MapProc, &UnmapProc, options);
        TIFFOpenOptionsFree(options);
    }
    ~Handle() {
        if (tiff) TIFFClose(tiff);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// 16-bit grey in strips, black at zero, as Qt reads it: each sample rounded to 8 bits
// (libtiff's own conversion cuts them); nullopt for any other kind of page.
std::optional<DecodedPicture> DeepGrey(TIFF* tiff, std::uint32_t w, std::uint32_t h) {
    std::uint16_t bits = 0, samples = 1, photometric = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || bits != 16 || samples != 1 ||
        photometric != PHOTOMETRIC_MINISBLACK || TIFFIsTiled(tiff))
        return std::nullopt;
    DecodedPicture picture = Blank(int(w), int(h));
    if (!picture.pixels) return TooLargeFailure(w, h);
    std::vector<std::uint16_t> row(std::size_t(TIFFScanlineSize64(tiff) / 2 + 1));
    for (std::uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0)
            return Failure(PictureError::Corrupt, kUnreadableData);
        std::uint32_t* out = picture.pixels.get() + std::size_t(y) * w;
        for (std::uint32_t x = 0; x < w; ++x) out[x] = 0xFF000000u | To8(row[x]) * 0x010101u;
    }
    return picture;
}

constexpr char kCutShort[] = "the file ends before this page's data";

class TiffPages final : public PageDocument {
  public:
    TiffPages(DocumentBytes bytes, std::shared_ptr<const Layout> layout)
        : m_bytes(std::move(bytes)), m_layout(std::move(layout)) {
        // Pages are counted against the file's budget in page order.
        std::int64_t total = 0;
        for (const Directory& page : m_layout->pages) {
            total += page.widthPx * page.heightPx;
            m_pixelsThrough.push_back(total);
        }
    }

    int PageCount() const override { return int(m_layout->pages.size()); }

    PageSizePx SizeOfPage(int index) const override {
        const Directory& page = m_layout->pages[std::size_t(index)];
        return {page.widthPx, page.heightPx};
    }

    DecodedPicture LoadPage(int index) const override {
        if (index < 0 || index >= PageCount()) return Failure(PictureError::Corrupt, "no such page");
        if (index == m_layout->firstCut) return Failure(PictureError::Corrupt, kCutShort);
        if (m_pixelsThrough[std::size_t(index)] > kMaxDocumentPixels) {
            return Failure(PictureError::TooLarge,
                           "the file's pages up to this one hold " +
                               std::to_string(m_pixelsThrough[std::size_t(index)] >> 20) +
                               " megapixels, more than the " +
                               std::to_string(kMaxDocumentPixels >> 20) + " read from one file");
        }
        // Each page on a handle of its own: nothing one page leaves behind reaches another.
        MemoryFile file{{m_bytes->data(), m_bytes->size()}};
        const Handle handle(file);
        TIFF* tiff = handle.tiff;
        if (!tiff || !TIFFSetSubDirectory(tiff, m_layout->pages[std::size_t(index)].offset))
            return Failure(PictureError::Corrupt, kUnreadableData);
        std::uint32_t w = 0, h = 0;
        if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w) ||
            !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h) || w == 0 || h == 0)
            return Failure(PictureError::Corrupt, kUnreadableData);
        if (TooLarge(w, h)) return TooLargeFailure(w, h);
        if (std::optional<DecodedPicture> deep = DeepGrey(tiff, w, h)) return std::move(*deep);
        char why[1024] = "";
        if (!TIFFRGBAImageOK(tiff, why)) return Failure(PictureError::Corrupt, why);
        DecodedPicture picture = Blank(int(w), int(h));
        if (!picture.pixels) return TooLargeFailure(w, h);
        std::uint32_t* pixels = picture.pixels.get();
        if (!TIFFReadRGBAImageOriented(tiff, w, h, pixels, ORIENTATION_TOPLEFT, 1))
            return Failure(PictureError::Corrupt, kUnreadableData);
        // libtiff gives red in the low byte and alpha in the high one, colours weighted by
        // their alpha: over white, white shows through what the alpha leaves.
        for (std::size_t i = 0, n = std::size_t(w) * h; i < n; ++i) {
            const std::uint32_t p = pixels[i];
            const unsigned a = p >> 24, r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
            if (a == 255) {
                pixels[i] = Rgb(r, g, b);
            } else {
                const unsigned white = 255 - a;
                pixels[i] = Rgb(std::min(255u, r + white), std::min(255u, g + white),
                                std::min(255u, b + white));
            }
        }
        return picture;
    }

    std::unique_ptr<PageDocument> Reopen() const override {
        return std::make_unique<TiffPages>(m_bytes, m_layout);
    }

  private:
    DocumentBytes m_bytes;
    std::shared_ptr<const Layout> m_layout;
    std::vector<std::int64_t> m_pixelsThrough;  // pixels of the pages up to each, in order
};

}  // namespace

OpenedDocument OpenTiff(DocumentBytes bytes) {
    // The process-wide handlers print to standard error; each file has its own that do not.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
    OpenedDocument opened;
    auto layout = std::make_shared<Layout>(ReadLayout({bytes->data(), bytes->size()}));
    if (!layout->valid || layout->pages.empty()) {
        opened.error = "corrupt or truncated picture (TIFF)";
        return opened;
    }
    opened.document = std::make_unique<TiffPages>(std::move(bytes), std::move(layout));
    return opened;
}

DecodedPicture DecodeTiff(std::span<const std::uint8_t> data) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end());
    OpenedDocument opened = OpenTiff(std::move(bytes));
    if (!opened.document) return Failure(PictureError::Corrupt, kUnreadableData);
    return opened.document->LoadPage(0);
}

}  // namespace tarvelon::picture_detail
