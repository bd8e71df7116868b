// The document loaders of the command line's read, behind the window's small interface.
#include "canvas/document_pages.h"

#include <cassert>

#include "cli/page_source.h"

namespace tarvelon {
namespace {

class PagesOfSource final : public DocumentPages {
  public:
    explicit PagesOfSource(std::unique_ptr<PageSource> source) : m_source(std::move(source)) {}
    int PageCount() const override { return m_source->PageCount(); }
    LoadedPicture LoadPage(int index) const override { return m_source->LoadPage(index); }

  private:
    std::unique_ptr<PageSource> m_source;
};

}  // namespace

bool IsDocument(const QByteArray& head) { return SniffPaged(head) != PagedKind::None; }

OpenedDocumentPages OpenDocumentPages(const QByteArray& bytes) {
    const PagedKind kind = SniffPaged(bytes);
    assert(kind != PagedKind::None);
    OpenedPages opened = OpenPages(bytes, kind, kDocumentDpi);
    if (!opened.source) return {nullptr, opened.error};
    return {std::make_unique<PagesOfSource>(std::move(opened.source)), {}};
}

}  // namespace tarvelon
