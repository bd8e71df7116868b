#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/picture.h"

namespace tarvelon {

/// What a RowDecoder has looked at, as a measure of its work that does not depend on the
/// machine: every pixel read, and every run of the row touched by a pass or by a decode.
struct DecodeWork {
    std::int64_t pixelsRead = 0;
    std::int64_t runsVisited = 0;
};

/// The decoder of decode_row.h for many start points on one row. The row is read once into
/// runs of equal colour value; after that a start costs about as much as the symbol it finds
/// (each of its checks is answered from per-row tables), never the rest of the row, so that
/// every start of a row together costs time linear in the row's width.
class RowDecoder {
  public:
    /// Takes a row of widthPx pixels. Pixels are compared after `& colourMask`, so that Qt's
    /// 0xAARRGGBB pixels read with 0x00FFFFFF as their 0x00BBGGRR colours would: a masked value
    /// of 0 is black and one of 0xFFFFFFFF (kOutside) reads as the canvas's edge does.
    void Assign(const std::uint32_t* pixels, std::int32_t widthPx, std::uint32_t colourMask);
    /// The same for a row of 8-bit grey pixels, each read as the colour value of its grey
    /// level (0 black), as a grey picture's RGB32 pixels read under any mask.
    void Assign(const std::uint8_t* grey, std::int32_t widthPx);

    /// Exactly what DecodeRow(canvas, x, y) returns when row y of canvas holds these pixels.
    std::u16string Decode(std::int32_t x);

    /// The search's starts on this row, left to right: one column left of every black run that
    /// follows at least minQuietPx non-black pixels or the left edge. Returns true with the
    /// data of the first start that decodes, and its start column when startColumn is given
    /// (Decode of that column returns the data); false when none does.
    bool FindInRow(std::int64_t minQuietPx, std::u16string* text,
                   std::int32_t* startColumn = nullptr);

    /// Work since construction, over every row assigned.
    const DecodeWork& Work() const { return m_work; }

  private:
    enum Kind : std::uint8_t { kKindBlack, kKindOther, kKindOutside };

    // The outcomes of a decode: the data, or which of the reader's errors.
    enum class Outcome { Decoded, Unrecognised, Check, Format, Invalid };

    // Room for a row of widthPx pixels in the run tables.
    void Reserve(std::int32_t widthPx);
    // Ends a row's runs: runs of them (the far one's end still to write), blacks of them black.
    void Finish(std::int32_t widthPx, std::size_t runs, std::size_t blacks);
    // The run widths and the calibration table, built for a row when a decode first needs
    // them.
    void BuildTables();
    // False when no decode from black run r, starting at the run's first column, can read a
    // symbol; looks at the run's next few widths only.
    bool MayStartSymbol(std::size_t r) const;
    // The decode from run r, whose first bar begins at column firstBar inside it; text
    // receives the data when it is Decoded.
    Outcome DecodeFrom(std::size_t r, std::int64_t firstBar, std::u16string* text);
    // First run at or after i longer than limitPx (limitPx even, 4..44).
    std::size_t NextLonger(std::int32_t limitPx, std::size_t i);
    // How many valid ten-element groups follow each other from run i, with the given sums of
    // narrowest and widest bar and space as the wide-or-narrow thresholds.
    std::int32_t ValidGroups(std::int32_t barSum, std::int32_t spaceSum, std::size_t i);
    // Value of the ten elements from run i (the first one firstWidth wide, a tenth narrow
    // gap appended when withGap), or -1 when they are no character.
    int GroupValue(std::int32_t barSum, std::int32_t spaceSum, std::size_t i,
                   std::int64_t firstWidth, bool withGap);

    // Run i covers columns m_start[i] to m_start[i + 1] - 1. Run 0 is everything left of the
    // row, the last run everything right of it (kKindOutside both); pixels of value
    // 0xFFFFFFFF at either end belong to them, as they read as the same colour.
    // The tables hold m_runs runs (m_start one more); they keep their size from row to row.
    std::size_t m_runs = 0;
    std::vector<std::int64_t> m_start;
    std::vector<Kind> m_kind;
    bool m_tablesBuilt = false;
    // The black runs, in order (the first m_blackCount): the search's starts are found among
    // them.
    std::vector<std::uint32_t> m_blackRuns;
    std::size_t m_blackCount = 0;
    // Run widths capped at 255: every width the decoder compares is below 100.
    std::vector<std::uint8_t> m_width;
    // Calibration from run i takes runs i, i + 1, ... up to the first one of 23 pixels or
    // more, or one followed by the edge: the narrowest and widest bar and space over that
    // stretch (100 and 0 when it holds none). Kept only for the runs right after black runs.
    struct Calibration {
        std::uint8_t minBar, maxBar, minSpace, maxSpace;
    };
    static const Calibration kNoCalibration;
    std::vector<Calibration> m_calibration;
    // Per limit of 4..44 pixels (index limit / 2), computed when first needed on a row.
    std::array<std::vector<std::uint32_t>, 23> m_nextLonger;
    std::unordered_map<std::uint64_t, std::int32_t> m_validGroups;
    DecodeWork m_work;
};

/// A picture's pixels for the search: RGB32 words compared after & colourMask (see
/// RowDecoder::Assign), or, for a grey picture, its 8-bit levels in their place (grey set,
/// rgb empty), each level read as the colour value RGB32 pixels of that grey have under
/// colourMask 0x00FFFFFF compared.
struct PixelRows {
    RgbView rgb;
    std::uint32_t colourMask = 0xFFFFFFFF;
    LumaView grey;

    bool IsGrey() const { return grey.pixels != nullptr; }
    std::int32_t WidthPx() const { return IsGrey() ? grey.widthPx : rgb.widthPx; }
    std::int32_t HeightPx() const { return IsGrey() ? grey.heightPx : rgb.heightPx; }
    /// Row y (precondition: 0 <= y < HeightPx()) into decoder.
    void AssignRow(RowDecoder& decoder, std::int32_t y) const {
        if (IsGrey())
            decoder.Assign(grey.Row(y), grey.widthPx);
        else
            decoder.Assign(rgb.Row(y), rgb.widthPx, colourMask);
    }
};

/// Looks for a symbol without a start point: rows from the middle outwards (middle, one below,
/// one above, two below, ...), on each the starts of RowDecoder::FindInRow with a quiet zone of
/// ten pixels. Returns the data of the first row and start that decode, or kErrorBlank. work,
/// when given, receives what was looked at. Time is linear in the pixels.
std::u16string SearchRows(const PixelRows& picture, DecodeWork* work = nullptr);

}  // namespace tarvelon
