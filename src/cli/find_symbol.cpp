#include "cli/find_symbol.h"

#include <cassert>

#include "canvas/qimage_canvas.h"
#include "reader/row_decoder.h"

namespace tarvelon {

std::u16string FindSymbol(const QImageCanvas& canvas) {
    assert(canvas.Scale() == 1);
    const QImage& image = canvas.Image();
    assert(image.format() == QImage::Format_RGB32);
    // RGB32 pixels are 0xFFRRGGBB; without the alpha byte two pixels are equal exactly when
    // their colours are, and black is 0, as Point reports them.
    PixelRows rows;
    rows.pixels = reinterpret_cast<const std::uint32_t*>(image.constBits());
    rows.widthPx = image.width();
    rows.heightPx = image.height();
    rows.stridePx = image.bytesPerLine() / qsizetype(sizeof(std::uint32_t));
    rows.colourMask = 0x00FFFFFF;
    return SearchRows(rows);
}

}  // namespace tarvelon
