// The human-readable line drawn from a captured face against the command line's own drawing
// on Qt: the same PNG bytes for every scale a face is captured at, over many lines.
#include <gtest/gtest.h>

#include <random>

#include "canvas/text_face_capture.h"
#include "cli/bars_png.h"
#include "cli/symbol_file.h"
#include "symbology/code39.h"

namespace tarvelon {
namespace {

std::u16string DataCharacters() {
    std::u16string characters(Code39Chars);
    characters.erase(characters.find(u'*'), 1);
    return characters;
}

TEST(TextFace, DrawsLinesAsTheCommandLineOnQtDoes) {
    const std::u16string characters = DataCharacters();
    std::mt19937 random(39);
    std::vector<std::u16string> lines;
    // Every pair of characters side by side, once each way.
    for (const char16_t first : characters) {
        std::u16string line;
        for (const char16_t second : characters) line += {first, second};
        lines.push_back(line);
    }
    for (int i = 0; i < 150; ++i) {
        std::u16string line(std::uniform_int_distribution<std::size_t>(1, 30)(random), u'0');
        for (char16_t& c : line)
            c = characters[std::uniform_int_distribution<std::size_t>(
                0, characters.size() - 1)(random)];
        lines.push_back(line);
    }
    for (int scale = 1; scale <= 5; ++scale) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const std::optional<TextFace> face = CaptureTextFace(scale, characters);
        ASSERT_TRUE(face);
        int mismatches = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int printOptimize = int(i % 2);
            SymbolEncoder encoder(BarOptions{printOptimize, 1, 0}, scale, SymbolFormat::Png);
            const EncodedSymbol own = encoder.Encode(lines[i]);
            ASSERT_TRUE(own.ok());
            const auto plain = EncodeTextPng(lines[i], printOptimize, scale, AsciiUpperCase, *face);
            ASSERT_TRUE(plain);
            if (own.bytes != QByteArray(reinterpret_cast<const char*>(plain->data()),
                                        qsizetype(plain->size())) &&
                ++mismatches <= 3)
                ADD_FAILURE() << "line " << i << " differs";
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(TextFace, NoCaptureWhereQtFillsOutlines) {
    // The default 12-pixel font is 72 pixels at scale 6: Qt fills such glyphs as outlines,
    // which no glyph images reproduce.
    EXPECT_FALSE(CaptureTextFace(6, DataCharacters()));
    EXPECT_FALSE(CaptureTextFace(20, DataCharacters()));
}

TEST(TextFace, DataOutsideTheFaceIsNotDrawn) {
    const std::optional<TextFace> face = CaptureTextFace(1, u"ABC");
    ASSERT_TRUE(face);
    EXPECT_TRUE(EncodeTextPng(u"CAB", 1, 1, AsciiUpperCase, *face));
    EXPECT_FALSE(EncodeTextPng(u"CAD", 1, 1, AsciiUpperCase, *face));
    EXPECT_FALSE(EncodeTextPng(u"", 1, 1, AsciiUpperCase, *face));
}

}  // namespace
}  // namespace tarvelon
