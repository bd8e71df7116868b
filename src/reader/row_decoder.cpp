#include "reader/row_decoder.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <type_traits>

#include "reader/decode_row.h"
#include "symbology/code39.h"

namespace tarvelon {
namespace {

// The decoder's constants, as in decode_row.cpp: the first bar lies within 75 columns of the
// start; calibration stops at a run of 23 pixels; its narrowest widths start at 100.
constexpr std::int64_t kSearchWindow = 75;
constexpr std::int32_t kCalibrationStopWidth = 23;
constexpr std::uint8_t kWidthStart = 100;
// Element reading stops at a run wider than twice the widest space, and calibration keeps
// spaces of 22 pixels at most, so no element wider than this is ever read.
constexpr std::int32_t kWidestElement = 2 * (kCalibrationStopWidth - 1);
constexpr std::uint32_t kOutsideValue = 0xFFFFFFFF;
// Columns of the two runs that stand for everything beyond the row's ends.
constexpr std::int64_t kFarPx = std::int64_t{1} << 40;
constexpr std::size_t kGroupLength = 10;
constexpr int kStarValue = kStartStopValue;

// Character value of every ten-element pattern, element 0 in the top bit; -1 for none.
const std::array<std::int8_t, 1024>& PatternValues() {
    static const std::array<std::int8_t, 1024> table = [] {
        std::array<std::int8_t, 1024> values;
        values.fill(-1);
        for (std::size_t v = 0; v < Code39ReadPatterns.size(); ++v) {
            unsigned index = 0;
            for (char c : Code39ReadPatterns[v]) index = (index << 1) | unsigned(c == '1');
            values[index] = static_cast<std::int8_t>(v);
        }
        return values;
    }();
    return table;
}

}  // namespace

const RowDecoder::Calibration RowDecoder::kNoCalibration{kWidthStart, 0, kWidthStart, 0};

namespace {

// Words of a row's bit sets: those that cover its columns, and one to spare so that the
// column after the last one can be looked up.
std::size_t WordsFor(std::int32_t widthPx) { return std::size_t(widthPx) / 64 + 2; }

// 16 bits of a bit set from column c on (c a multiple of 16).
void PutBits16(std::vector<std::uint64_t>& words, std::int32_t c, unsigned bits) {
    const std::uint16_t chunk = std::uint16_t(bits);
    std::memcpy(reinterpret_cast<std::uint8_t*>(words.data()) + c / 8, &chunk, 2);
}

// Clears a bit set from column c (a multiple of 16) to the end of its words, so that the
// columns left to set one at a time, and those beyond the row, start from 0.
void ClearFrom(std::vector<std::uint64_t>& words, std::int32_t c, std::int32_t widthPx) {
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(words.data());
    std::memset(bytes + c / 8, 0, WordsFor(widthPx) * 8 - std::size_t(c / 8));
}

void SetBit(std::vector<std::uint64_t>& words, std::int32_t c, bool value) {
    words[std::size_t(c) / 64] |= std::uint64_t(value) << (c % 64);
}

// The 64 bits of a bit set from column c on (0 <= c <= the row's width; 0 beyond the row).
inline std::uint64_t BitsFrom(const std::vector<std::uint64_t>& words, std::int64_t c) {
    const std::size_t w = std::size_t(c) / 64;
    const unsigned shift = unsigned(c % 64);
    const std::uint64_t low = words[w] >> shift;
    return shift == 0 ? low : low | (words[w + 1] << (64 - shift));
}

}  // namespace

void RowDecoder::Assign(const std::uint8_t* grey, std::int32_t widthPx) {
    assert(widthPx >= 0);
    // As the row's levels widened to colour values read: two grey pixels are equal exactly
    // when their levels are, only level 0 is black, and no level reads as the edge.
    Reserve(widthPx);
    ClearFrom(m_beginBits, 0, widthPx);
    ClearFrom(m_blackBits, 0, widthPx);
    ClearFrom(m_outsideBits, 0, widthPx);
    // The first sixteen pixels and those after the last whole sixteen one at a time, the
    // rest sixteen at a time, each compared with its left neighbour.
    auto one = [&](std::int32_t c) {
        SetBit(m_beginBits, c, c == 0 || grey[c] != grey[c - 1]);
        SetBit(m_blackBits, c, grey[c] == 0);
    };
    std::int32_t c = 0;
    for (; c < std::min(widthPx, 16); ++c) one(c);
    const __m128i zero = _mm_setzero_si128();
    for (; c + 16 <= widthPx; c += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + c));
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + c - 1));
        PutBits16(m_beginBits, c, ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(here, left))));
        PutBits16(m_blackBits, c, unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(here, zero))));
    }
    for (; c < widthPx; ++c) one(c);
    Finish(widthPx, widthPx == 0);
}

