#pragma once

#include <QByteArray>

class QImage;

namespace tarvelon {

/// Encodes an RGB32 image as PNG: 8-bit grey when every pixel is grey (the renderer's
/// drawings are), else 8-bit RGB, with the image's resolution; lossless either way.
/// Precondition: image.format() is QImage::Format_RGB32.
QByteArray EncodePng(const QImage& image);

}  // namespace tarvelon
