#pragma once

#include <QByteArray>

#include "files/png_encoder.h"

class QImage;

namespace tarvelon {

/// The PNG file of an RGB32 image (see EncodePng on pixels). Options of 0 take the image's
/// own resolution. Precondition: image.format() is QImage::Format_RGB32.
QByteArray EncodePng(const QImage& image, const PngOptions& options = {});

}  // namespace tarvelon
