#pragma once

#include <optional>
#include <string_view>

#include "render/text_face.h"

namespace tarvelon::api_detail {

/// The sans-serif font that fontconfig picks, pixelSize pixels to the em, as cairo draws each
/// of characters alone at each quarter-pixel phase: the library's face for the human-readable
/// line in canvas geometry. nullopt when cairo cannot draw it.
std::optional<TextFace> CairoTextFace(double pixelSize, std::u16string_view characters);

/// The font family the library prints text in.
inline constexpr const char* kFontFamily = "sans-serif";

}  // namespace tarvelon::api_detail
