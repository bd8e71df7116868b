#include "canvas/png_writer.h"

#include <QImage>
#include <cassert>

namespace tarvelon {

QByteArray EncodePng(const QImage& image, const PngOptions& options) {
    assert(image.format() == QImage::Format_RGB32);
    const RgbPixels pixels{reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(),
                           image.height(),
                           image.bytesPerLine() / std::ptrdiff_t(sizeof(std::uint32_t))};
    PngOptions resolution = options;
    if (resolution.dotsPerMeterX <= 0) resolution.dotsPerMeterX = image.dotsPerMeterX();
    if (resolution.dotsPerMeterY <= 0) resolution.dotsPerMeterY = image.dotsPerMeterY();
    const std::vector<std::uint8_t> png = EncodePng(pixels, resolution);
    return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
}

}  // namespace tarvelon
