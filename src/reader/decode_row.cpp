#include "reader/decode_row.h"

#include <algorithm>
#include <limits>

#include "render/canvas.h"
#include "symbology/code39.h"

namespace tarvelon {
namespace {

constexpr std::int64_t kSearchWindow = 75;
// Calibration records runs up to 22 pixels; a run of 23 ends it (normally the quiet zone).
constexpr std::int32_t kCalibrationStopWidth = 23;
constexpr std::int32_t kWidthStart = 100;
constexpr std::size_t kGroupLength = 10;

// Columns are 64-bit here so that a start point near the 32-bit limits cannot overflow;
// a column outside the 32-bit range lies outside every canvas.
class RowReader {
public:
    RowReader(const Canvas& canvas, std::int32_t y) : m_canvas(canvas), m_y(y) {}

    Colour At(std::int64_t column) const {
        if (column < std::numeric_limits<std::int32_t>::min() ||
            column > std::numeric_limits<std::int32_t>::max()) {
            return kOutside;
        }
        return m_canvas.Point(static_cast<std::int32_t>(column), m_y);
    }

    // Width of the run of colour `colour` that starts at `start`, counting at most `limit`
    // pixels; returns limit + 1 when all of them match. `next` receives the colour of the
    // first pixel that differs (unset when the limit was reached).
    std::int32_t RunWidth(std::int64_t start, Colour colour, std::int32_t limit, Colour& next) const {
        for (std::int32_t i = 1; i <= limit; ++i) {
            const Colour c = At(start + i);
            if (c != colour) {
                next = c;
                return i;
            }
        }
        return limit + 1;
    }

private:
    const Canvas& m_canvas;
    std::int32_t m_y;
};

}  // namespace

std::u16string DecodeRow(const Canvas& canvas, std::int32_t x, std::int32_t y) {
    const RowReader row(canvas, y);

    // 1. The first black pixel in the 75 columns right of the start column.
    std::int64_t firstBar = 0;
    bool found = false;
    for (std::int64_t c = std::int64_t{x} + 1; c <= std::int64_t{x} + kSearchWindow; ++c) {
        const Colour colour = row.At(c);
        if (colour == kOutside) return std::u16string(kErrorBlank);
        if (colour == kBlack) {
            firstBar = c;
            found = true;
            break;
        }
    }
    if (!found) return std::u16string(kErrorBlank);

    // 2. Calibrate on every run up to the first of 23 pixels or the right edge.
    std::int32_t minBar = kWidthStart, maxBar = 0, minSpace = kWidthStart, maxSpace = 0;
    {
        std::int64_t h = firstBar;
        Colour colour = kBlack;
        for (;;) {
            Colour next = kOutside;
            const std::int32_t w = row.RunWidth(h, colour, kCalibrationStopWidth - 1, next);
            if (w == kCalibrationStopWidth || next == kOutside) break;
            if (colour == kBlack) {
                minBar = std::min(minBar, w);
                maxBar = std::max(maxBar, w);
            } else {
                minSpace = std::min(minSpace, w);
                maxSpace = std::max(maxSpace, w);
            }
            h += w;
            colour = next;
        }
    }
    if (minSpace >= maxSpace || minBar >= maxBar) return std::u16string(kErrorUnrecognised);

    // 3. Read the elements as narrow or wide; a run wider than twice the widest space ends
    // the symbol, whatever its colour (the -1 run beyond the right edge included).
    std::string elementBits;
    {
        const std::int32_t widest = 2 * maxSpace;
        std::int64_t p = firstBar;
        Colour colour = kBlack;
        for (;;) {
            Colour next = kOutside;
            const std::int32_t w = row.RunWidth(p, colour, widest, next);
            if (w > widest) break;
            const bool wide = colour == kBlack ? 2 * w >= minBar + maxBar
                                               : 2 * w >= minSpace + maxSpace;
            elementBits += wide ? '1' : '0';
            p += w;
            colour = next;
        }
    }

    // 4. The narrow gap that would follow the stop character.
    elementBits += '0';
    if (elementBits.size() % kGroupLength != 0) return std::u16string(kErrorCheck);

    // 5. Look each group of ten up.
    std::u16string text;
    text.reserve(elementBits.size() / kGroupLength);
    for (std::size_t g = 0; g < elementBits.size(); g += kGroupLength) {
        const std::string_view group(elementBits.data() + g, kGroupLength);
        const auto match = std::find(Code39ReadPatterns.begin(), Code39ReadPatterns.end(), group);
        if (match == Code39ReadPatterns.end()) return std::u16string(kErrorFormat);
        text += Code39Chars[static_cast<std::size_t>(match - Code39ReadPatterns.begin())];
    }

    // 6. The frame of start and stop characters.
    if (text.size() < 2 || text.front() != u'*' || text.back() != u'*') {
        return std::u16string(kErrorInvalid);
    }
    return text.substr(1, text.size() - 2);
}

}  // namespace tarvelon
