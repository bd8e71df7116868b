#include "reader/row_decoder.h"

#include <emmintrin.h>

#include <algorithm>
#include <cassert>
#include <cstring>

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

void RowDecoder::Assign(const std::uint8_t* grey, std::int32_t widthPx) {
    assert(widthPx >= 0);
    // As the row's levels widened to colour values read: two grey pixels are equal exactly
    // when their levels are, only level 0 is black, and no level reads as the edge.
    Reserve(widthPx);
    std::int64_t* start = m_start.data();
    Kind* kind = m_kind.data();
    std::uint32_t* black = m_blackRuns.data();
    std::size_t runs = 0, blacks = 0;
    start[runs] = -kFarPx;
    kind[runs++] = kKindOutside;
    auto place = [&](std::int32_t column) {
        const bool isBlack = grey[column] == 0;
        start[runs] = column;
        kind[runs] = isBlack ? kKindBlack : kKindOther;
        black[blacks] = std::uint32_t(runs);
        blacks += std::size_t(isBlack);
        ++runs;
    };
    std::int32_t c = 0;
    if (widthPx > 0) {
        place(0);
        c = 1;
    }
    // Sixteen pixels at a time: passed over when all match their left neighbours, sixteen
    // runs written at once when all differ (noise, a photo's grain), otherwise each pixel
    // that begins a run placed.
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    for (; c + 16 <= widthPx; c += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + c));
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + c - 1));
        const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(here, left)));
        if (same == 0xFFFF) continue;
        if (same == 0) {
            // Kind 0 (black) for level 0, 1 (other) for every other level.
            const __m128i isBlack = _mm_cmpeq_epi8(here, zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(kind + runs), _mm_add_epi8(one, isBlack));
            const __m128i column = _mm_set1_epi64x(c);
            for (int k = 0; k < 8; ++k)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(start + runs + 2 * k),
                                 _mm_add_epi64(column, _mm_set_epi64x(2 * k + 1, 2 * k)));
            for (unsigned lanes = unsigned(_mm_movemask_epi8(isBlack)); lanes != 0;
                 lanes &= lanes - 1)
                black[blacks++] = std::uint32_t(runs + unsigned(__builtin_ctz(lanes)));
            runs += 16;
            continue;
        }
        for (unsigned begins = ~same & 0xFFFF; begins != 0; begins &= begins - 1)
            place(c + std::int32_t(__builtin_ctz(begins)));
    }
    for (; c < widthPx; ++c)
        if (grey[c] != grey[c - 1]) place(c);
    if (widthPx > 0) {
        start[runs] = widthPx;
        kind[runs++] = kKindOutside;
    }
    Finish(widthPx, runs, blacks);
}

void RowDecoder::Assign(const std::uint32_t* pixels, std::int32_t widthPx,
                        std::uint32_t colourMask) {
    assert(widthPx >= 0);
    Reserve(widthPx);
    std::int64_t* start = m_start.data();
    Kind* kind = m_kind.data();
    std::uint32_t* black = m_blackRuns.data();
    std::size_t runs = 0, blacks = 0;
    start[runs] = -kFarPx;
    kind[runs++] = kKindOutside;
    auto kindOf = [](std::uint32_t value) {
        return Kind(unsigned(value != 0) + unsigned(value == kOutsideValue));
    };
    // Writes a pixel's column and kind in the next run's place; only a pixel that begins a
    // run moves the count on, so that no branch decides it.
    auto place = [&](std::int32_t column, Kind pixelKind, bool begins) {
        start[runs] = column;
        kind[runs] = pixelKind;
        black[blacks] = std::uint32_t(runs);
        blacks += std::size_t(begins & (pixelKind == kKindBlack));
        runs += std::size_t(begins);
    };
    std::int32_t c = 0;
    if (widthPx > 0) {
        const std::uint32_t value = pixels[0] & colourMask;
        place(0, kindOf(value), value != kOutsideValue);
        c = 1;
    }
    // A pixel that differs from the one before begins a run. Four pixels at a time: when all
    // match their left neighbours they are passed over, when all differ (as in noise, or the
    // grain of a photo) they are four runs written at once, and otherwise each is placed.
    const __m128i mask = _mm_set1_epi32(int(colourMask));
    const __m128i outside = _mm_set1_epi32(-1);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i firstColumns = _mm_set_epi64x(1, 0), nextColumns = _mm_set_epi64x(3, 2);
    for (; c + 4 <= widthPx; c += 4) {
        const __m128i here =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + c)), mask);
        const __m128i left =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + c - 1)), mask);
        const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(here, left)));
        if (same == 0xF) continue;
        // The kinds of the four pixels, one byte each: 1 + (black ? -1 : 0) - (outside ? -1 : 0).
        const __m128i kinds32 =
            _mm_sub_epi32(_mm_add_epi32(one, _mm_cmpeq_epi32(here, _mm_setzero_si128())),
                          _mm_cmpeq_epi32(here, outside));
        const __m128i kinds16 = _mm_packs_epi32(kinds32, kinds32);
        const std::uint32_t kinds =
            std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(kinds16, kinds16)));
        const int blackLanes =
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(here, _mm_setzero_si128())));
        if (same == 0) {
            const __m128i column = _mm_set1_epi64x(c);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(start + runs),
                             _mm_add_epi64(column, firstColumns));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(start + runs + 2),
                             _mm_add_epi64(column, nextColumns));
            std::memcpy(kind + runs, &kinds, 4);
            for (int lane = 0; blackLanes != 0 && lane < 4; ++lane)
                if ((blackLanes >> lane) & 1) black[blacks++] = std::uint32_t(runs + lane);
            runs += 4;
            continue;
        }
        place(c, Kind(kinds & 0xFF), (same & 1) == 0);
        place(c + 1, Kind((kinds >> 8) & 0xFF), (same & 2) == 0);
        place(c + 2, Kind((kinds >> 16) & 0xFF), (same & 4) == 0);
        place(c + 3, Kind(kinds >> 24), (same & 8) == 0);
    }
    for (; c < widthPx; ++c) {
        const std::uint32_t value = pixels[c] & colourMask;
        place(c, kindOf(value), value != (pixels[c - 1] & colourMask));
    }
    const std::uint32_t last = widthPx > 0 ? pixels[widthPx - 1] & colourMask : kOutsideValue;
    if (last != kOutsideValue) {
        start[runs] = widthPx;
        kind[runs++] = kKindOutside;
    }
    Finish(widthPx, runs, blacks);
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
    }
}

