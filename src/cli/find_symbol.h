#pragma once

#include <string>

namespace tarvelon {

class QImageCanvas;

/// Looks for a symbol on the canvas without a start point, as SearchRows (reader/row_decoder.h)
/// does: rows from the middle outwards, and on each the start left of every black run after
/// a quiet zone. Reads each row once, straight from the canvas's image. Returns the data of
/// the first row and start that decode, or kErrorBlank. The canvas is at scale 1.
std::u16string FindSymbol(const QImageCanvas& canvas);

}  // namespace tarvelon
