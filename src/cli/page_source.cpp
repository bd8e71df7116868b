#include "cli/page_source.h"

#include <climits>

#include "picture/page_document.h"

namespace tarvelon {
namespace {

// The file's pages, decoded without Qt, as pictures of the Qt loader.
class DocumentPages final : public PageSource {
  public:
    explicit DocumentPages(std::unique_ptr<PageDocument> document)
        : m_document(std::move(document)) {}

    int PageCount() const override { return m_document->PageCount(); }

    QSize PageSizePx(int index) const override {
        const tarvelon::PageSizePx size = m_document->SizeOfPage(index);
        if (size.widthPx <= 0 || size.heightPx <= 0 || size.widthPx > INT_MAX ||
            size.heightPx > INT_MAX)
            return {};
        return QSize(int(size.widthPx), int(size.heightPx));
    }

    qint64 WorkingBytesOfPage(int index) const override {
        return m_document->WorkingBytesOfPage(index);
    }

    LoadedPicture LoadPage(int index) const override {
        return AsLoadedPicture(m_document->LoadPage(index));
    }

    std::unique_ptr<PageSource> Reopen() const override {
        std::unique_ptr<PageDocument> document = m_document->Reopen();
        if (!document) return nullptr;
        return std::make_unique<DocumentPages>(std::move(document));
    }

  private:
    std::unique_ptr<PageDocument> m_document;
};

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
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end());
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
