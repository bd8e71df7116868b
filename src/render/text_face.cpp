/*
 * Measures and draws lines of text from glyph images prepared beforehand, and turns a face into
 * bytes and back. A character's index in face.characters is the key to every table: its advance,
 * its kerning row and column, and its run of kGlyphPhases glyphs. Measuring and drawing use that
 * index unchecked, so FaceCovers must have held for the text first. Encoding and decoding share
 * one fixed field order and must change together.
 */
#include "render/text_face.h"

#include <algorithm>
#include <cstdlib>

#include "render/byte_codec.h"

namespace tarvelon {
namespace {

// Bounds on what a decoded face may hold, far above any real font's at the sizes drawn.
constexpr std::uint32_t kMaxCharacters = 256;
// Caps one glyph's coverage at 1024 x 1024 bytes.
constexpr std::int32_t kMaxGlyphSide = 1024;
constexpr std::int32_t kMaxGlyphOffset = 1 << 16;

int IndexOf(const TextFace& face, char16_t c) {
    const std::size_t at = face.characters.find(c);
    return at == std::u16string::npos ? -1 : int(at);
}

// A channel darkened by coverage of black, rounded as the platform's blend rounds t / 255.
std::uint32_t Darkened(std::uint32_t channel, std::uint32_t coverage) {
    // Full coverage gives 0 and none gives the channel back. Between them, channel 255 at coverage
    // 128 has t = 32385, and (32385 + 126 + 128) >> 8 = 127.
    const std::uint32_t t = channel * (255 - coverage);
    return (t + (t >> 8) + 0x80) >> 8;
}

void BlendGlyph(const GlyphImage& glyph, std::int64_t column, std::int64_t row,
                RgbPicture& picture) {
    const std::int32_t widthPx = picture.widthPx, heightPx = picture.heightPx;
    for (std::int32_t gy = 0; gy < glyph.height; ++gy) {
        // Summed in 64 bits and clipped before it is used as an index, so a pen far outside the
        // picture draws nothing.
        const std::int64_t y = row + glyph.top + gy;
        if (y < 0 || y >= heightPx) continue;
        std::uint32_t* line = picture.pixels.data() + y * widthPx;
        const std::uint8_t* coverage = glyph.coverage.data() + std::size_t(gy) * glyph.width;
        for (std::int32_t gx = 0; gx < glyph.width; ++gx) {
            const std::uint32_t a = coverage[gx];
            const std::int64_t x = column + glyph.left + gx;
            if (a == 0 || x < 0 || x >= widthPx) continue;
            std::uint32_t& pixel = line[x];
            // The blend would also come to black here; this only saves the arithmetic.
            if (a == 255) {
                pixel = 0xFF000000u;
                continue;
            }
            pixel = 0xFF000000u | (Darkened((pixel >> 16) & 0xFF, a) << 16) |
                    (Darkened((pixel >> 8) & 0xFF, a) << 8) | Darkened(pixel & 0xFF, a);
        }
    }
}

}  // namespace

// Empty text counts as covered.
bool FaceCovers(const TextFace& face, std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [&](char16_t c) { return IndexOf(face, c) >= 0; });
}

// Walks the pen just as DrawTextLine does, so the two must stay in step. Advances 640 and 512 with
// kerning -32 give 1120, or 17.5 pixels; empty text gives 0.
std::int64_t TextAdvance64(const TextFace& face, std::u16string_view text) {
    const std::size_t n = face.characters.size();
    std::int64_t x = 0;
    int previous = -1;
    for (const char16_t c : text) {
        const int index = IndexOf(face, c);
        if (previous >= 0) x += face.kerning64[std::size_t(previous) * n + std::size_t(index)];
        x += face.advances64[std::size_t(index)];
        previous = index;
    }
    return x;
}

