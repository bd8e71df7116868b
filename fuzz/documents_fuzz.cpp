// The pages of a TIFF or a PDF on any bytes: the walk over a TIFF's directories, each page's
// decode, and a PDF opened and rendered by the PDF module, as `read` does them.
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
    for (int page : {0, pages - 1, 1}) {
        if (page < 0 || page >= pages) continue;
        (void)opened.document->SizeOfPage(page);
        const DecodedPicture picture = opened.document->LoadPage(page);
        if (picture.ok() != bool(picture.pixels)) __builtin_trap();  // pixels only on success
    }
    return 0;
}