void RowDecoder::Finish(std::int32_t widthPx, std::size_t runs, std::size_t blacks) {
    m_start[runs] = kFarPx;
    m_runs = runs;
    m_blackCount = blacks;
    m_work.pixelsRead += widthPx;
    m_tablesBuilt = false;
    for (std::vector<std::uint32_t>& next : m_nextLonger) next.clear();
    if (!m_validGroups.empty()) m_validGroups.clear();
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

inline bool RowDecoder::MayStartSymbol(std::size_t r) const {
    // A decode reads a symbol from r only if the ten elements from r make the start
    // character, and it takes at least two characters, twenty elements, before the edge.
    if (r + 2 * kGroupLength - 1 >= m_runs) return false;
    // Whatever the thresholds turn out to be, an element reads wide when twice its width
    // reaches its kind's threshold, so each wide bar of the start character is wider than
    // each of its narrow bars, and likewise for spaces.
    struct StartShape {
        unsigned wide = 0;
        // The first wide element and the next narrow one of the same kind where bars and
        // spaces take turns: starts that are no symbol nearly always fail on this pair.
        std::size_t firstWide = 0, narrowAfter = 0;
    };
    static const StartShape shape = [] {
        StartShape s;
        const std::string_view pattern = Code39ReadPatterns[kStarValue];
        for (std::size_t k = 0; k < kGroupLength; ++k) s.wide |= unsigned(pattern[k] == '1') << k;
        s.firstWide = pattern.find('1');
        s.narrowAfter = s.firstWide + 2;
        while (pattern[s.narrowAfter] != '0') s.narrowAfter += 2;
        return s;
    }();
    const std::int64_t* start = m_start.data() + r;
    const Kind* kind = m_kind.data() + r;
    auto width = [start](std::size_t k) {
        return std::min<std::int64_t>(start[k + 1] - start[k], 255);
    };
    const bool sameKind =
        (kind[shape.firstWide] == kKindBlack) == (kind[shape.narrowAfter] == kKindBlack);
    if (sameKind && width(shape.firstWide) <= width(shape.narrowAfter)) return false;

    std::int64_t narrowestWideBar = kFarPx, widestNarrowBar = 0;
    std::int64_t narrowestWideSpace = kFarPx, widestNarrowSpace = 0;
    for (std::size_t k = 0; k < kGroupLength; ++k) {
        const std::int64_t w = width(k);
        const bool bar = kind[k] == kKindBlack;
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

int RowDecoder::GroupValue(std::int32_t barSum, std::int32_t spaceSum, std::size_t i,
                           std::int64_t firstWidth, bool withGap) {
    const std::size_t elements = withGap ? kGroupLength - 1 : kGroupLength;
    unsigned index = 0;
    for (std::size_t k = 0; k < elements; ++k) {
        const std::int64_t w = k == 0 ? firstWidth : m_width[i + k];
        const std::int32_t sum = m_kind[i + k] == kKindBlack ? barSum : spaceSum;
        index = (index << 1) | unsigned(2 * w >= sum);
    }
    if (withGap) index <<= 1;
    m_work.runsVisited += std::int64_t(elements);
    return PatternValues()[index];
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
