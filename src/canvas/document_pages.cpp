// The Qt-free page documents that `tarvelon read` reads, behind the window's small interface.
#include "canvas/document_pages.h"

#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/page_document.h"
#include "read/page_schedule.h"

namespace tarvelon {
namespace {

class PagesOfDocument final : public DocumentPages {
  public:
    explicit PagesOfDocument(std::unique_ptr<PageDocument> document)
        : m_document(std::move(document)) {}
    int PageCount() const override { return m_document->PageCount(); }
    // A page is loaded as the readers of pages load it: within what pages usually take
    // first, then with all the room a page may have.
    LoadedPicture LoadPage(int index) const override {
        LoadedPicture loaded;
        LoadPageWithin(*m_document, index, m_budget, PageLayout::Rgb,
                       [&](DecodedPicture& picture) { loaded = AsLoadedPicture(std::move(picture)); });
        return loaded;
    }

  private:
    std::unique_ptr<PageDocument> m_document;
    mutable PictureBudget m_budget{kReadMemoryBytes};
};

std::span<const std::uint8_t> Bytes(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())};
}

}  // namespace

bool IsDocument(const QByteArray& head) { return DocumentKindOf(Bytes(head)) != DocumentKind::None; }

OpenedDocumentPages OpenDocumentPages(const QByteArray& bytes, const std::string& password) {
    const std::span<const std::uint8_t> data = Bytes(bytes);
    const DocumentKind kind = DocumentKindOf(data);
    assert(kind != DocumentKind::None);
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end());
    OpenedDocument opened = OpenDocument(std::move(shared), kind, kDocumentDpi, password);
    if (!opened.document)
        return {nullptr, QString::fromStdString(opened.error), opened.encrypted,
                opened.wrongPassword};
    return {std::make_unique<PagesOfDocument>(std::move(opened.document)), {}};
}

}  // namespace tarvelon
