#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/picture.h"

namespace tarvelon {

/// Pen positions a glyph is drawn at within a pixel: quarters.
inline constexpr int kGlyphPhases = 4;

/// One glyph as the platform's text drawing lays it on white at one pen phase.
struct GlyphImage {
    std::int32_t left = 0;  ///< first column, from the pen's whole pixel
    std::int32_t top = 0;   ///< first row, from the baseline's row (negative: above it)
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> coverage;  ///< width x height, row by row: 0 none, 255 full
};

/// A font at one size as the platform draws text in it, for a fixed set of characters:
/// enough to draw any line of those characters pixel for pixel as the platform would, with
/// the pen kept in 1/64 pixel.
struct TextFace {
    std::int32_t ascent64 = 0;
    std::int32_t descent64 = 0;
    std::u16string characters;             ///< those the face holds, each once
    std::vector<std::int32_t> advances64;  ///< one per character
    /// Added between two characters: [first * characters.size() + second].
    std::vector<std::int32_t> kerning64;
    std::vector<GlyphImage> glyphs;  ///< [character * kGlyphPhases + phase]
};

/// Whether face holds every code unit of text.
bool FaceCovers(const TextFace& face, std::u16string_view text);

/// The pen's advance over text (precondition: FaceCovers), in 1/64 pixel.
std::int64_t TextAdvance64(const TextFace& face, std::u16string_view text);

/// Draws text (precondition: FaceCovers) in black over picture's pixels with the pen at
/// penX64 and the baseline at baselineY64 (1/64 pixel), blending each glyph over what is
/// there as the platform does; nothing outside the picture is touched.
void DrawTextLine(const TextFace& face, std::u16string_view text, std::int64_t penX64,
                  std::int64_t baselineY64, RgbPicture& picture);

/// The face as bytes, and back: nullopt for bytes that are not a whole, consistent face.
std::vector<std::uint8_t> EncodeTextFace(const TextFace& face);
std::optional<TextFace> DecodeTextFace(std::span<const std::uint8_t> bytes);

}  // namespace tarvelon
