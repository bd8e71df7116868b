// The PDF renderer: poppler behind PdfPages, built as a module of its own so that only a PDF
// loads poppler and its libraries.
#include <poppler-qt6.h>

#include <cmath>

#include "canvas/pdf_pages.h"

namespace tarvelon {
namespace {

// Points are 1/72 inch; a page of W points is W * dpi / 72 pixels, rounded up as poppler does.
int PointsToPx(double points, int dpi) { return int(std::ceil(points * dpi / 72.0 - 1e-6)); }

// Poppler reports repairs of a damaged file on standard error; the reader has its own words.
void IgnoreMessage(const QString&, const QVariant&) {}

class PopplerPages final : public PdfPages {
  public:
    PopplerPages(QByteArray data, std::unique_ptr<Poppler::Document> document)
        : m_data(std::move(data)), m_document(std::move(document)) {}

    int PageCount() const override { return m_document->numPages(); }

    QSize PageSizePx(int index, int dpi) const override {
        const std::unique_ptr<Poppler::Page> page = m_document->page(index);
        if (!page) return {};
        const QSizeF points = page->pageSizeF();
        return {PointsToPx(points.width(), dpi), PointsToPx(points.height(), dpi)};
    }

    QImage RenderPage(int index, int dpi) const override {
        const std::unique_ptr<Poppler::Page> page = m_document->page(index);
        if (!page) return {};
        return page->renderToImage(dpi, dpi);
    }

    std::unique_ptr<PdfPages> Reopen() const override {
        std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(m_data);
        if (!document || document->isLocked()) return nullptr;
        return std::make_unique<PopplerPages>(m_data, std::move(document));
    }

  private:
    QByteArray m_data;  // poppler reads from it for as long as the document lives
    std::unique_ptr<Poppler::Document> m_document;
};

}  // namespace
}  // namespace tarvelon

extern "C" __attribute__((visibility("default"))) tarvelon::PdfPages* TarvelonOpenPdf(
    const QByteArray& data, int* error, QString* detail) {
    using namespace tarvelon;
    Poppler::setDebugErrorFunction(IgnoreMessage, QVariant());
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    if (!document) {
        *error = int(PdfError::Damaged);
        return nullptr;
    }
    if (document->isLocked()) {
        *error = int(PdfError::Encrypted);
        return nullptr;
    }
    if (document->numPages() <= 0) {
        *error = int(PdfError::NoPages);
        return nullptr;
    }
    *detail = QString();
    return new PopplerPages(data, std::move(document));
}
