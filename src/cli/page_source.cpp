#include "cli/page_source.h"

#include <QBuffer>
#include <QImageReader>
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

class TiffPages final : public PageSource {
  public:
    explicit TiffPages(QByteArray bytes) : m_bytes(std::move(bytes)) {
        m_buffer.setData(m_bytes);
        m_buffer.open(QIODevice::ReadOnly);
        m_reader.setDevice(&m_buffer);
        m_reader.setAllocationLimit(kAllocationLimitMb);
        m_count = m_reader.canRead() ? std::max(1, m_reader.imageCount()) : 0;
    }

    int PageCount() const override { return m_count; }

    QSize PageSizePx(int index) const override {
        if (!m_reader.jumpToImage(index)) return {};
        return m_reader.size();
    }

    LoadedPicture LoadPage(int index) const override {
        if (!m_reader.jumpToImage(index))
            return Failure(PictureError::Corrupt, m_reader.errorString());
        const QSize declared = m_reader.size();
        if (declared.isValid() && TooLarge(declared.width(), declared.height())) {
            return Failure(PictureError::TooLarge,
                           QStringLiteral("%1 x %2").arg(declared.width()).arg(declared.height()));
        }
        QImage image;
        if (!m_reader.read(&image) || image.isNull())
            return Failure(PictureError::Corrupt, m_reader.errorString());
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