void RowDecoder::Assign(const std::uint32_t* pixels, std::int32_t widthPx,
                        std::uint32_t colourMask) {
    assert(widthPx >= 0);
    Reserve(widthPx);
    ClearFrom(m_beginBits, 0, widthPx);
    ClearFrom(m_blackBits, 0, widthPx);
    ClearFrom(m_outsideBits, 0, widthPx);
    // A pixel that differs from the one before begins a run; pixels of the edge's value at
    // the row's left end belong to the run left of it. The first sixteen pixels and those
    // after the last whole sixteen one at a time, the rest four at a time.
    auto one = [&](std::int32_t c) {
        const std::uint32_t value = pixels[c] & colourMask;
        const bool begins = c == 0 ? value != kOutsideValue : value != (pixels[c - 1] & colourMask);
        SetBit(m_beginBits, c, begins);
        SetBit(m_blackBits, c, value == 0);
        SetBit(m_outsideBits, c, value == kOutsideValue);
    };
    std::int32_t c = 0;
    for (; c < std::min(widthPx, 16); ++c) one(c);
    const __m128i mask = _mm_set1_epi32(int(colourMask));
    const __m128i outside = _mm_set1_epi32(-1);
    const __m128i zero = _mm_setzero_si128();
    const auto lanes = [](__m128i m) { return unsigned(_mm_movemask_ps(_mm_castsi128_ps(m))); };
    // Under a mask that clears a bit of it no pixel has the edge's value.
    const auto blocks = [&](auto withOutside) {
        for (; c + 16 <= widthPx; c += 16) {
            unsigned begins = 0, blacks = 0, outsides = 0;
            for (int k = 0; k < 4; ++k) {
                const std::uint32_t* at = pixels + c + 4 * k;
                const __m128i here =
                    _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), mask);
                const __m128i left = _mm_and_si128(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1)), mask);
                begins |= lanes(_mm_cmpeq_epi32(here, left)) << (4 * k);
                blacks |= lanes(_mm_cmpeq_epi32(here, zero)) << (4 * k);
                if constexpr (decltype(withOutside)::value)
                    outsides |= lanes(_mm_cmpeq_epi32(here, outside)) << (4 * k);
            }
            PutBits16(m_beginBits, c, ~begins);
            PutBits16(m_blackBits, c, blacks);
            if constexpr (decltype(withOutside)::value) PutBits16(m_outsideBits, c, outsides);
        }
    };
    if (colourMask == kOutsideValue)
        blocks(std::true_type{});
    else
        blocks(std::false_type{});
    for (; c < widthPx; ++c) one(c);
    Finish(widthPx,
           widthPx == 0 || (pixels[widthPx - 1] & colourMask) == kOutsideValue);
}

void RowDecoder::Reserve(std::int32_t widthPx) {
    // At most one run a pixel, the two beyond the row's ends, and where the far one ends. The
    // tables only grow, so that a row costs no allocation and no clearing beyond its runs.
    const std::size_t most = std::size_t(widthPx) + 2;
    if (m_kind.size() < most) {
        m_start.resize(most + 1);
        m_kind.resize(most);
        m_width.resize(most);
        m_calibration.resize(most);
        m_blackRuns.resize(most);
        m_localStart.resize(most + 1);
        m_localKind.resize(most + 1);
        m_localWidth.resize(most + 1);
    }
    if (m_beginBits.size() < WordsFor(widthPx)) {
        m_beginBits.resize(WordsFor(widthPx));
        m_blackBits.resize(WordsFor(widthPx));
        m_outsideBits.resize(WordsFor(widthPx));
    }
}

void RowDecoder::Finish(std::int32_t widthPx, bool lastIsOutside) {
    m_widthPx = widthPx;
    m_lastIsOutside = lastIsOutside;
    m_work.pixelsRead += widthPx;
    m_runsBuilt = false;
    m_tablesBuilt = false;
    for (std::vector<std::uint32_t>& next : m_nextLonger) next.clear();
    if (!m_validGroups.empty()) m_validGroups.clear();
}

