#include "cli/page_source.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <climits>

#include "canvas/pdf_pages.h"
#include "canvas/qimage_canvas.h"

namespace tarvelon {
namespace {

constexpr qsizetype kPdfHeaderWindow = 1024;
// A whole PDF ends with "%%EOF" within its last kilobyte (some writers add a little after it).
constexpr qsizetype kPdfTrailerWindow = 1024;
constexpr int kAllocationLimitMb = int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1;

bool TooLarge(qint64 width, qint64 height) {
    return width > kMaxPictureSidePx || height > kMaxPictureSidePx ||
           width * height > kMaxPicturePixels;
}

LoadedPicture Failure(PictureError error, QString detail = {}) {
    return LoadedPicture{QImage(), error, std::move(detail)};
}

// Qt's words for a decoder that gave none.
QString DecoderWords(const QImageReader& reader) {
    const QString words = reader.errorString();
    return words == u"Unknown error" ? QString() : words;
}

// libtiff decodes a page whose data the file no longer holds as white, and stops counting
// pages at a directory past the end, so a TIFF cut short is found by its own layout: the
// chain of page directories and, on each, where the strips or tiles lie. A BigTIFF is not
// looked into.
struct TiffLayout {
    int pages = 0;      // directories in the chain, the cut one included
    int firstCut = -1;  // the first page that the file does not hold whole, or -1
};

TiffLayout ReadTiffLayout(const QByteArray& bytes) {
    TiffLayout layout;
    const auto size = quint64(bytes.size());
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (size < 8 || (data[0] != 'I' && data[0] != 'M')) return layout;
    const bool little = data[0] == 'I';
    auto u16 = [&](quint64 at) {
        return little ? qFromLittleEndian<quint16>(data + at) : qFromBigEndian<quint16>(data + at);
    };
    auto u32 = [&](quint64 at) {
        return little ? qFromLittleEndian<quint32>(data + at) : qFromBigEndian<quint32>(data + at);
    };
    if (u16(2) != 42) return layout;
    constexpr int kMaxPages = 1 << 16;  // a chain that loops is stopped here
    quint64 directory = u32(4);
    auto cut = [&](int page) {
        layout.pages = page + 1;
        layout.firstCut = page;
        return layout;
    };
    for (int page = 0; directory != 0 && page < kMaxPages; ++page) {
        if (directory + 2 > size) return cut(page);
        const quint64 entries = u16(directory);
        if (directory + 2 + 12 * entries + 4 > size) return cut(page);
        // Offsets and byte counts of the strips (273, 279) or tiles (324, 325).
        quint64 offsetsAt = 0, countsAt = 0, offsetsCount = 0, countsCount = 0;
        quint16 offsetsType = 0, countsType = 0;
        for (quint64 e = 0; e < entries; ++e) {
            const quint64 at = directory + 2 + 12 * e;
            const quint16 tag = u16(at), type = u16(at + 2);
            const quint64 count = u32(at + 4);
            const quint64 typeBytes = type == 3 ? 2 : 4;
            const quint64 valueAt = count * typeBytes <= 4 ? at + 8 : u32(at + 8);
            if (tag == 273 || tag == 324) {
                offsetsAt = valueAt, offsetsCount = count, offsetsType = type;
            } else if (tag == 279 || tag == 325) {
                countsAt = valueAt, countsCount = count, countsType = type;
            }
        }
        const quint64 pairs = std::min(offsetsCount, countsCount);
        if (offsetsAt + pairs * (offsetsType == 3 ? 2 : 4) > size ||
            countsAt + pairs * (countsType == 3 ? 2 : 4) > size)
            return cut(page);
        for (quint64 i = 0; i < pairs; ++i) {
            const quint64 offset =
                offsetsType == 3 ? u16(offsetsAt + 2 * i) : u32(offsetsAt + 4 * i);
            const quint64 count = countsType == 3 ? u16(countsAt + 2 * i) : u32(countsAt + 4 * i);
            if (offset + count > size) return cut(page);
        }
        layout.pages = page + 1;
        directory = u32(directory + 2 + 12 * entries);
    }
    return layout;
}

class TiffPages final : public PageSource {
  public:
    explicit TiffPages(QByteArray bytes) : m_bytes(std::move(bytes)) {
        m_buffer.setData(m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_reader.setDevice(&m_buffer);
        m_reader.setAllocationLimit(kAllocationLimitMb);
        const TiffLayout layout = ReadTiffLayout(m_bytes);
        m_firstCut = layout.firstCut;
        // A page that libtiff does not count, for a directory it refuses, is still a page
        // of the file: reading it reports why. None lies beyond a cut.
        m_count = m_reader.canRead() ? std::max({1, m_reader.imageCount(), layout.pages}) : 0;
        if (m_firstCut >= 0) m_count = m_firstCut + 1;
    }

    int PageCount() const override { return m_count; }

    QSize PageSizePx(int index) const override {
        if (!m_reader.jumpToImage(index)) return {};
        return m_reader.size();
    }

    LoadedPicture LoadPage(int index) const override {
        if (index == m_firstCut) {
            return Failure(PictureError::Corrupt,
                           QStringLiteral("the file ends before this page's data"));
        }
        if (!m_reader.jumpToImage(index))
            return Failure(PictureError::Corrupt, DecoderWords(m_reader));
        const QSize declared = m_reader.size();
        if (declared.isValid() && TooLarge(declared.width(), declared.height())) {
            return Failure(PictureError::TooLarge,
                           QStringLiteral("%1 x %2").arg(declared.width()).arg(declared.height()));
        }
        QImage image;
        if (!m_reader.read(&image) || image.isNull())
            return Failure(PictureError::Corrupt, DecoderWords(m_reader));
        if (TooLarge(image.width(), image.height())) {
            return Failure(PictureError::TooLarge,
                           QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
        }
        return LoadedPicture{OpaqueOverWhite(image), PictureError::None, {}};
    }

    std::unique_ptr<PageSource> Reopen() const override {
        return std::make_unique<TiffPages>(m_bytes);
    }

  private:
    QByteArray m_bytes;
    mutable QBuffer m_buffer;
    mutable QImageReader m_reader;  // jumping between pages moves it
    int m_firstCut = -1;
    int m_count = 0;
};

class PdfPageSource final : public PageSource {
  public:
    PdfPageSource(std::unique_ptr<PdfPages> pages, int dpi)
        : m_pages(std::move(pages)), m_dpi(dpi) {}

    int PageCount() const override { return m_pages->PageCount(); }
    QSize PageSizePx(int index) const override { return m_pages->PageSizePx(index, m_dpi); }

    LoadedPicture LoadPage(int index) const override {
        const QSize size = PageSizePx(index);
        if (!size.isValid()) return Failure(PictureError::Corrupt, QStringLiteral("no such page"));
        if (TooLarge(size.width(), size.height())) {
            return Failure(PictureError::TooLarge, QStringLiteral("%1 x %2 at %3 dpi")
                                                       .arg(size.width())
                                                       .arg(size.height())
                                                       .arg(m_dpi));
        }
        const QImage image = m_pages->RenderPage(index, m_dpi);
        if (image.isNull())
            return Failure(PictureError::Corrupt, QStringLiteral("the page cannot be rendered"));
        return LoadedPicture{OpaqueOverWhite(image), PictureError::None, {}};
    }

    std::unique_ptr<PageSource> Reopen() const override {
        std::unique_ptr<PdfPages> pages = m_pages->Reopen();
        if (!pages) return nullptr;
        return std::make_unique<PdfPageSource>(std::move(pages), m_dpi);
    }

  private:
    std::unique_ptr<PdfPages> m_pages;
    int m_dpi;
};

}  // namespace

PagedKind SniffPaged(const QByteArray& head) {
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return PagedKind::Tiff;
    if (head.left(kPdfHeaderWindow).contains("%PDF-")) return PagedKind::Pdf;
    return PagedKind::None;
}

OpenedPages OpenPages(const QByteArray& bytes, PagedKind kind, int dpi) {
    OpenedPages opened;
    if (kind == PagedKind::Tiff) {
        auto tiff = std::make_unique<TiffPages>(bytes);
        if (tiff->PageCount() == 0)
            opened.error = QStringLiteral("corrupt or truncated picture (TIFF)");
        else
            opened.source = std::move(tiff);
        return opened;
    }
    if (!bytes.right(kPdfTrailerWindow).contains("%%EOF")) {
        opened.error = QStringLiteral("truncated PDF (it does not end in %%EOF)");
        return opened;
    }
    OpenedPdf pdf = OpenPdf(bytes);
    if (!pdf.pages) {
        opened.error = DescribePdfError(pdf.error);
        if (!pdf.detail.isEmpty()) opened.error += QStringLiteral(" (") + pdf.detail + u')';
        return opened;
    }
    opened.source = std::make_unique<PdfPageSource>(std::move(pdf.pages), dpi);
    return opened;
}

bool PageRanges::Contains(int page) const {
    for (const auto& [first, last] : ranges)
        if (page >= first && page <= last) return true;
    return false;
}

int PageRanges::FirstMissing(int pageCount) const {
    int missing = 0;
    for (const auto& [first, last] : ranges) {
        // "N-" asks for what there is from N on; it misses only when N itself is beyond.
        const int asked = last == INT_MAX ? first : last;
        if (asked > pageCount) {
            const int page = std::max(first, pageCount + 1);
            if (missing == 0 || page < missing) missing = page;
        }
    }
    return missing;
}

bool ParsePageRanges(const QString& text, PageRanges* ranges) {
    ranges->ranges.clear();
    for (const QString& part : text.split(u',')) {
        const qsizetype dash = part.indexOf(u'-');
        const QString firstText = dash < 0 ? part : part.left(dash);
        const QString lastText = dash < 0 ? part : part.mid(dash + 1);
        bool ok = false;
        const int first = firstText.toInt(&ok);
        if (!ok || first < 1 || firstText.startsWith(u'+')) return false;
        int last = INT_MAX;
        if (dash < 0 || !lastText.isEmpty()) {
            last = lastText.toInt(&ok);
            if (!ok || last < first || lastText.startsWith(u'+')) return false;
        }
        ranges->ranges.emplace_back(first, last);
    }
    return !ranges->ranges.empty();
}

}  // namespace tarvelon
