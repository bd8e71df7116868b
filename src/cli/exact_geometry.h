#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "scan/scan_reader.h"

namespace tarvelon {

class QImageCanvas;

/// The symbol that DecodeRow reads as text from start column x on row y, with its place:
/// the corners of its bars (from its first bar to the end of its last, over the rows around
/// y that read the same text), angle 0, and those rows counted as the lines that agreed.
/// Precondition: DecodeRow(canvas, x, y) returns text; the canvas is at scale 1.
ScannedSymbol ExactSymbolAt(const QImageCanvas& canvas, std::int32_t x, std::int32_t y,
                            std::u16string_view text);

/// The place of the symbol that FindSymbol read as text, found by the same search: rows from
/// the middle out, from one column left of each black run after a quiet zone; nullopt when
/// no row reads text. The canvas is at scale 1.
std::optional<ScannedSymbol> PlaceExactSymbol(const QImageCanvas& canvas, std::u16string_view text);

}  // namespace tarvelon
