#pragma once

#include <QImage>

#include "render/picture.h"
#include "scan/scan_reader.h"

namespace tarvelon {

/// The picture's luminance as an 8-bit grey image (Format_Grayscale8), one byte a pixel:
/// (299 R + 587 G + 114 B) / 1000, the weighting of Rec. 601 that scanners use (LumaRow).
QImage LumaPicture(const QImage& picture);

/// A view of an RGB32 or ARGB32 image's pixels (0xAARRGGBB; the readers and the PNG encoder
/// look past the alpha byte); it stays valid while the image lives and is not modified.
RgbView RgbViewOf(const QImage& rgb);

/// A view of an 8-bit grey image; it stays valid while the image lives and is not modified.
LumaView ViewOf(const QImage& luma);

}  // namespace tarvelon
