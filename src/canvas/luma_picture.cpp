#include "canvas/luma_picture.h"

#include <cassert>

namespace tarvelon {

QImage LumaPicture(const QImage& picture) {
    if (picture.format() == QImage::Format_Grayscale8) return picture;
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    QImage luma(rgb.size(), QImage::Format_Grayscale8);
    if (luma.isNull()) return luma;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = luma.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = in[x];
            out[x] = uchar((299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p) + 500) / 1000);
        }
    }
    return luma;
}

LumaView ViewOf(const QImage& luma) {
    assert(luma.isNull() || luma.format() == QImage::Format_Grayscale8);
    return {luma.constBits(), luma.width(), luma.height(), luma.bytesPerLine()};
}

}  // namespace tarvelon
