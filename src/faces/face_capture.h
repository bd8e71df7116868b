#pragma once

#include <optional>
#include <string_view>

#include "render/text_face.h"

namespace tarvelon {

/// The QImage canvas's font at scale (1 and up) for characters, glyph by glyph as the canvas
/// draws each alone at each quarter-pixel phase, with its metrics and kerning. nullopt when
/// the canvas does not draw text at this size from such glyph images: when Qt fills its
/// glyphs as outlines (64 pixels and larger), draws colour or sub-pixel glyphs, or keeps
/// metrics off the 1/64-pixel grid. A capture still needs checking against lines the
/// canvas draws itself before it stands in for the canvas.
std::optional<TextFace> CaptureTextFace(int scale, std::u16string_view characters);

}  // namespace tarvelon
