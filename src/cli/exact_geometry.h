#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "scan/scan_reader.h"

namespace tarvelon {

class Canvas;

/// The symbol that DecodeRow reads as text from start column x on row y, with its place:
/// the corners of its bars (from its first bar to the end of its last, over the rows around
/// y that read the same text), angle 0, and those rows counted as the lines that agreed.
/// Precondition: DecodeRow(canvas, x, y) returns text.
ScannedSymbol ExactSymbolAt(const Canvas& canvas, std::int32_t x, std::int32_t y,
                            std::u16string_view text);

/// The place of the symbol that FindSymbol read as text, found by the same search: rows from
/// the middle out, from one column left of each black run after a quiet zone; nullopt when
/// no row reads text. widthPx and heightPx are the canvas's size.
std::optional<ScannedSymbol> PlaceExactSymbol(const Canvas& canvas, std::int32_t widthPx,
                                              std::int32_t heightPx, std::u16string_view text);

}  // namespace tarvelon
