// The PDF renderer: poppler's C++ library behind PageDocument, built as a module of its own so
// that only a PDF loads poppler and its libraries.
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>

#include "picture/decoder_support.h"
#include "picture/pdf_module.h"

namespace tarvelon {
namespace {

using namespace picture_detail;

// Points are 1/72 inch; a page of W points is W * dpi / 72 pixels, rounded up as poppler does.
std::int64_t PointsToPx(double points, int dpi) {
    // The 1e-6 keeps floating-point noise from adding a pixel: 612 points at 300 dpi are 2550
    // pixels, and a product that came out a hair above that would otherwise round up to 2551. A
    // real fraction still rounds up: 595 points give 2479.17, so 2480.
    return std::int64_t(std::ceil(points * dpi / 72.0 - 1e-6));
}

// Poppler reports repairs of a damaged file on standard error; the reader has its own words.
void IgnoreMessage(const std::string&, void*) {}

// No password is passed, so a document that needs one comes back locked rather than open; callers
// test is_locked() as well as null. The bytes must outlive the result.
std::unique_ptr<poppler::document> Load(const DocumentBytes& bytes) {
    return std::unique_ptr<poppler::document>(poppler::document::load_from_raw_data(
        reinterpret_cast<const char*>(bytes->data()), int(bytes->size())));
}

class PopplerPages final : public PageDocument {
  public:
    PopplerPages(DocumentBytes bytes, std::unique_ptr<poppler::document> document, int dpi)
        : m_bytes(std::move(bytes)), m_document(std::move(document)), m_dpi(dpi) {}

    int PageCount() const override { return m_document->pages(); }

    PageSizePx SizeOfPage(int index) const override {
        // create_page hands over ownership, so the page is held in a unique_ptr and freed on every
        // return.
        const std::unique_ptr<poppler::page> page(m_document->create_page(index));
        if (!page) return {};
        return SizeOf(*page);
    }

    DecodedPicture LoadPage(int index) const override {
        const std::unique_ptr<poppler::page> page(m_document->create_page(index));
        if (!page) return Failure(PictureError::Corrupt, "no such page");
        const PageSizePx size = SizeOf(*page);
        // Tested on the computed size, before poppler allocates a bitmap for the page.
        if (TooLarge(size.widthPx, size.heightPx)) {
            return Failure(PictureError::TooLarge, std::to_string(size.widthPx) + " x " +
                                                       std::to_string(size.heightPx) + " at " +
                                                       std::to_string(m_dpi) + " dpi");
        }
        // Without anti-aliasing, so that vector bars stay pure black, on white paper.
        poppler::page_renderer renderer;
        renderer.set_render_hints(0);
        renderer.set_image_format(poppler::image::format_argb32);
        const poppler::image image = renderer.render_page(page.get(), m_dpi, m_dpi);
        if (!image.is_valid() || image.width() <= 0 || image.height() <= 0)
            return Failure(PictureError::Corrupt, "the page cannot be rendered");
        const int w = image.width(), h = image.height();
        // Poppler chooses the bitmap's size itself, so the limit is tested again on the size it
        // really has.
        if (TooLarge(w, h)) return TooLargeFailure(w, h);
        DecodedPicture picture = Blank(w, h);
        if (!picture.pixels) return TooLargeFailure(w, h);
        for (int y = 0; y < h; ++y) {
            // Rows are found by bytes_per_row, not by w * 4, because a bitmap row may be padded.
            const auto* in = reinterpret_cast<const std::uint32_t*>(image.const_data() +
                                                                    std::size_t(y) * image.bytes_per_row());
            std::uint32_t* out = picture.pixels.get() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = in[x];
                const unsigned a = p >> 24;
                // The channels are taken as already multiplied by alpha, so white paper adds 255 -
                // a to each. 0x80400000 has a = 128 and gives 64 + 127 = 191 for red and 127 for
                // green and blue; a wholly transparent 0 gives white. The cap stops a channel
                // larger than its alpha from running into its neighbour.
                out[x] = a == 255 ? p
                                  : Rgb(std::min(255u, ((p >> 16) & 0xFF) + 255 - a),
                                        std::min(255u, ((p >> 8) & 0xFF) + 255 - a),
                                        std::min(255u, (p & 0xFF) + 255 - a));
            }
        }
        return picture;
    }

    std::unique_ptr<PageDocument> Reopen() const override {
        // Parses the shared bytes again, so that the new object has a poppler document of its own
        // and can serve another thread.
        std::unique_ptr<poppler::document> document = Load(m_bytes);
        if (!document || document->is_locked()) return nullptr;
        return std::make_unique<PopplerPages>(m_bytes, std::move(document), m_dpi);
    }

  private:
    // The crop box, turned with the page.
    PageSizePx SizeOf(const poppler::page& page) const {
        const poppler::rectf box = page.page_rect(poppler::crop_box);
        const auto orientation = page.orientation();
        // Landscape and seascape are the quarter turns, which swap the sides: a 612 x 792 box
        // becomes 792 x 612. An upside-down page keeps its sides.
        const bool turned = orientation == poppler::page::landscape ||
                            orientation == poppler::page::seascape;
        const double w = turned ? box.height() : box.width();
        const double h = turned ? box.width() : box.height();
        return {PointsToPx(w, m_dpi), PointsToPx(h, m_dpi)};
    }

    DocumentBytes m_bytes;  // poppler reads from them for as long as the document lives
    // Declared after m_bytes so that it is destroyed first, while the bytes it reads are still
    // there.
    std::unique_ptr<poppler::document> m_document;
    int m_dpi;
};

}  // namespace
}  // namespace tarvelon

extern "C" __attribute__((visibility("default"))) tarvelon::PageDocument* TarvelonOpenPdfPages(
    const tarvelon::DocumentBytes& bytes, int dpi, int* error) {
    using namespace tarvelon;
    // Set before Load, since loading a damaged file already produces messages. The setting holds
    // for the whole process.
    poppler::set_debug_error_function(IgnoreMessage, nullptr);
    std::unique_ptr<poppler::document> document = Load(bytes);
    if (!document) {
        *error = int(PdfError::Damaged);
        return nullptr;
    }
    // Tested before the page count, so that a locked file is reported as encrypted whatever count
    // it shows.
    if (document->is_locked()) {
        *error = int(PdfError::Encrypted);
        return nullptr;
    }
    if (document->pages() <= 0) {
        *error = int(PdfError::NoPages);
        return nullptr;
    }
    // The caller owns the returned object and must delete it. On success error is left as it was,
    // so the null result is what tells failure.
    return new PopplerPages(bytes, std::move(document), dpi);
}
