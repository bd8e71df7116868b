#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "reader/row_decoder.h"
#include "scan/scan_reader.h"

namespace tarvelon {

/// The fewest black pixels on a row that DecodeRow reads a symbol from: the five bars each
/// of the start and the stop character.
inline constexpr std::int32_t kMinDecodedBlackPx = 10;

/// Whether at least `least` of the row's widthPx pixels are black (0 under colourMask).
bool HasBlackPixels(const std::uint32_t* pixels, std::int32_t widthPx, std::uint32_t colourMask,
                    std::int32_t least);
/// Whether at least `least` of the row's widthPx samples are 0.
bool HasZeroSamples(const std::uint8_t* samples, std::int32_t widthPx, std::int32_t least);

/// The symbol that DecodeRow reads as text from start column x on row y, with its place:
/// the corners of its bars (from its first bar to the end of its last, over the rows around
/// y that read the same text), angle 0, and those rows counted as the lines that agreed.
/// Precondition: DecodeRow on these rows at x, y returns text; colours compare under the
/// rows' colour mask, black is 0.
ScannedSymbol ExactSymbolAt(const PixelRows& picture, std::int32_t x, std::int32_t y,
                            std::u16string_view text);

/// The first symbol of SearchRows (reader/row_decoder.h) with its place, as ExactSymbolAt
/// gives it at the row and start that SearchRows decodes, in one pass over the picture:
/// rows from the middle out, from one column left of each black run after a quiet zone of
/// ten pixels. nullopt when no row decodes. Rows with fewer than kMinDecodedBlackPx black
/// pixels are passed over unread.
std::optional<ScannedSymbol> FindExactSymbol(const PixelRows& picture);

}  // namespace tarvelon