void RowDecoder::BuildRuns() {
    m_runsBuilt = true;
    Reserve(m_widthPx);
    std::int64_t* start = m_start.data();
    Kind* kind = m_kind.data();
    std::uint32_t* black = m_blackRuns.data();
    std::size_t runs = 0, blacks = 0;
    start[runs] = -kFarPx;
    kind[runs++] = kKindOutside;
    const std::size_t words = m_widthPx == 0 ? 0 : (std::size_t(m_widthPx) - 1) / 64 + 1;
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t blackWord = m_blackBits[w], outsideWord = m_outsideBits[w];
        for (std::uint64_t bits = m_beginBits[w]; bits != 0; bits &= bits - 1) {
            const std::uint64_t bit = bits & (~bits + 1);
            const bool isBlack = (blackWord & bit) != 0;
            start[runs] = std::int64_t(w * 64) + __builtin_ctzll(bits);
            kind[runs] = Kind(unsigned(!isBlack) + unsigned((outsideWord & bit) != 0));
            black[blacks] = std::uint32_t(runs);
            blacks += std::size_t(isBlack);
            ++runs;
        }
    }
    if (!m_lastIsOutside) {
        start[runs] = m_widthPx;
        kind[runs++] = kKindOutside;
    }
    start[runs] = kFarPx;
    m_runs = runs;
    m_blackCount = blacks;
    m_work.runsVisited += std::int64_t(2 * runs);
}

void RowDecoder::BuildTables() {
    m_tablesBuilt = true;
    const std::size_t runs = m_runs;
    const std::int64_t* start = m_start.data();
    const Kind* kind = m_kind.data();
    std::uint8_t* width = m_width.data();
    for (std::size_t i = 0; i < runs; ++i)
        width[i] = static_cast<std::uint8_t>(std::min<std::int64_t>(start[i + 1] - start[i], 255));

    // Right to left: each run either ends calibration (and takes nothing) or adds itself to
    // what the run after it would calibrate on. What that run holds is kept in registers, and
    // written down only after a black run, the only place a decode calibrates from.
    Calibration now = kNoCalibration;
    Calibration* calibration = m_calibration.data();
    if (runs >= 2 && kind[runs - 2] == kKindBlack) calibration[runs - 1] = now;
    for (std::size_t i = runs - 1; i-- > 1;) {
        const std::uint8_t w = width[i];
        if (w >= kCalibrationStopWidth || kind[i + 1] == kKindOutside) {
            now = kNoCalibration;
        } else if (kind[i] == kKindBlack) {
            now.minBar = std::min(now.minBar, w);
            now.maxBar = std::max(now.maxBar, w);
        } else {
            now.minSpace = std::min(now.minSpace, w);
            now.maxSpace = std::max(now.maxSpace, w);
        }
        if (kind[i - 1] == kKindBlack) calibration[i] = now;
    }
}

namespace {

using StartShape = RowDecoder::StartShape;

const StartShape& TheStartShape() {
    static const StartShape shape = [] {
        StartShape s;
        const std::string_view pattern = Code39ReadPatterns[kStarValue];
        for (std::size_t k = 0; k < kGroupLength; ++k) s.wide |= unsigned(pattern[k] == '1') << k;
        s.firstWide = pattern.find('1');
        s.narrowAfter = s.firstWide + 2;
        while (pattern[s.narrowAfter] != '0') s.narrowAfter += 2;
        assert(s.narrowAfter < kGroupLength);
        return s;
    }();
    return shape;
}

// Whether the start character's wide bars are all wider than its narrow bars, and its wide
// spaces than its narrow spaces, for the widths width(k) of elements that are bars where
// isBar(k).
template <typename Width, typename IsBar>
bool WideOverNarrow(const StartShape& shape, const Width& width, const IsBar& isBar) {
    std::int64_t narrowestWideBar = kFarPx, widestNarrowBar = 0;
    std::int64_t narrowestWideSpace = kFarPx, widestNarrowSpace = 0;
    for (std::size_t k = 0; k < kGroupLength; ++k) {
        const std::int64_t w = width(k);
        const bool bar = isBar(k);
        if ((shape.wide >> k) & 1) {
            if (bar)
                narrowestWideBar = std::min(narrowestWideBar, w);
            else
                narrowestWideSpace = std::min(narrowestWideSpace, w);
        } else {
            if (bar)
                widestNarrowBar = std::max(widestNarrowBar, w);
            else
                widestNarrowSpace = std::max(widestNarrowSpace, w);
        }
    }
    return narrowestWideBar > widestNarrowBar && narrowestWideSpace > widestNarrowSpace;
}

}  // namespace

bool RowDecoder::StartPairFits(const std::int64_t* start, const Kind* kind) {
    const StartShape& shape = TheStartShape();
    auto width = [start](std::size_t k) {
        return std::min<std::int64_t>(start[k + 1] - start[k], 255);
    };
    const bool sameKind =
        (kind[shape.firstWide] == kKindBlack) == (kind[shape.narrowAfter] == kKindBlack);
    return !sameKind || width(shape.firstWide) > width(shape.narrowAfter);
}

