/*
 * Opens a paged file held in memory and offers its pages through PageSource, converting between
 * Qt's types and the standard ones the document reader takes. SniffPaged tells the kind from the
 * first bytes, and OpenPages takes such a kind and returns either a source or an error with its
 * flags.
 */
#include "cli/page_source.h"

#include "picture/page_document.h"

namespace tarvelon {
namespace {

// The file's pages, decoded without Qt.
class DocumentPages final : public PageSource {
  public:
    explicit DocumentPages(std::unique_ptr<PageDocument> document)
        : m_document(std::move(document)) {}
    int PageCount() const override { return m_document->PageCount(); }
    const PageDocument& Document() const override { return *m_document; }

  private:
    std::unique_ptr<PageDocument> m_document;
};

// The span only borrows the array's memory, so data must outlive it unchanged.
std::span<const std::uint8_t> Bytes(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())};
}

}  // namespace

PagedKind SniffPaged(const QByteArray& head) {
    switch (DocumentKindOf(Bytes(head))) {
        case DocumentKind::Tiff:
            return PagedKind::Tiff;
        case DocumentKind::Pdf:
            return PagedKind::Pdf;
        case DocumentKind::None:
            break;
    }
    return PagedKind::None;
}

OpenedPages OpenPages(const QByteArray& bytes, PagedKind kind, int dpi,
                      const std::string& password) {
    const std::span<const std::uint8_t> data = Bytes(bytes);
    // The bytes are copied into shared storage, so the document need not depend on the caller's
    // array.
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end());
    // Every kind but Tiff is opened as a PDF, so the caller must rule out None first.
    OpenedDocument document = OpenDocument(
        std::move(shared), kind == PagedKind::Tiff ? DocumentKind::Tiff : DocumentKind::Pdf, dpi,
        password);
    OpenedPages opened;
    if (!document.document) {
        opened.error = QString::fromStdString(document.error);
        opened.encrypted = document.encrypted;
        opened.wrongPassword = document.wrongPassword;
    } else
        opened.source = std::make_unique<DocumentPages>(std::move(document.document));
    return opened;
}

bool ParsePageRanges(const QString& text, PageRanges* ranges) {
    return ParsePageRanges(text.toStdString(), ranges);
}

}  // namespace tarvelon
