// The pages of a TIFF or a PDF on any bytes: the walk over a TIFF's directories, each page's
// decode, and a PDF opened and rendered by the renderer process, as `read` does them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "picture/page_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelon;
    const DocumentKind kind = DocumentKindOf({data, size});
    if (kind == DocumentKind::None) return 0;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    // 72 dpi keeps a PDF's pages small; a few pages show what one page leaves for the next.
    const OpenedDocument opened = OpenDocument(std::move(bytes), kind, 72);
    if (!opened.document) return 0;
    const int pages = opened.document->PageCount();
    if (pages <= 0) __builtin_trap();  // an open document has pages
    // Pages over 4 megapixels are walked, not decoded: a large picture's decode is the picture
    // loader's target, and would make each run of this one seconds long.
    constexpr std::int64_t kMaxDecodedPixels = std::int64_t{4} << 20;
    // A PDF's first page only: each page over its budget costs a sanitized renderer a second
    // or more before it is refused, and a new renderer for the next.
    const bool pdf = kind == DocumentKind::Pdf;
    for (int page : {0, pages - 1, 1}) {
        if (page < 0 || page >= pages || (pdf && page > 0)) continue;
        const PageSizePx size = opened.document->SizeOfPage(page);
        if (size.widthPx * size.heightPx > kMaxDecodedPixels) continue;
        const DecodedPicture picture = opened.document->LoadPage(page);
        if (picture.ok() != bool(picture.pixels)) __builtin_trap();  // pixels only on success
    }
    return 0;
}