bool RowDecoder::StartShapeFits(const std::int64_t* start, const Kind* kind) {
    const StartShape& shape = TheStartShape();
    auto width = [start](std::size_t k) {
        return std::min<std::int64_t>(start[k + 1] - start[k], 255);
    };
    if (!StartPairFits(start, kind)) return false;
    return WideOverNarrow(shape, width, [kind](std::size_t k) { return kind[k] == kKindBlack; });
}

inline bool RowDecoder::MayStartSymbol(std::size_t r) const {
    // A decode reads a symbol from r only if the ten elements from r make the start
    // character, and it takes at least two characters, twenty elements, before the edge.
    if (r + 2 * kGroupLength - 1 >= m_runs) return false;
    return StartShapeFits(m_start.data() + r, m_kind.data() + r);
}

std::size_t RowDecoder::NextLonger(std::int32_t limitPx, std::size_t i) {
    std::vector<std::uint32_t>& next = m_nextLonger[std::size_t(limitPx / 2)];
    if (next.empty()) {
        const std::size_t runs = m_runs;
        next.resize(runs);
        next[runs - 1] = std::uint32_t(runs - 1);
        for (std::size_t j = runs - 1; j-- > 0;)
            next[j] = m_width[j] > limitPx ? std::uint32_t(j) : next[j + 1];
        m_work.runsVisited += std::int64_t(runs);
    }
    return next[i];
}

namespace {

// Value of the ten elements whose widths (capped) and kinds begin at width and kind, the
// first one firstWidth wide, a tenth narrow gap appended when withGap; -1 when they are no
// character. Bars read wide when twice their width reaches barSum, other runs spaceSum.
template <typename KindT>
int PatternValue(const std::uint8_t* width, const KindT* kind, KindT black,
                 std::int64_t firstWidth, bool withGap, std::int32_t barSum,
                 std::int32_t spaceSum) {
    const std::size_t elements = withGap ? kGroupLength - 1 : kGroupLength;
    unsigned index = 0;
    for (std::size_t k = 0; k < elements; ++k) {
        const std::int64_t w = k == 0 ? firstWidth : width[k];
        const std::int32_t sum = kind[k] == black ? barSum : spaceSum;
        index = (index << 1) | unsigned(2 * w >= sum);
    }
    if (withGap) index <<= 1;
    return PatternValues()[index];
}

}  // namespace

int RowDecoder::GroupValue(std::int32_t barSum, std::int32_t spaceSum, std::size_t i,
                           std::int64_t firstWidth, bool withGap) {
    m_work.runsVisited += std::int64_t(withGap ? kGroupLength - 1 : kGroupLength);
    return PatternValue(m_width.data() + i, m_kind.data() + i, kKindBlack, firstWidth, withGap,
                        barSum, spaceSum);
}

std::int32_t RowDecoder::ValidGroups(std::int32_t barSum, std::int32_t spaceSum, std::size_t i) {
    // Known counts are kept per pair of thresholds and run, so that starts which share a
    // stretch of groups (the characters of one long symbol) walk it only once.
    const std::uint64_t key = (std::uint64_t(barSum) << 48) | (std::uint64_t(spaceSum) << 40);
    const std::size_t lastInside = m_runs - 2;
    std::vector<std::size_t> walked;
    std::int32_t count = 0;
    for (std::size_t p = i;; p += kGroupLength) {
        if (const auto known = m_validGroups.find(key | p); known != m_validGroups.end()) {
            count = known->second;
            break;
        }
        if (p + kGroupLength - 1 > lastInside) break;
        bool narrowEnough = true;
        for (std::size_t k = 0; k < kGroupLength && narrowEnough; ++k)
            narrowEnough = m_width[p + k] <= kWidestElement;
        if (!narrowEnough || GroupValue(barSum, spaceSum, p, m_width[p], false) < 0) break;
        walked.push_back(p);
    }
    for (std::size_t k = walked.size(); k-- > 0;) m_validGroups.emplace(key | walked[k], ++count);
    return count;
}

