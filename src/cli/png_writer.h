#pragma once

#include <QByteArray>

class QImage;

namespace tarvelon {

/// How EncodePng writes a file beyond the pixels themselves.
struct PngOptions {
    /// Written as pHYs when both are positive; 0 takes the image's own resolution.
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
};

/// Encodes an RGB32 image as PNG in the smallest lossless form its colours allow: grey at
/// 1, 2, 4 or 8 bits when every pixel is grey and the levels fit the depth (black and white
/// is 1 bit), else a palette of 1 to 8 bits for up to 256 colours, else 8-bit RGB.
/// Precondition: image.format() is QImage::Format_RGB32.
QByteArray EncodePng(const QImage& image, const PngOptions& options = {});

}  // namespace tarvelon
