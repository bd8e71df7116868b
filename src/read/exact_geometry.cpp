#include "read/exact_geometry.h"

#include <emmintrin.h>

#include <bit>
#include <cstring>

#include "reader/decode_row.h"
#include "reader/row_decoder.h"

namespace tarvelon {
namespace {

// As in the search: a shorter white run is a space inside a symbol.
constexpr std::int32_t kMinQuietPx = 10;
// The decoder looks this far right of its start column for the first bar.
constexpr std::int32_t kSearchWindowPx = 75;

// A thread's decoders, kept from picture to picture so that their tables are made once.
RowDecoder& SearchDecoder() {
    thread_local RowDecoder decoder;
    return decoder;
}
RowDecoder& MeasureDecoder() {
    thread_local RowDecoder decoder;
    return decoder;
}

// The picture's rows, one at a time, through a RowDecoder.
class Rows {
  public:
    explicit Rows(const PixelRows& picture) : m_picture(picture), m_decoder(MeasureDecoder()) {}
    std::int32_t Width() const { return m_picture.WidthPx(); }
    std::int32_t Height() const { return m_picture.HeightPx(); }
    bool IsBlack(std::int32_t x, std::int32_t y) const {
        if (x < 0 || x >= Width()) return false;
        return m_picture.IsGrey() ? m_picture.grey.Row(y)[x] == 0
                                  : (m_picture.rgb.Row(y)[x] & m_picture.colourMask) == 0;
    }
    // Whether row y holds at least least black pixels.
    bool HasBlack(std::int32_t y, std::int32_t least) const {
        return m_picture.IsGrey()
                   ? HasZeroSamples(m_picture.grey.Row(y), Width(), least)
                   : HasBlackPixels(m_picture.rgb.Row(y), Width(), m_picture.colourMask, least);
    }
    // Row y into decoder.
    void Assign(RowDecoder& decoder, std::int32_t y) const { m_picture.AssignRow(decoder, y); }
    // Whether rows a and b, both inside the picture, hold the same pixels.
    bool SameRow(std::int32_t a, std::int32_t b) const {
        if (m_picture.IsGrey())
            return std::memcmp(m_picture.grey.Row(a), m_picture.grey.Row(b),
                               std::size_t(Width())) == 0;
        return std::memcmp(m_picture.rgb.Row(a), m_picture.rgb.Row(b),
                           std::size_t(Width()) * sizeof(std::uint32_t)) == 0;
    }
    // What DecodeRow(canvas, x, y) returns; blank outside the picture.
    std::u16string Decode(std::int32_t x, std::int32_t y) {
        if (y < 0 || y >= Height()) return std::u16string(kErrorBlank);
        Assign(m_decoder, y);
        return m_decoder.Decode(x);
    }

  private:
    const PixelRows& m_picture;
    RowDecoder& m_decoder;
};

ScannedSymbol Measure(Rows& rows, std::int32_t x, std::int32_t y, std::u16string_view text) {
    ScannedSymbol symbol;
    symbol.text = text;
    std::int64_t first = std::int64_t{x} + 1;
    while (first <= std::int64_t{x} + kSearchWindowPx && !rows.IsBlack(std::int32_t(first), y))
        ++first;
    // Start, data and stop characters of nine elements each, with a gap between two.
    const std::int64_t runs = (std::int64_t(text.size()) + 2) * 10 - 1;
    std::int64_t end = first;
    for (std::int64_t run = 0; run < runs && end < rows.Width(); ++run) {
        const bool bar = run % 2 == 0;
        while (end < rows.Width() && rows.IsBlack(std::int32_t(end), y) == bar) ++end;
    }
    // A row that holds the same pixels as one that reads the text reads it too: a drawing's
    // bars are the same on every row, and comparing a row costs a small part of decoding it.
    std::int32_t top = y, bottom = y;
    while ((top > 0 && rows.SameRow(top - 1, top)) || rows.Decode(x, top - 1) == text) --top;
    while ((bottom + 1 < rows.Height() && rows.SameRow(bottom + 1, bottom)) ||
           rows.Decode(x, bottom + 1) == text)
        ++bottom;
    const double left = double(first), right = double(end);
    symbol.corners = {PointPx{left, double(top)}, PointPx{right, double(top)},
                      PointPx{right, double(bottom) + 1}, PointPx{left, double(bottom) + 1}};
    symbol.angleDeg = 0;
    symbol.linesAgreed = bottom - top + 1;
    return symbol;
}

}  // namespace

bool HasBlackPixels(const std::uint32_t* pixels, std::int32_t widthPx, std::uint32_t colourMask,
                    std::int32_t least) {
    std::int32_t found = 0, x = 0;
    const __m128i mask = _mm_set1_epi32(int(colourMask));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= widthPx; x += 16) {
        int bits = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i here = _mm_and_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x + 4 * k)), mask);
            bits |= _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(here, zero))) << (4 * k);
        }
        // Counted whole, without a branch per pixel found: the count only grows, so it
        // reaches least in the same block either way.
        found += std::popcount(unsigned(bits));
        if (found >= least) return true;
    }
    for (; x < widthPx; ++x) found += (pixels[x] & colourMask) == 0;
    return found >= least;
}

bool HasZeroSamples(const std::uint8_t* samples, std::int32_t widthPx, std::int32_t least) {
    std::int32_t found = 0, x = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; x + 64 <= widthPx; x += 64) {
        std::uint64_t bits = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i here =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + x + 16 * k));
            bits |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(here, zero))))
                    << (16 * k);
        }
        found += std::popcount(bits);
        if (found >= least) return true;
    }
    for (; x < widthPx; ++x) found += samples[x] == 0;
    return found >= least;
}

ScannedSymbol ExactSymbolAt(const PixelRows& picture, std::int32_t x, std::int32_t y,
                            std::u16string_view text) {
    Rows rows(picture);
    return Measure(rows, x, y, text);
}

std::optional<ScannedSymbol> FindExactSymbol(const PixelRows& picture) {
    Rows rows(picture);
    RowDecoder& decoder = SearchDecoder();
    decoder.ForgetRows();
    std::u16string text;
    const std::int32_t heightPx = rows.Height();
    const std::int32_t middle = heightPx / 2;
    for (std::int64_t i = 0; i < 2 * std::int64_t{heightPx}; ++i) {
        // 0, +1, -1, +2, -2, ... from the middle row, as SearchRows goes.
        const std::int64_t offset = i % 2 == 0 ? -(i / 2) : i / 2 + 1;
        const std::int64_t row = middle + offset;
        if (row < 0 || row >= heightPx) continue;
        // A photo's grain makes a run of nearly every pixel, and few of its rows are pure
        // black enough to hold bars: those are passed over at a fraction of their runs' cost.
        if (!rows.HasBlack(std::int32_t(row), kMinDecodedBlackPx)) continue;
        rows.Assign(decoder, std::int32_t(row));
        std::int32_t startColumn = 0;
        if (decoder.FindInRow(kMinQuietPx, &text, &startColumn))
            return Measure(rows, startColumn, std::int32_t(row), text);
    }
    return std::nullopt;
}

}  // namespace tarvelon