std::u16string RowDecoder::Decode(std::int32_t x) {
    if (!m_runsBuilt) BuildRuns();
    // 1. The first black pixel in the 75 columns right of the start column.
    const std::int64_t first = std::int64_t{x} + 1;
    const auto end = m_start.begin() + std::ptrdiff_t(m_runs + 1);
    std::size_t r =
        std::size_t(std::upper_bound(m_start.begin(), end, first) - m_start.begin()) - 1;
    for (; m_start[r] <= std::int64_t{x} + kSearchWindow; ++r) {
        ++m_work.runsVisited;
        if (m_kind[r] == kKindOutside) break;
        if (m_kind[r] != kKindBlack) continue;
        std::u16string text;
        switch (DecodeFrom(r, std::max(m_start[r], first), &text)) {
            case Outcome::Decoded:
                return text;
            case Outcome::Unrecognised:
                return std::u16string(kErrorUnrecognised);
            case Outcome::Check:
                return std::u16string(kErrorCheck);
            case Outcome::Format:
                return std::u16string(kErrorFormat);
            case Outcome::Invalid:
                return std::u16string(kErrorInvalid);
        }
    }
    return std::u16string(kErrorBlank);
}

RowDecoder::Outcome RowDecoder::DecodeFrom(std::size_t r, std::int64_t firstBar,
                                           std::u16string* text) {
    // 2. Calibration: the first bar (perhaps only its right part), then the stretch of runs
    // after it, unless the bar itself ends calibration.
    if (!m_tablesBuilt) BuildTables();
    const std::int64_t w0 = m_start[r + 1] - firstBar;
    std::int32_t minBar = kWidthStart, maxBar = 0, minSpace = kWidthStart, maxSpace = 0;
    if (w0 < kCalibrationStopWidth && m_kind[r + 1] != kKindOutside) {
        const Calibration& after = m_calibration[r + 1];
        minBar = std::min<std::int32_t>(after.minBar, std::int32_t(w0));
        maxBar = std::max<std::int32_t>(after.maxBar, std::int32_t(w0));
        minSpace = after.minSpace;
        maxSpace = after.maxSpace;
    }
    ++m_work.runsVisited;
    if (minSpace >= maxSpace || minBar >= maxBar) return Outcome::Unrecognised;

    // 3. Elements run up to the first run wider than twice the widest space.
    const std::int32_t widest = 2 * maxSpace;
    const std::size_t end = w0 > widest ? r : NextLonger(widest, r + 1);
    const std::size_t walked = end - r;

    // 4. With the narrow gap after the stop character, whole groups of ten.
    if ((walked + 1) % kGroupLength != 0) return Outcome::Check;
    const std::size_t groups = (walked + 1) / kGroupLength;

    // 5. Every group a character; 6. framed by start and stop characters.
    const std::int32_t barSum = minBar + maxBar, spaceSum = minSpace + maxSpace;
    const int firstValue = GroupValue(barSum, spaceSum, r, w0, groups == 1);
    if (firstValue < 0) return Outcome::Format;
    if (groups == 1) return Outcome::Invalid;
    const std::size_t last = r + (groups - 1) * kGroupLength;
    if (groups > 2 && ValidGroups(barSum, spaceSum, r + kGroupLength) < std::int32_t(groups - 2)) {
        return Outcome::Format;
    }
    const int lastValue = GroupValue(barSum, spaceSum, last, m_width[last], true);
    if (lastValue < 0) return Outcome::Format;
    if (firstValue != kStarValue || lastValue != kStarValue) return Outcome::Invalid;
    text->clear();
    text->reserve(groups - 2);
    for (std::size_t p = r + kGroupLength; p < last; p += kGroupLength)
        *text += Code39Chars[std::size_t(GroupValue(barSum, spaceSum, p, m_width[p], false))];
    return Outcome::Decoded;
}

bool RowDecoder::FindInRow(std::int64_t minQuietPx, std::u16string* text,
                           std::int32_t* startColumn) {
    // Rows where no start can read are told on the bit sets (or are rows told so before);
    // the rest are read as runs. Where rows seldom repeat (a photo's grain, noise), looking
    // them up costs more than it saves, and is given up after a while.
    constexpr std::int64_t kTriesBeforeGivingUp = 32;
    const bool remember = m_rowsLookedUp < kTriesBeforeGivingUp || m_rowsKnown > 0;
    if (remember) {
        ++m_rowsLookedUp;
        if (KnownToReadNothing(minQuietPx)) {
            ++m_rowsKnown;
            return false;
        }
    }
    if (!MayFindInRow(minQuietPx)) {
        if (remember) RememberReadsNothing();
        return false;
    }
    if (!m_runsBuilt) BuildRuns();
    // Only black runs start a decode: from one to the next, every run between is non-black.
    // A row of nothing but the edge's value is the one run left of it.
    bool fromEdge = true;
    std::size_t afterBlack = 1;
    for (std::size_t b = 0; b < m_blackCount; ++b) {
        const std::size_t r = m_blackRuns[b];
        const std::int64_t nonBlack = m_start[r] - m_start[afterBlack];
        if ((fromEdge || nonBlack >= minQuietPx) && MayStartSymbol(r)) {
            if (DecodeFrom(r, m_start[r], text) == Outcome::Decoded) {
                // Decode(x) reads from the first black run right of x, here run r.
                if (startColumn) *startColumn = std::int32_t(m_start[r] - 1);
                return true;
            }
        }
        fromEdge = false;
        afterBlack = r + 1;
    }
    m_work.runsVisited += std::int64_t(m_runs - 1);
    return false;
}