void DrawTextLine(const TextFace& face, std::u16string_view text, std::int64_t penX64,
                  std::int64_t baselineY64, RgbPicture& picture) {
    const std::size_t n = face.characters.size();
    // The baseline falls on the nearest row, half a row rounding down the page.
    const std::int64_t row = (baselineY64 + 32) >> 6;
    std::int64_t x = penX64;
    int previous = -1;
    for (const char16_t c : text) {
        const int index = IndexOf(face, c);
        if (previous >= 0) x += face.kerning64[std::size_t(previous) * n + std::size_t(index)];
        // The glyph drawn is the one for the quarter pixel at or left of the pen plus 1/64:
        // a pen 1/64 short of a quarter takes that quarter's glyph.
        const std::int64_t nudged = x + 1;
        // Pen 79 becomes 80: column 1, phase 1; pen 78 stays at phase 0. The shift rounds down and
        // the mask stays positive, so pen -10 gives column -1, phase 3.
        const std::int64_t column = nudged >> 6;
        const int phase = int((nudged & 63) >> 4);
        BlendGlyph(face.glyphs[std::size_t(index) * kGlyphPhases + std::size_t(phase)], column, row,
                   picture);
        // The pen moves on from x, not nudged, so the quarter-pixel rounding never builds up along
        // the line.
        x += face.advances64[std::size_t(index)];
        previous = index;
    }
}

// Only the character count is written; the reader derives the other table sizes from it, so they
// must be n, n * n and n * kGlyphPhases.
std::vector<std::uint8_t> EncodeTextFace(const TextFace& face) {
    ByteWriter out;
    out.Int32(face.ascent64);
    out.Int32(face.descent64);
    out.Int32(std::int32_t(face.characters.size()));
    for (const char16_t c : face.characters) out.Int32(c);
    for (const std::int32_t advance : face.advances64) out.Int32(advance);
    for (const std::int32_t kerning : face.kerning64) out.Int32(kerning);
    for (const GlyphImage& glyph : face.glyphs) {
        out.Int32(glyph.left);
        out.Int32(glyph.top);
        out.Int32(glyph.width);
        out.Int32(glyph.height);
        out.Bytes(glyph.coverage);
    }
    return out.Take();
}

std::optional<TextFace> DecodeTextFace(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    TextFace face;
    std::int32_t count = 0;
    // The count is bounded before anything is sized by it: 256 characters mean at most 65536
    // kerning entries and 1024 glyphs.
    if (!in.Int32(&face.ascent64) || !in.Int32(&face.descent64) || !in.Int32(&count) ||
        count <= 0 || std::uint32_t(count) > kMaxCharacters)
        return std::nullopt;
    const auto n = std::size_t(count);
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t c = 0;
        if (!in.Int32(&c) || c < 0 || c > 0xFFFF) return std::nullopt;
        // IndexOf finds only the first match, so a repeated character's own entries could never be
        // reached.
        if (face.characters.find(char16_t(c)) != std::u16string::npos) return std::nullopt;
        face.characters.push_back(char16_t(c));
    }
    const auto readInts = [&](std::size_t size, std::vector<std::int32_t>* values) {
        values->resize(size);
        for (std::int32_t& value : *values) {
            // The bound is 65536 pixels in 1/64 units, 4194304 either way.
            if (!in.Int32(&value) || value < -kMaxGlyphOffset * 64 || value > kMaxGlyphOffset * 64)
                return false;
        }
        return true;
    };
    if (!readInts(n, &face.advances64) || !readInts(n * n, &face.kerning64)) return std::nullopt;
    face.glyphs.resize(n * kGlyphPhases);
    for (GlyphImage& glyph : face.glyphs) {
        if (!in.Int32(&glyph.left) || !in.Int32(&glyph.top) || !in.Int32(&glyph.width) ||
            !in.Int32(&glyph.height))
            return std::nullopt;
        if (glyph.width < 0 || glyph.height < 0 || glyph.width > kMaxGlyphSide ||
            glyph.height > kMaxGlyphSide || std::abs(glyph.left) > kMaxGlyphOffset ||
            std::abs(glyph.top) > kMaxGlyphOffset)
            return std::nullopt;
        // The sides were checked first, so the product cannot wrap; a glyph with a zero side has
        // no coverage bytes.
        if (!in.Bytes(std::size_t(glyph.width) * std::size_t(glyph.height), &glyph.coverage))
            return std::nullopt;
    }
    // Bytes left over refuse the whole face.
    if (!in.AtEnd()) return std::nullopt;
    return face;
}

}  // namespace tarvelon
