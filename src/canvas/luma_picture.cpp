/*
 * Converts pictures to one grey byte a pixel and lends image memory to the readers and the PNG
 * encoder as views, without copying pixels.
 */
#include "canvas/luma_picture.h"

#include <cassert>

#include "picture/luma.h"

namespace tarvelon {

QImage LumaPicture(const QImage& picture) {
    if (picture.format() == QImage::Format_Grayscale8) return picture;
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    QImage luma(rgb.size(), QImage::Format_Grayscale8);
    // A null picture, or a failed allocation, ends here, so the loop never asks a null image for
    // its rows.
    if (luma.isNull()) return luma;
    // Rows are fetched one by one because QImage pads each to a multiple of four bytes: 5 grey
    // pixels take 8.
    for (int y = 0; y < rgb.height(); ++y)
        LumaRow(reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y)), luma.scanLine(y),
                rgb.width());
    return luma;
}

LumaView ViewOf(const QImage& luma) {
    assert(luma.isNull() || luma.format() == QImage::Format_Grayscale8);
    return {luma.constBits(), luma.width(), luma.height(), luma.bytesPerLine()};
}

RgbView RgbViewOf(const QImage& rgb) {
    assert(rgb.isNull() || rgb.format() == QImage::Format_RGB32 ||
           rgb.format() == QImage::Format_ARGB32);
    return {reinterpret_cast<const std::uint32_t*>(rgb.constBits()), rgb.width(), rgb.height(),
            rgb.bytesPerLine()};
}

}  // namespace tarvelon
