#pragma once

#include <cstdint>
#include <string>

namespace tarvelon {

class Canvas;

/// Looks for a symbol without a start point: tries rows from the middle of the canvas
/// outwards (middle, one below, one above, two below, ...) and on each row reads from one
/// column left of every black run that follows at least ten non-black pixels or the left
/// edge. Returns the data of the first row and start that decode, or kErrorBlank.
/// widthPx and heightPx are the canvas's size in pixels.
std::u16string FindSymbol(const Canvas& canvas, std::int32_t widthPx, std::int32_t heightPx);

}  // namespace tarvelon
