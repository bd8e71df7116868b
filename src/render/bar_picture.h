#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "render/draw_barcode.h"
#include "render/picture.h"

namespace tarvelon {

/// Canvas width for data of dataLength characters: the symbol's last drawn column plus the
/// same 20-column quiet zone on the right as on the left, plus that column itself.
std::int64_t SymbolWidthPx(std::int64_t dataLength, const BarOptions& options);

/// The least canvas height of a drawing: the bars' rows (1 to 57, or to 49 with the
/// human-readable line) and one white row under them, as row 0 is white above them. Printed
/// text that reaches lower needs more.
int SymbolHeightPx(const BarOptions& options);

/// Draws data's symbol with DrawBarcode, without the human-readable line or a check
/// character, into picture (its memory reused; white background, black bars, its size in
/// picture pixels: canvas pixels times the scale), on a canvas of SymbolWidthPx x SymbolHeightPx
/// pixels, each scale x scale picture pixels (scale >= 1): the pixels that the QImage canvas
/// holds for the same drawing. Nothing is ever printed: false, before any drawing and with
/// picture unchanged, when data is empty or a code unit (upper-cased by toUpper) is not one
/// of the 43 data characters. Precondition: the picture fits in memory (the caller checks
/// its size first).
bool DrawBarsOnly(std::u16string_view data, int printOptimize, int scale, UpperCaseUnit toUpper,
                  RgbPicture& picture);

struct TextFace;

/// As DrawBarsOnly, with any options: what the renderer prints (the human-readable line, the
/// check character's "_C") printed in face, the canvas font at this scale, and the picture as
/// tall as the command line makes it for that. False, with picture unchanged, also when face
/// lacks a character to print. The picture is then (SymbolWidthPx x its height) times the
/// scale.
/// A line that is not empty is printed in place of the data, as DrawBarcode prints it.
bool DrawWithText(std::u16string_view data, const BarOptions& options, int scale,
                  UpperCaseUnit toUpper, const TextFace& face, RgbPicture& picture,
                  std::u16string_view line = {});

}  // namespace tarvelon
