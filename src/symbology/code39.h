#pragma once

#include <array>
#include <string_view>

namespace tarvelon {

/// The Code 39 character set; a character's value is its position. The last one, "*", is the
/// start and stop character and never a data character.
inline constexpr std::u16string_view Code39Chars = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";

/// The 43 data characters: all but "*".
inline constexpr std::u16string_view Code39DataChars = Code39Chars.substr(0, 43);

inline constexpr int kCode39CharCount = 44;
inline constexpr int kStartStopValue = 43;
inline constexpr int kCheckModulus = 43;

/// Nine-digit element patterns indexed by value: digits 1..9 are bar, space, bar, ... bar;
/// "1" is a wide element, "0" a narrow one. Each holds exactly three "1".
extern const std::array<std::string_view, kCode39CharCount> Code39Patterns;

/// Ten-digit patterns for reading: the nine-digit pattern plus "0", the narrow gap after it.
extern const std::array<std::string_view, kCode39CharCount> Code39ReadPatterns;

inline constexpr int kInvalidChar = -1;

/// Value 0..43 of one code unit of an already upper-cased text, or kInvalidChar. "*" counts
/// 43 only when allowStar is set. Compares code unit values, never by locale.
int CharValue(char16_t c, bool allowStar);

/// The modulo-43 check value of data whose character values sum to valueSum (never 43).
inline constexpr int CheckValue(long long valueSum) { return static_cast<int>(valueSum % kCheckModulus); }

}  // namespace tarvelon
