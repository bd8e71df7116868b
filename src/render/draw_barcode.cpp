#include "render/draw_barcode.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "render/canvas.h"
#include "symbology/code39.h"

namespace tarvelon {
namespace {

constexpr std::int64_t kFirstColumn = 20;
constexpr std::int32_t kBarTopRow = 1;
constexpr std::int32_t kBarBottomRowWithoutText = 58;
constexpr std::int32_t kTextRowShortening = 8;
constexpr double kTextRow = 50;
constexpr std::int64_t kTextColumnBase = 35;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The character at position i as the user sees it: both halves of a surrogate pair.
std::u16string_view WholeCharacterAt(std::u16string_view text, std::size_t i) {
    const bool pair = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    return text.substr(i, pair ? 2 : 1);
}

}  // namespace

char16_t AsciiUpperCase(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

void DrawBarcode(Canvas& canvas, std::u16string_view data, const BarOptions& options,
                 UpperCaseUnit toUpper, std::u16string_view line) {
    canvas.Cls();
    if (data.empty()) return;

    std::u16string working(data);
    for (char16_t& c : working) c = toUpper(c);
    const std::int64_t n = static_cast<std::int64_t>(working.size());

    // Validation: the first character outside the 43 data characters ends the drawing.
    long long valueSum = 0;
    for (std::size_t i = 0; i < working.size(); ++i) {
        const int value = CharValue(working[i], /*allowStar=*/false);
        if (value == kInvalidChar) {
            canvas.Cls();
            std::u16string message(WholeCharacterAt(working, i));
            message += kInvalidCharSuffix;
            canvas.Print(message, PrintForm::EndLine);
            return;
        }
        valueSum += value;
    }

    const int p = options.PrintOptimize;
    const int h = options.HumanReadable;
    if (h == 1) {
        double x = static_cast<double>(kTextColumnBase + n * (5 + 2 * p));
        // The data's line starts n (3 + p / 2) columns and a bit left of the bars' middle:
        // the rule allows that much for each character's half width.
        if (!line.empty())
            x = std::max(0.0, x - (static_cast<double>(line.size()) - static_cast<double>(n)) *
                                      (3 + 0.5 * p));
        canvas.SetCurrentX(x);
        canvas.SetCurrentY(kTextRow);
        canvas.Print(line.empty() ? std::u16string_view(working) : line, PrintForm::StayOnLine);
    }
    if (options.CheckChar == 1) {
        const char16_t check = Code39Chars[CheckValue(valueSum)];
        const char16_t line[] = {u'_', check};
        canvas.Print(std::u16string_view(line, 2), PrintForm::EndLine);
        working += check;
    }

    const std::int32_t bottomRow = kBarBottomRowWithoutText - kTextRowShortening * h;
    // The pen is 64-bit so that data of any length lays out without wrapping; columns past
    // the 32-bit range can lie on no canvas, so drawing stops there.
    constexpr std::int64_t kLastColumn = std::numeric_limits<std::int32_t>::max();
    std::int64_t x = kFirstColumn;
    auto drawCharacter = [&](char16_t c) {
        const std::string_view pattern = Code39Patterns[CharValue(c, /*allowStar=*/true)];
        for (int k = 0; k < 9; ++k) {
            const int wide = pattern[k] - '0';
            if (k % 2 == 0) {
                for (int line = 0; line < 2 * wide + 1; ++line) {
                    if (x > kLastColumn) return false;
                    const auto column = static_cast<std::int32_t>(x);
                    canvas.Line(column, kBarTopRow, column, bottomRow, kBlack);
                    ++x;
                }
            } else {
                x += 1 + 2 * wide + p;
            }
        }
        x += 1 + p;
        return true;
    };
    if (!drawCharacter(u'*')) return;
    for (char16_t c : working) {
        if (!drawCharacter(c)) return;
    }
    drawCharacter(u'*');
}

}  // namespace tarvelon
