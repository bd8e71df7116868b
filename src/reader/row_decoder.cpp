#include "reader/row_decoder.h"

#include <algorithm>
#include <cassert>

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

void RowDecoder::Assign(const std::uint32_t* pixels, std::int32_t widthPx,
                        std::uint32_t colourMask) {
    assert(widthPx >= 0);
    // At most one run a pixel, the two beyond the row's ends, and where the far one ends. The
    // tables only grow, so that a row costs no allocation and no clearing beyond its runs.
    const std::size_t most = std::size_t(widthPx) + 2;
    if (m_kind.size() < most) {
        m_start.resize(most + 1);
        m_kind.resize(most);
        m_width.resize(most);
        m_minBar.resize(most);
        m_maxBar.resize(most);
        m_minSpace.resize(most);
        m_maxSpace.resize(most);
    }
    std::int64_t* start = m_start.data();
    Kind* kind = m_kind.data();
    m_blackRuns.clear();
    std::size_t runs = 0;
    start[runs] = -kFarPx;
    kind[runs++] = kKindOutside;
    std::uint32_t current = kOutsideValue;
    for (std::int32_t c = 0; c < widthPx; ++c) {
        const std::uint32_t value = pixels[c] & colourMask;
        if (value == current) continue;
        current = value;
        start[runs] = c;
        if (value == 0) m_blackRuns.push_back(std::uint32_t(runs));
        kind[runs++] = value == 0 ? kKindBlack : value == kOutsideValue ? kKindOutside : kKindOther;
    }
    if (current != kOutsideValue) {
        start[runs] = widthPx;
        kind[runs++] = kKindOutside;
    }
    start[runs] = kFarPx;
    m_runs = runs;
    m_work.pixelsRead += widthPx;

    std::uint8_t* width = m_width.data();
    for (std::size_t i = 0; i < runs; ++i)
        width[i] = static_cast<std::uint8_t>(std::min<std::int64_t>(start[i + 1] - start[i], 255));

    // Right to left: each run either ends calibration (and takes nothing) or adds itself to
    // what the run after it would calibrate on. What that run holds is kept in registers, not
    // read back from the tables.
    std::uint8_t* minBar = m_minBar.data();
    std::uint8_t* maxBar = m_maxBar.data();
    std::uint8_t* minSpace = m_minSpace.data();
    std::uint8_t* maxSpace = m_maxSpace.data();
    std::uint8_t nowMinBar = kWidthStart, nowMaxBar = 0, nowMinSpace = kWidthStart, nowMaxSpace = 0;
    auto keep = [&](std::size_t i) {
        minBar[i] = nowMinBar;
        maxBar[i] = nowMaxBar;
        minSpace[i] = nowMinSpace;
        maxSpace[i] = nowMaxSpace;
    };
    keep(runs - 1);
    for (std::size_t i = runs - 1; i-- > 1;) {
        if (width[i] >= kCalibrationStopWidth || kind[i + 1] == kKindOutside) {
            nowMinBar = kWidthStart;
            nowMaxBar = 0;
            nowMinSpace = kWidthStart;
            nowMaxSpace = 0;
        } else if (kind[i] == kKindBlack) {
            nowMinBar = std::min(nowMinBar, width[i]);
            nowMaxBar = std::max(nowMaxBar, width[i]);
        } else {
            nowMinSpace = std::min(nowMinSpace, width[i]);
            nowMaxSpace = std::max(nowMaxSpace, width[i]);
        }
        keep(i);
    }
    nowMinBar = kWidthStart;
    nowMaxBar = 0;
    nowMinSpace = kWidthStart;
    nowMaxSpace = 0;
    keep(0);
    for (std::vector<std::uint32_t>& next : m_nextLonger) next.clear();
    if (!m_validGroups.empty()) m_validGroups.clear();
    m_work.runsVisited += std::int64_t(2 * runs);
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
    const std::int64_t w0 = m_start[r + 1] - firstBar;
    std::int32_t minBar = kWidthStart, maxBar = 0, minSpace = kWidthStart, maxSpace = 0;
    if (w0 < kCalibrationStopWidth && m_kind[r + 1] != kKindOutside) {
        minBar = std::min<std::int32_t>(m_minBar[r + 1], std::int32_t(w0));
        maxBar = std::max<std::int32_t>(m_maxBar[r + 1], std::int32_t(w0));
        minSpace = m_minSpace[r + 1];
        maxSpace = m_maxSpace[r + 1];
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

bool RowDecoder::FindInRow(std::int64_t minQuietPx, std::u16string* text) {
    // Only black runs start a decode: from one to the next, every run between is non-black.
    // A row of nothing but the edge's value is the one run left of it.
    bool fromEdge = true;
    std::size_t afterBlack = 1;
    for (const std::uint32_t r : m_blackRuns) {
        const std::int64_t nonBlack = m_start[r] - m_start[afterBlack];
        if (fromEdge || nonBlack >= minQuietPx) {
            if (DecodeFrom(r, m_start[r], text) == Outcome::Decoded) return true;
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
    const std::int32_t middle = picture.heightPx / 2;
    for (std::int64_t i = 0; i < 2 * std::int64_t{picture.heightPx} && !found; ++i) {
        // 0, +1, -1, +2, -2, ... from the middle row.
        const std::int64_t offset = i % 2 == 0 ? -(i / 2) : i / 2 + 1;
        const std::int64_t row = middle + offset;
        if (row < 0 || row >= picture.heightPx) continue;
        decoder.Assign(picture.pixels + row * picture.stridePx, picture.widthPx,
                       picture.colourMask);
        found = decoder.FindInRow(kMinQuietPx, &text);
    }
    if (work) *work = decoder.Work();
    return found ? text : std::u16string(kErrorBlank);
}

}  // namespace tarvelon