void RowDecoder::StartLocalRuns(std::int64_t first) {
    m_localStart[0] = first;
    m_localKind[0] = kKindBlack;
    m_localMade = 1;
    m_localWord = std::size_t(first) / 64;
    m_localBits = m_beginBits[m_localWord] & (~std::uint64_t{1} << (first % 64));
    m_localTail = m_lastIsOutside ? kFarPx : m_widthPx;
}

std::size_t RowDecoder::MakeLocalRuns(std::size_t upTo, std::int64_t& budget) {
    // The columns that begin runs, a word of the bit set at a time; past the last of them,
    // the far run (unless the row's last pixels are part of it already), then nothing.
    std::int64_t* start = m_localStart.data();
    Kind* kind = m_localKind.data();
    std::uint8_t* width = m_localWidth.data();
    const std::size_t lastWord = (std::size_t(m_widthPx) - 1) / 64;
    std::size_t made = m_localMade, word = m_localWord;
    std::uint64_t bits = m_localBits;
    std::int64_t before = start[made - 1];
    std::uint64_t blackWord = m_blackBits[word], outsideWord = m_outsideBits[word];
    while (made <= upTo && before != kFarPx) {
        std::int64_t next;
        Kind nextKind;
        if (bits != 0) {
            const unsigned at = unsigned(__builtin_ctzll(bits));
            bits &= bits - 1;
            next = std::int64_t(word * 64 + at);
            // Black 0, other 1, outside 2: a pixel is never both black and outside.
            nextKind = Kind(1 + unsigned((outsideWord >> at) & 1) - unsigned((blackWord >> at) & 1));
        } else if (word < lastWord) {
            bits = m_beginBits[++word];
            blackWord = m_blackBits[word];
            outsideWord = m_outsideBits[word];
            continue;
        } else {
            next = m_localTail;
            nextKind = kKindOutside;
            m_localTail = kFarPx;
        }
        width[made - 1] = static_cast<std::uint8_t>(std::min<std::int64_t>(next - before, 255));
        start[made] = next;
        kind[made] = nextKind;
        before = next;
        ++made;
    }
    budget -= std::int64_t(made - m_localMade);
    m_localMade = made;
    m_localWord = word;
    m_localBits = bits;
    return made;
}

