/*
 * Sorts a file's bytes into a document, which OpenDocument opens, or a single picture, wrapped as
 * a one-page document whose decoding waits for LoadPage. Failures come back in the result's
 * fields, with pages left null.
 */
#include "read/load_pages.h"

namespace tarvelon {
namespace {

// A file of one picture, decoded when its page is loaded.
class SinglePicture final : public PageDocument {
  public:
    explicit SinglePicture(DocumentBytes bytes) : m_bytes(std::move(bytes)) {}
    int PageCount() const override { return 1; }
    // The size isn't known before the picture is decoded, so a default one is returned.
    PageSizePx SizeOfPage(int) const override { return {}; }
    DecodedPicture LoadPage(int) const override {
        return DecodePicture(*m_bytes, PictureLayout::ForReading);
    }
    std::unique_ptr<PageDocument> Reopen() const override {
        return std::make_unique<SinglePicture>(m_bytes);
    }

  private:
    DocumentBytes m_bytes;
};

}  // namespace

OpenedForRead LoadPagesForRead(DocumentBytes bytes, int dpi, const std::string& password) {
    OpenedForRead opened;
    if (const DocumentKind kind = DocumentKindOf(*bytes); kind != DocumentKind::None) {
        OpenedDocument document = OpenDocument(std::move(bytes), kind, dpi, password);
        if (!document.document) {
            // The fallback text keeps documentError from being empty when a document fails to
            // open.
            opened.documentError = document.error.empty() ? std::string("damaged document")
                                                          : std::move(document.error);
            opened.encrypted = document.encrypted;
            opened.wrongPassword = document.wrongPassword;
        }
        opened.pages = std::move(document.document);
        return opened;
    }
    // Decoding isn't tried here: a damaged picture of a known format still opens, and its error
    // comes from LoadPage.
    if (FormatOf(*bytes) == PictureFormat::Other) {
        opened.error = PictureError::NotAPicture;
        return opened;
    }
    opened.pages = std::make_unique<SinglePicture>(std::move(bytes));
    return opened;
}

}  // namespace tarvelon
