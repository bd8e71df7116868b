#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "render/draw_barcode.h"

namespace tarvelon {

/// The PNG file that draw writes for data's bars alone, without the human-readable line and
/// the check character, drawn on plain pixels (DrawBarsOnly) at scale 1..20, its resolution
/// 96 dots per inch times the scale. nullopt when data is empty or holds a code unit that
/// toUpper does not make a data character, and when the picture would be larger than a
/// picture may be (kMaxPicturePixels, kMaxPictureSidePx): those are told with words, which
/// only the full command line prints.
std::optional<std::vector<std::uint8_t>> EncodeBarsPng(std::u16string_view data, int printOptimize,
                                                       int scale, UpperCaseUnit toUpper);

struct TextFace;

/// The PNG file that draw writes for data with options, what the renderer prints printed in
/// face (the canvas font at this scale, see DrawWithText). nullopt as for EncodeBarsPng, also
/// when face lacks a character to print, and for any picture near the size limits, which
/// only the full command line tells.
std::optional<std::vector<std::uint8_t>> EncodeTextPng(std::u16string_view data,
                                                       const BarOptions& options, int scale,
                                                       UpperCaseUnit toUpper, const TextFace& face);

}  // namespace tarvelon