bool RowDecoder::MayDecodeAt(std::int64_t first, std::int64_t& budget) {
    // Local run k is run r + k of the row, r the black run that begins at column first; its
    // start, kind and width are those of the tables. They are made as the checks below need
    // them, in DecodeFrom's order, so that most starts cost a few runs.
    if (budget < 0) return true;
    const std::int64_t* start = m_localStart.data();
    const Kind* kind = m_localKind.data();
    const std::uint8_t* width = m_localWidth.data();
    StartLocalRuns(first);
    // Whether run k exists; when it does, the start and kind of each run up to it are known,
    // and the width of each before it.
    auto exists = [&](std::size_t k) {
        return MakeLocalRuns(k, budget) > k && start[k] != kFarPx;
    };

    // MayStartSymbol: its pair first, then the start character's shape, then the twenty runs.
    // A missing run among the first twenty is as much a failure as a shape that does not fit.
    if (!exists(TheStartShape().narrowAfter + 1) || !StartPairFits(start, kind)) return false;
    if (!exists(kGroupLength) || !StartShapeFits(start, kind)) return false;
    if (!exists(2 * kGroupLength - 1)) return false;

    // DecodeFrom's calibration from the whole first bar, then the stretch after it. Runs are
    // made a batch at a time; the last run (kFarPx after it) ends both walks.
    constexpr std::size_t kBatch = 32;
    const std::int64_t w0 = start[1] - start[0];
    if (w0 >= kCalibrationStopWidth || kind[1] == kKindOutside) return false;
    std::uint8_t least[2] = {kWidthStart, kWidthStart}, most[2] = {0, 0};
    for (std::size_t i = 1;; ++i) {
        if (i + 1 >= m_localMade) {
            if (budget < 0) return true;
            MakeLocalRuns(i + kBatch, budget);
        }
        const std::uint8_t w = width[i];
        if (w >= kCalibrationStopWidth || kind[i + 1] == kKindOutside) break;
        // Bars at 0, spaces at 1, without a branch on the kind.
        const std::size_t space = std::size_t(kind[i] != kKindBlack);
        least[space] = std::min(least[space], w);
        most[space] = std::max(most[space], w);
    }
    const std::int32_t minBar = std::min<std::int32_t>(least[0], std::int32_t(w0));
    const std::int32_t maxBar = std::max<std::int32_t>(most[0], std::int32_t(w0));
    const std::int32_t minSpace = least[1], maxSpace = most[1];
    if (minSpace >= maxSpace || minBar >= maxBar) return false;

    // The elements, up to the first run wider than twice the widest space (the last run, 255
    // wide, at the latest), in whole groups with the gap after the stop character.
    const std::int32_t widest = 2 * maxSpace;
    if (w0 > widest) return false;
    std::size_t end = 1;
    for (;; ++end) {
        if (end + 1 >= m_localMade) {
            if (budget < 0) return true;
            MakeLocalRuns(end + kBatch, budget);
        }
        if (width[end] > widest) break;
    }
    if ((end + 1) % kGroupLength != 0) return false;
    const std::size_t groups = (end + 1) / kGroupLength;
    if (groups < 2) return false;

    // Framed by start and stop characters, every group between them a character.
    const std::int32_t barSum = minBar + maxBar, spaceSum = minSpace + maxSpace;
    if (PatternValue(width, kind, kKindBlack, w0, false, barSum, spaceSum) != kStarValue)
        return false;
    const std::size_t last = (groups - 1) * kGroupLength;
    if (PatternValue(width + last, kind + last, kKindBlack, std::int64_t{width[last]}, true,
                     barSum, spaceSum) != kStarValue)
        return false;
    for (std::size_t p = kGroupLength; p < last; p += kGroupLength)
        if (PatternValue(width + p, kind + p, kKindBlack, std::int64_t{width[p]}, false, barSum,
                         spaceSum) < 0)
            return false;
    return true;
}

bool RowDecoder::KnownToReadNothing(std::int64_t minQuietPx) {
    // What FindInRow finds depends on nothing but the bit sets, the width, whether the last
    // pixel has the edge's value and the quiet zone: a row equal in all of them to one that
    // read nothing reads nothing, whatever its colours.
    const std::size_t words = WordsFor(m_widthPx);
    std::uint64_t hash = std::uint64_t(m_widthPx) * 2 + std::uint64_t(m_lastIsOutside);
    hash = (hash ^ std::uint64_t(minQuietPx)) * 0x9E3779B97F4A7C15u;
    for (const std::vector<std::uint64_t>* set : {&m_beginBits, &m_blackBits, &m_outsideBits})
        for (std::size_t w = 0; w < words; ++w)
            hash = ((hash ^ (*set)[w]) * 0x9E3779B97F4A7C15u) ^ (hash >> 29);
    m_rowHash = hash;
    m_rowQuietPx = minQuietPx;
    m_work.runsVisited += std::int64_t(words);
    const auto known = m_readsNothing.find(hash);
    if (known == m_readsNothing.end()) return false;
    const RememberedRow& row = known->second;
    if (row.widthPx != m_widthPx || row.lastIsOutside != m_lastIsOutside ||
        row.minQuietPx != minQuietPx)
        return false;
    const std::uint64_t* kept = m_rememberedBits.data() + row.offset;
    return std::equal(kept, kept + words, m_beginBits.begin()) &&
           std::equal(kept + words, kept + 2 * words, m_blackBits.begin()) &&
           std::equal(kept + 2 * words, kept + 3 * words, m_outsideBits.begin());
}

void RowDecoder::ForgetRows() {
    m_readsNothing.clear();
    m_rememberedBits.clear();
    m_rowsLookedUp = m_rowsKnown = 0;
}

void RowDecoder::RememberReadsNothing() {
    // Up to half a megabyte of rows; a hash that two rows share keeps the first of them.
    constexpr std::size_t kMostWords = std::size_t{1} << 16;
    const std::size_t words = WordsFor(m_widthPx);
    if (m_rememberedBits.size() + 3 * words > kMostWords) return;
    const auto [place, added] = m_readsNothing.try_emplace(
        m_rowHash, RememberedRow{m_rememberedBits.size(), m_widthPx, m_lastIsOutside, m_rowQuietPx});
    if (!added) return;
    for (const std::vector<std::uint64_t>* set : {&m_beginBits, &m_blackBits, &m_outsideBits})
        m_rememberedBits.insert(m_rememberedBits.end(), set->begin(), set->begin() + std::ptrdiff_t(words));
}

