/*
 * Hands an RGB32 image's pixels to the PNG encoder and copies the resulting file into a
 * QByteArray.
 */
#include "canvas/png_writer.h"

#include <QImage>
#include <cassert>

#include "canvas/luma_picture.h"

namespace tarvelon {

QByteArray EncodePng(const QImage& image, const PngOptions& options) {
    assert(image.format() == QImage::Format_RGB32);
    PngOptions resolution = options;
    // Each axis falls back by itself, so a caller may set just one; a negative value counts as
    // unset too.
    if (resolution.dotsPerMeterX <= 0) resolution.dotsPerMeterX = image.dotsPerMeterX();
    if (resolution.dotsPerMeterY <= 0) resolution.dotsPerMeterY = image.dotsPerMeterY();
    const std::vector<std::uint8_t> png = EncodePng(RgbViewOf(image), resolution);
    return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
}

}  // namespace tarvelon
