#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tarvelon/pixels.h"

namespace tarvelon {

/// A point in picture pixels; (0, 0) is the top-left corner of the top-left pixel.
struct PointPx {
    double x = 0;
    double y = 0;
};

/// One Code 39 symbol found in a picture.
struct ScannedSymbol {
    /// The symbol characters between start and stop, check character included, raw (no Full
    /// ASCII or check-character interpretation).
    std::u16string text;
    /// The corners of the symbol's bars, in reading order: start-top, stop-top, stop-bottom,
    /// start-bottom ("top" is the side above the bars as the symbol is read).
    std::array<PointPx, 4> corners;
    /// Direction of reading in degrees, 0 to 360, clockwise on screen from left-to-right:
    /// 90 reads top to bottom, 180 is upside down. A picture turned clockwise by A degrees
    /// (ImageMagick's -rotate A) gives A.
    double angleDeg = 0;
    /// How many scan lines agreed on the text.
    int linesAgreed = 0;
};

struct ScanResult {
    /// Every distinct symbol found, top to bottom (by the centre of its region).
    std::vector<ScannedSymbol> symbols;
    /// With no symbol: the most telling reader error text (decode_row.h's texts); kErrorBlank
    /// only when nothing that looked like bars was seen. Empty when symbols were found.
    std::u16string failure;
};

/// Finds and decodes every Code 39 symbol in a picture of real-world quality: any angle,
/// uneven light, blur, noise, inverted. Never reports a symbol whose characters the scan
/// lines do not support. Time is linear in the picture's pixels; memory a few bytes per
/// pixel at most. Never throws; safe to call from several threads on different pictures.
ScanResult ScanPicture(const LumaView& picture);

}  // namespace tarvelon