bool RowDecoder::StartMayFit(std::int64_t first, const StartShape& shape) const {
    // The starts of runs 1 to 10 after the black run at first, when they lie within 64
    // columns of it (otherwise, near the row's end or among wide runs, MayDecodeAt tells):
    // StartShapeFits on them, its pair after the first four.
    std::uint64_t begins = BitsFrom(m_beginBits, first + 1);
    if (std::popcount(begins) < int(kGroupLength)) return true;
    const std::uint64_t blacks = BitsFrom(m_blackBits, first + 1);
    // Run k begins at first + 1 + at[k] (at[0] = -1 for run 0 itself).
    std::array<int, kGroupLength + 1> at;
    at[0] = -1;
    auto take = [&](std::size_t k) {
        at[k] = __builtin_ctzll(begins);
        begins &= begins - 1;
    };
    auto isBlack = [&](std::size_t k) { return k == 0 || ((blacks >> at[k]) & 1) != 0; };
    auto width = [&](std::size_t k) { return at[k + 1] - at[k]; };
    for (std::size_t k = 1; k <= shape.narrowAfter + 1; ++k) take(k);
    if (isBlack(shape.firstWide) == isBlack(shape.narrowAfter) &&
        width(shape.firstWide) <= width(shape.narrowAfter))
        return false;
    for (std::size_t k = shape.narrowAfter + 2; k <= kGroupLength; ++k) take(k);
    return WideOverNarrow(shape, width, isBlack);
}

bool RowDecoder::MayFindInRow(std::int64_t minQuietPx) {
    // The budget: twice the row's runs, and a few starts' worth, so that the starts of a row
    // never cost much more than reading it as runs would.
    const std::size_t words = WordsFor(m_widthPx);
    std::int64_t runs = 2;
    for (std::size_t w = 0; w < words; ++w) runs += std::popcount(m_beginBits[w]);
    const std::int64_t allowed = 2 * runs + 64;
    std::int64_t budget = allowed;
    // The starts FindInRow takes: each black run (a stretch of black pixels) after at least
    // minQuietPx non-black pixels, and the first. Where black runs begin and end is found a
    // word at a time; afterBlack is the column after the last black run before the one seen.
    const StartShape& shape = TheStartShape();
    bool fromEdge = true, may = false;
    std::int64_t afterBlack = 0, blackRuns = 0;
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < words && !may; ++w) {
        const std::uint64_t black = m_blackBits[w];
        const std::uint64_t shifted = (black << 1) | carry;
        carry = black >> 63;
        const std::uint64_t ends = ~black & shifted;
        for (std::uint64_t begins = black & ~shifted; begins != 0 && !may; begins &= begins - 1) {
            const unsigned at = unsigned(__builtin_ctzll(begins));
            const std::uint64_t endsBefore = ends & ((std::uint64_t{1} << at) - 1);
            if (endsBefore != 0) afterBlack = std::int64_t(w * 64 + 63 - unsigned(__builtin_clzll(endsBefore)));
            const std::int64_t first = std::int64_t(w * 64 + at);
            ++blackRuns;
            may = (fromEdge || first - afterBlack >= minQuietPx) &&
                  StartMayFit(first, shape) &&
                  MayDecodeAt(first, budget);
            fromEdge = false;
        }
        if (ends != 0) afterBlack = std::int64_t(w * 64 + 63 - unsigned(__builtin_clzll(ends)));
    }
    m_work.runsVisited += blackRuns + (allowed - budget);
    return may;
}

std::u16string SearchRows(const PixelRows& picture, DecodeWork* work) {
    // A quiet zone narrower than this is taken for a space inside some symbol, not for the
    // margin before one.
    constexpr std::int64_t kMinQuietPx = 10;
    RowDecoder decoder;
    std::u16string text;
    bool found = false;
    const std::int32_t heightPx = picture.HeightPx();
    const std::int32_t middle = heightPx / 2;
    for (std::int64_t i = 0; i < 2 * std::int64_t{heightPx} && !found; ++i) {
        // 0, +1, -1, +2, -2, ... from the middle row.
        const std::int64_t offset = i % 2 == 0 ? -(i / 2) : i / 2 + 1;
        const std::int64_t row = middle + offset;
        if (row < 0 || row >= heightPx) continue;
        picture.AssignRow(decoder, std::int32_t(row));
        found = decoder.FindInRow(kMinQuietPx, &text);
    }
    if (work) *work = decoder.Work();
    return found ? text : std::u16string(kErrorBlank);
}

}  // namespace tarvelon
