#pragma once

#include <string_view>

namespace tarvelon {

class Canvas;

/// The three drawing options, each 0 or 1. PrintOptimize widens every space and gap by one
/// column; HumanReadable prints the data under the bars (which end 8 rows higher); CheckChar
/// adds the modulo-43 check character.
struct BarOptions {
    int PrintOptimize = 1;
    int HumanReadable = 1;
    int CheckChar = 0;
};

/// Upper-cases one 16-bit code unit; mapping unit by unit keeps the text's length.
using UpperCaseUnit = char16_t (*)(char16_t);

/// Maps a..z to A..Z and leaves every other code unit alone.
char16_t AsciiUpperCase(char16_t c);

/// The text the renderer prints after the first invalid character.
inline constexpr std::u16string_view kInvalidCharSuffix = u" 字符无效";

/// Clears the canvas and draws the Code 39 symbol of data (upper-cased by toUpper) from
/// column 20, or prints the error text for its first invalid character. Never fails; data of
/// any length draws, clipped by the canvas. A line that is not empty is printed in place of
/// the data where HumanReadable prints it (an application standard's own line), moved left
/// by half the width the data's line would have for each character more, so that it stays
/// about as centred under the bars.
void DrawBarcode(Canvas& canvas, std::u16string_view data, const BarOptions& options,
                 UpperCaseUnit toUpper = AsciiUpperCase, std::u16string_view line = {});

}  // namespace tarvelon
