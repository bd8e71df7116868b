#include "render/print_geometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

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

// Narrow and wide widths in whole device pixels: of the two nearest narrow widths, the one
// whose best wide width (keeping the ratio inside what the standard allows) strays least.
void SnapWidths(double narrow, double ratio, double minRatio, double* narrowPx, double* widePx) {
    const double wide = narrow * ratio;
    double bestError = INFINITY;
    for (const double n : {std::max(1.0, std::floor(narrow)), std::max(1.0, std::ceil(narrow))}) {
        const double low = std::ceil(minRatio * n - 1e-9);
        const double high = std::floor(kMaxRatio * n + 1e-9);
        const double w = std::clamp(std::round(wide), low, high);
        const double error = std::max(std::abs(n - narrow), std::abs(w - wide));
        if (error < bestError) {
            bestError = error;
            *narrowPx = n;
            *widePx = w;
        }
    }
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
    double narrow = settings.moduleMm * perMm;
    double wide = narrow * settings.ratio;
    double reduction = settings.barReductionMm * perMm;
    if (device.wholeUnits) {
        SnapWidths(narrow, settings.ratio, MinRatioFor(settings.moduleMm), &narrow, &wide);
        // Rounded down, so that no bar is thinner than asked for; a bar keeps at least a pixel.
        reduction = std::clamp(std::floor(reduction + 1e-9), 0.0, narrow - 1);
    }
    assert(reduction < narrow);
    layout.narrowBar = narrow - reduction;
    layout.wideBar = wide - reduction;
    layout.narrowSpace = narrow + reduction;
    layout.wideSpace = wide + reduction;
    // The gap between characters is a narrow space.
    const double gap = layout.narrowSpace;

    const double quietZone = settings.quietZoneModules * narrow;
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
