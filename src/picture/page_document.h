#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picture/picture_decoder.h"

namespace tarvelon {

/// Files that hold pages rather than one picture.
enum class DocumentKind { None, Tiff, Pdf };

/// What the first bytes of a file say it is: a TIFF (or BigTIFF) by its byte-order mark, a
/// PDF by "%PDF-" within its first kilobyte.
DocumentKind DocumentKindOf(std::span<const std::uint8_t> head);

/// The bytes of a whole file, shared by the documents opened on it.
using DocumentBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

/// The largest number of pixels the pages of one file may decode to between them: 1,024
/// megapixels (sixteen pages of the largest picture, 120 letter pages at 300 dpi). The pages
/// a file declares are counted in page order, so the same pages read whatever is chosen
/// and however many threads read them; a page past the budget is refused as too large.
inline constexpr std::int64_t kMaxDocumentPixels = std::int64_t{1024} * 1024 * 1024;

/// Width and height of a page in pixels; zero when the page does not say.
struct PageSizePx {
    std::int64_t widthPx = 0;
    std::int64_t heightPx = 0;
};

/// The pages of one file, decoded one at a time. One object serves one thread; Reopen gives
/// another for another thread. Every page decodes alike whichever pages were decoded
/// before it, and a page that cannot be decoded leaves the others readable.
class PageDocument {
  public:
    virtual ~PageDocument() = default;
    virtual int PageCount() const = 0;
    /// The size page index (0-based) will have, as far as the file says before decoding;
    /// used to share memory out among threads.
    virtual PageSizePx SizeOfPage(int index) const = 0;
    /// Memory page index takes while it is decoded or rendered beyond its picture, in bytes;
    /// pages are read at once only while their pictures and this fit the reader's memory.
    virtual std::int64_t WorkingBytesOfPage(int) const { return 0; }
    /// Page index decoded or rendered as DecodePicture gives a picture, checked against the
    /// picture limits of picture_decoder.h (and the file's budget) before it is decoded.
    virtual DecodedPicture LoadPage(int index) const = 0;
    /// Page index as DecodePicture(..., PictureLayout::ForReading) gives a picture: as grey
    /// levels where it is grey (a PDF page whose every pixel is grey, one byte a pixel), as
    /// LoadPage gives it otherwise.
    virtual DecodedPicture LoadPageForReading(int index) const { return LoadPage(index); }
    /// Memory page index usually takes while it is decoded or rendered and then read, its
    /// picture included; 0 when the document has no such figure (its pages take their
    /// pictures and WorkingBytesOfPage).
    virtual std::int64_t UsualBytesOfPage(int) const { return 0; }
    /// Page index as LoadPageForReading gives it, decoded within UsualBytesOfPage; nullopt
    /// when it needs more, and LoadPageForReading then gives it with all the memory a page
    /// may take, the same picture or the same failure as if it had been asked so first.
    virtual std::optional<DecodedPicture> LoadUsualPageForReading(int index) const {
        return LoadPageForReading(index);
    }
    /// The same document opened again; null on failure.
    virtual std::unique_ptr<PageDocument> Reopen() const = 0;
};

struct OpenedDocument {
    std::unique_ptr<PageDocument> document;  ///< null on failure
    std::string error;                       ///< why the file cannot be read at all (English)
    bool encrypted = false;                  ///< a PDF that needs a password to be read
    bool wrongPassword = false;              ///< an encrypted PDF the password given does not open
};

/// Opens the pages of a file of kind (not None). A PDF's pages are rendered at dpi dots per
/// inch by a renderer process of its own (tarvelon-pdf, beside the program), so that reading
/// any other file never loads poppler, and a page that takes more than 1.5 s of processor time
/// or more memory than PdfPageMemoryBytes (pdf_protocol.h) is refused as too complex. An
/// encrypted PDF opens with its password (either of its two), handed to the renderer over
/// its socket; without one it is refused as encrypted, with a wrong one as wrongPassword.
OpenedDocument OpenDocument(DocumentBytes bytes, DocumentKind kind, int dpi,
                            const std::string& password = {});

namespace picture_detail {
OpenedDocument OpenTiff(DocumentBytes bytes);
OpenedDocument OpenPdf(DocumentBytes bytes, int dpi, const std::string& password);
}  // namespace picture_detail

}  // namespace tarvelon
