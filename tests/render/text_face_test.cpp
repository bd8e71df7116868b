// The text face's bytes: what is written reads back, and nothing else reads.
#include "render/text_face.h"

#include <gtest/gtest.h>

namespace tarvelon {
namespace {

// Two characters, each glyph a small block of its own coverage.
TextFace SmallFace() {
    TextFace face;
    face.ascent64 = 700;
    face.descent64 = 180;
    face.characters = u"AB";
    face.advances64 = {500, 450};
    face.kerning64 = {0, -20, 7, 0};
    for (int i = 0; i < 2 * kGlyphPhases; ++i) {
        GlyphImage glyph;
        glyph.left = i % kGlyphPhases;
        glyph.top = -9;
        glyph.width = 3;
        glyph.height = 2;
        glyph.coverage.assign(6, std::uint8_t(40 * i + 15));
        face.glyphs.push_back(glyph);
    }
    return face;
}

void ExpectSame(const TextFace& a, const TextFace& b) {
    EXPECT_EQ(a.ascent64, b.ascent64);
    EXPECT_EQ(a.descent64, b.descent64);
    EXPECT_EQ(a.characters, b.characters);
    EXPECT_EQ(a.advances64, b.advances64);
    EXPECT_EQ(a.kerning64, b.kerning64);
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
    for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
        EXPECT_EQ(a.glyphs[i].left, b.glyphs[i].left);
        EXPECT_EQ(a.glyphs[i].top, b.glyphs[i].top);
        EXPECT_EQ(a.glyphs[i].width, b.glyphs[i].width);
        EXPECT_EQ(a.glyphs[i].coverage, b.glyphs[i].coverage);
    }
}

TEST(TextFaceBytes, ReadBackAsWritten) {
    const TextFace face = SmallFace();
    const std::optional<TextFace> back = DecodeTextFace(EncodeTextFace(face));
    ASSERT_TRUE(back);
    ExpectSame(face, *back);
}

TEST(TextFaceBytes, RefusesAnythingButAWholeFace) {
    const std::vector<std::uint8_t> bytes = EncodeTextFace(SmallFace());
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(DecodeTextFace(std::span(bytes.data(), size))) << "cut to " << size;
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodeTextFace(longer));

    // Counts and sizes that no face has: no characters, a character twice, a glyph larger
    // than any.
    const auto with = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> changed = bytes;
        changed[at] = value;
        return changed;
    };
    EXPECT_FALSE(DecodeTextFace(with(8, 0)));      // character count 0
    EXPECT_FALSE(DecodeTextFace(with(11, 0x80)));  // character count negative
    EXPECT_FALSE(DecodeTextFace(with(16, u'A')));  // "AA"
    const std::size_t firstGlyph = 12 + 2 * 4 + 2 * 4 + 4 * 4;
    EXPECT_FALSE(DecodeTextFace(with(firstGlyph + 8 + 3, 0x7F)));  // width 2^31 - 1
}

TEST(TextFace, DrawsOnlyInsideThePicture) {
    const TextFace face = SmallFace();
    RgbPicture picture{4, 3, std::vector<std::uint32_t>(4 * 3, 0xFFFFFFFFu)};
    // Lines that start left of, above, right of and below the picture, and one across it.
    for (const auto& [x, y] :
         {std::pair{-64 * 5, 64 * 10}, std::pair{64 * 1, -64 * 20}, std::pair{64 * 9, 64 * 10},
          std::pair{0, 64 * 40}, std::pair{-64 * 2, 64 * 10}}) {
        DrawTextLine(face, u"ABBA", x, y, picture);
    }
    // Only the last line's first glyph reaches into it, its last column at column 0 of rows
    // 1 and 2 (baseline row 10, top 9 rows above it).
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        if (picture.pixels[i] != 0xFFFFFFFFu) changed.push_back(i);
    EXPECT_EQ(changed, (std::vector<std::size_t>{4, 8}));
}

}  // namespace
}  // namespace tarvelon
