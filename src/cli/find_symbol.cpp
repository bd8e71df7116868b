/*
 * Runs SearchRows directly over the pixels of the canvas's image.
 */
#include "cli/find_symbol.h"

#include <cassert>

#include "canvas/qimage_canvas.h"
#include "cli/read_picture.h"
#include "reader/row_decoder.h"

namespace tarvelon {

std::u16string FindSymbol(const QImageCanvas& canvas) {
    assert(canvas.Scale() == 1);
    const QImage& image = canvas.Image();
    assert(image.format() == QImage::Format_RGB32);
    // The row step is in pixels, so 400 bytes per line give 100; the cast relies on Format_RGB32
    // holding one 32-bit word per pixel.
    return SearchRows(RgbRows(reinterpret_cast<const std::uint32_t*>(image.constBits()),
                              image.width(), image.height(),
                              image.bytesPerLine() / qsizetype(sizeof(std::uint32_t))));
}

}  // namespace tarvelon
