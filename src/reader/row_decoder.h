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
/// bit sets (where a run of equal colour value begins, which pixels are black); the runs and
/// per-row tables are made from them when a decode needs them, after which a start costs about
/// as much as the symbol it finds, never the rest of the row. FindInRow first follows each of
/// its starts on the bit sets alone, and makes the tables only for a row where some start may
/// read, so that a row that reads nothing costs little more than one look at its pixels. Every
/// start of a row together costs time linear in the row's width.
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

    /// Lets go of the rows FindInRow keeps as reading nothing (a decoder that goes on to
    /// another picture, whose rows seldom repeat those of the last), keeping its memory.
    void ForgetRows();

    /// Work since construction, over every row assigned.
    const DecodeWork& Work() const { return m_work; }

    /// Where the start character's shape is told, from its pattern: each wide element of a
    /// kind wider than each narrow one (whatever the thresholds turn out to be, an element
    /// reads wide when twice its width reaches its kind's threshold).
    struct StartShape {
        unsigned wide = 0;  ///< element k wide: bit k
        /// The first wide element and the next narrow one of the same kind where bars and
        /// spaces take turns: starts that are no symbol nearly always fail on this pair.
        std::size_t firstWide = 0, narrowAfter = 0;
    };

  private:
    enum Kind : std::uint8_t { kKindBlack, kKindOther, kKindOutside };

    // The outcomes of a decode: the data, or which of the reader's errors.
    enum class Outcome { Decoded, Unrecognised, Check, Format, Invalid };

    // Room for a row of widthPx pixels in the bit sets and the run tables.
    void Reserve(std::int32_t widthPx);
    // Ends a row's bit sets: the row is widthPx wide, and its last pixel has the edge's value
    // (or it has none), so that no run is added for what lies right of it.
    void Finish(std::int32_t widthPx, bool lastIsOutside);
    // The runs of the row, from its bit sets, when a decode first needs them.
    void BuildRuns();
    // The run widths and the calibration table, built for a row when a decode first needs
    // them.
    void BuildTables();
    // False when no decode from black run r, starting at the run's first column, can read a
    // symbol; looks at the run's next few widths only.
    bool MayStartSymbol(std::size_t r) const;
    // The same test of the start character's shape on the ten runs that begin at start[0]
    // (start[0..10] and kind[0..9] given), whether or not twenty runs follow; StartPairFits
    // its first part, on the pair of elements that tells most starts (up to start[4]).
    static bool StartShapeFits(const std::int64_t* start, const Kind* kind);
    static bool StartPairFits(const std::int64_t* start, const Kind* kind);
    // False only when no start of FindInRow(minQuietPx) decodes, found on the bit sets: each
    // start is followed as DecodeFrom would follow it, on runs made for it alone, up to a
    // budget of runs for the row (beyond it, true).
    bool MayFindInRow(std::int64_t minQuietPx);
    // Starts the runs MayDecodeAt makes, from the black run that begins at column first.
    void StartLocalRuns(std::int64_t first);
    // Makes the local runs up to start upTo (or up to the last run, whose next start is
    // kFarPx), counting them off budget; returns how many starts are known.
    std::size_t MakeLocalRuns(std::size_t upTo, std::int64_t& budget);
    // Whether FindInRow(minQuietPx) of a row with these same bit sets (and width, and last
    // pixel's kind) found nothing before; keeps the row's hash for RememberReadsNothing.
    bool KnownToReadNothing(std::int64_t minQuietPx);
    // Keeps the row that KnownToReadNothing looked up as one that reads nothing.
    void RememberReadsNothing();
    // False only when StartShapeFits fails on the black run that begins at column first: a
    // quick look at its next ten runs on the bit sets.
    bool StartMayFit(std::int64_t first, const StartShape& shape) const;
    // False only when DecodeFrom of the black run that begins at column first, from that
    // column, returns anything but Decoded; budget counts down the runs it makes (true when
    // it runs out).
    bool MayDecodeAt(std::int64_t first, std::int64_t& budget);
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

    // The row, a bit a column, 64 columns a word (and a word to spare): the columns that
    // begin a run, the black pixels, and the pixels of the edge's value (colour rows only).
    // Column 0 begins a run unless it has the edge's value.
    std::int32_t m_widthPx = 0;
    bool m_lastIsOutside = true;
    std::vector<std::uint64_t> m_beginBits, m_blackBits, m_outsideBits;
    bool m_runsBuilt = false;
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
    // The runs MayDecodeAt makes from one start on: where each begins, its kind and width.
    std::vector<std::int64_t> m_localStart;
    std::vector<Kind> m_localKind;
    std::vector<std::uint8_t> m_localWidth;
    // Rows that read nothing, by their hash: where their three bit sets lie in
    // m_rememberedBits, one after the other, and what else the search depends on.
    struct RememberedRow {
        std::size_t offset;
        std::int32_t widthPx;
        bool lastIsOutside;
        std::int64_t minQuietPx;
    };
    std::unordered_map<std::uint64_t, RememberedRow> m_readsNothing;
    std::vector<std::uint64_t> m_rememberedBits;
    std::int64_t m_rowsLookedUp = 0, m_rowsKnown = 0;
    std::uint64_t m_rowHash = 0;
    std::int64_t m_rowQuietPx = 0;
    // How many local starts are known, and where the next one is looked for: the word of the
    // begin bits and its bits still to take, then the far run's start (kFarPx once taken).
    std::size_t m_localMade = 0, m_localWord = 0;
    std::uint64_t m_localBits = 0;
    std::int64_t m_localTail = 0;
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
