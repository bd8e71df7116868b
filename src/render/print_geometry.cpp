#include "render/print_geometry.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "symbology/code39.h"

namespace tarvelon {
namespace {

// White above and below the bars, in modules: enough for a reader's row search to start
// clear of the picture's edge.
constexpr double kVerticalMarginModules = 2.0;
// The human-readable line: its em height is this many modules, but never smaller than
// kMinTextMm (still legible when printed), and it sits this share of an em under the bars.
constexpr double kTextModules = 8.0;
constexpr double kMinTextMm = 2.0;
constexpr double kTextGapEm = 0.25;
// A sans-serif font's ascent is about this share of its em; the line ends an em below its top.
constexpr double kTextAscentEm = 0.8;

// The four element widths of a symbol, in device units.
struct ElementWidths {
    double narrowBar, wideBar, narrowSpace, wideSpace;
};

// How far apart narrow and wide stay for a reader that tells them apart with one threshold
// across all nine elements of a character: the gap between the narrowest wide element and
// the widest narrow one, as a share of their sum (0 or less: some wide element is no wider
// than some narrow one, and no single threshold reads the character).
double Separation(const ElementWidths& w) {
    const double minWide = std::min(w.wideBar, w.wideSpace);
    const double maxNarrow = std::max(w.narrowBar, w.narrowSpace);
    return (minWide - maxNarrow) / (minWide + maxNarrow);
}

// How far whole widths stray from the exact ones, over the four kinds.
double RoundingError(const ElementWidths& w, const ElementWidths& exact) {
    return std::abs(w.narrowBar - exact.narrowBar) + std::abs(w.wideBar - exact.wideBar) +
           std::abs(w.narrowSpace - exact.narrowSpace) + std::abs(w.wideSpace - exact.wideSpace);
}

// Whole-pixel widths for the exact ones. Each of the four kinds is rounded down or up
// (never to less than a pixel), so each stays within a pixel of its exact width. Of those
// sixteen choices, by rank:
//  - every wide element wider than every narrow one, in the file and once the printer's ink
//    spread has given the bars back the exact reduction (a must);
//  - the wide-to-narrow ratio inside the standard's range;
//  - no wide space more than three narrow bars, in the file and printed: $ / + % have only
//    narrow bars, and readers (ZXing) refuse a character whose widest space is over three
//    times its widest bar;
//  - printed, the narrow bar and the narrow space less than a third of a module apart (a
//    reader that finds the start character by its six narrow elements wants them alike);
//  - narrow and wide furthest apart (the smaller of the file's and the print's separation);
//  - the widths closest to the exact ones, summed over the four kinds (not the characters'
//    length, in which one kind's error can hide another's: a narrow space a pixel short
//    beside a narrow bar a pixel long leaves the printed bars far wider than the spaces);
//  - printed, the narrow bar and the narrow space closest to each other (a reader that finds
//    the start character by its six narrow elements wants them alike).
// Where even a wide element is under a pixel, no choice keeps wide and narrow apart; such a
// symbol is drawn one pixel narrow and the standard's smallest ratio, in whole pixels, wide,
// without reduction.
ElementWidths SnapWidths(const ElementWidths& exact, double reduction, double minRatio) {
    const auto choices = [](double width) {
        return std::array<double, 2>{std::max(1.0, std::floor(width + 1e-9)),
                                     std::max(1.0, std::ceil(width - 1e-9))};
    };
    const auto nb = choices(exact.narrowBar), wb = choices(exact.wideBar);
    const auto ns = choices(exact.narrowSpace), ws = choices(exact.wideSpace);
    // The ranks above, compared in order; a larger tuple is better.
    using Rank = std::tuple<bool, bool, bool, double, double, double>;
    const double module = (exact.narrowBar + exact.narrowSpace) / 2;
    bool found = false;
    Rank bestRank{};
    ElementWidths best{};
    for (int k = 0; k < 16; ++k) {
        const ElementWidths w{nb[k & 1], wb[(k >> 1) & 1], ns[(k >> 2) & 1], ws[(k >> 3) & 1]};
        const ElementWidths printed{w.narrowBar + reduction, w.wideBar + reduction,
                                    w.narrowSpace - reduction, w.wideSpace - reduction};
        const double separation = std::min(Separation(w), Separation(printed));
        if (separation <= 0) continue;
        const double ratio = (w.wideBar + w.wideSpace) / (w.narrowBar + w.narrowSpace);
        const bool inRange = ratio >= minRatio - 1e-9 && ratio <= kMaxRatio + 1e-9;
        const bool spacesFit = w.wideSpace <= kMaxRatio * w.narrowBar + 1e-9 &&
                               printed.wideSpace <= kMaxRatio * printed.narrowBar + 1e-9;
        // Rounded, so that choices apart only by floating-point noise rank by what follows.
        const bool narrowAlike =
            std::abs(printed.narrowBar - printed.narrowSpace) < module / 3 - 1e-9;
        const Rank rank{inRange,
                        spacesFit,
                        narrowAlike,
                        std::round(separation * 1e9) / 1e9,
                        -std::round(RoundingError(w, exact) * 1e9) / 1e9,
                        -std::abs(printed.narrowBar - printed.narrowSpace)};
        if (!found || rank > bestRank) {
            found = true;
            bestRank = rank;
            best = w;
        }
    }
    if (found) return best;
    const double wide = std::ceil(minRatio - 1e-9);
    return {1, wide, 1, wide};
}

}  // namespace

double MinRatioFor(double moduleMm) {
    return moduleMm < kSmallModuleMm ? kMinRatioSmallModule : kMinRatio;
}

PrintDevice RasterDevice(int dpi) { return {dpi / kMmPerInch, true}; }

PrintLayout LayoutPrintSymbol(std::u16string_view data, const PrintSettings& settings,
                              const PrintDevice& device, UpperCaseUnit toUpper) {
    PrintLayout layout;
    if (data.empty()) {
        layout.error = u"no data to draw";
        return layout;
    }
    std::u16string working(data);
    for (char16_t& c : working) c = toUpper(c);
    long long valueSum = 0;
    for (std::size_t i = 0; i < working.size(); ++i) {
        const int value = CharValue(working[i], /*allowStar=*/false);
        if (value == kInvalidChar) {
            const bool pair = working[i] >= 0xD800 && working[i] <= 0xDBFF &&
                              i + 1 < working.size() && working[i + 1] >= 0xDC00 &&
                              working[i + 1] <= 0xDFFF;
            layout.error = working.substr(i, pair ? 2 : 1);
            layout.error += kInvalidCharSuffix;
            return layout;
        }
        valueSum += value;
    }
    if (settings.checkChar) working += Code39Chars[CheckValue(valueSum)];

    const double perMm = device.unitsPerMm;
    const auto snap = [&](double units) {
        return device.wholeUnits ? std::max(1.0, std::round(units)) : units;
    };
    const double narrow = settings.moduleMm * perMm;
    const double wide = narrow * settings.ratio;
    const double reduction = settings.barReductionMm * perMm;
    assert(reduction < narrow);
    const ElementWidths exact{narrow - reduction, wide - reduction, narrow + reduction,
                              wide + reduction};
    const ElementWidths widths =
        device.wholeUnits ? SnapWidths(exact, reduction, MinRatioFor(settings.moduleMm)) : exact;
    layout.narrowBar = widths.narrowBar;
    layout.wideBar = widths.wideBar;
    layout.narrowSpace = widths.narrowSpace;
    layout.wideSpace = widths.wideSpace;
    // The gap between characters is a narrow space.
    const double gap = layout.narrowSpace;

    // Whole pixels of quiet zone, rounded up so that it is never narrower than asked.
    const double quietZone = device.wholeUnits
                                 ? std::ceil(settings.quietZoneModules * narrow - 1e-9)
                                 : settings.quietZoneModules * narrow;
    const double margin = snap(kVerticalMarginModules * narrow);
    layout.barsTop = margin;

    // Start character, data (with its check character) and stop character.
    std::u16string symbol;
    symbol.reserve(working.size() + 2);
    symbol += u'*';
    symbol += working;
    symbol += u'*';
    layout.bars.reserve(symbol.size() * 5);
    double x = quietZone;
    for (std::size_t i = 0; i < symbol.size(); ++i) {
        const std::string_view pattern = Code39Patterns[CharValue(symbol[i], /*allowStar=*/true)];
        for (int k = 0; k < 9; ++k) {
            const bool isWide = pattern[k] == '1';
            if (k % 2 == 0) {
                const double width = isWide ? layout.wideBar : layout.narrowBar;
                layout.bars.push_back({x, width});
                x += width;
            } else {
                x += isWide ? layout.wideSpace : layout.narrowSpace;
            }
        }
        if (i + 1 < symbol.size()) x += gap;
    }
    const double symbolLength = x - quietZone;
    layout.labelWidth = x + quietZone;

    const double heightMm =
        settings.heightMm > 0
            ? settings.heightMm
            : std::max(kDefaultHeightShare * symbolLength / perMm, kMinDefaultHeightMm);
    layout.barsHeight = snap(heightMm * perMm);
    double bottom = layout.barsTop + layout.barsHeight;
    if (settings.humanReadable) {
        layout.text = working;
        layout.textSize = std::max(kMinTextMm * perMm, kTextModules * narrow);
        if (device.wholeUnits) layout.textSize = std::round(layout.textSize);
        layout.textCentreX = quietZone + symbolLength / 2;
        const double textTop = bottom + kTextGapEm * layout.textSize;
        layout.textBaseline = textTop + kTextAscentEm * layout.textSize;
        bottom = snap(textTop + layout.textSize);
    }
    layout.labelHeight = bottom + margin;
    return layout;
}

}  // namespace tarvelon
