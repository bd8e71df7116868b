/*
 * Holds the Code 39 tables that map a character's value to its bar pattern, and the reverse step
 * from a code unit to its value. The character string, both pattern tables and CharValue share one
 * numbering, so a change to the order of one must be made in all of them. Nothing here changes at
 * run time.
 */
#include "symbology/code39.h"

namespace tarvelon {

// Both pattern tables take their size from the count, so this keeps the character string exactly
// as long as they are.
static_assert(Code39Chars.size() == kCode39CharCount);
static_assert(Code39Chars[kStartStopValue] == u'*');

// In the order of Code39Chars. Element k (1..9, left to right) is a bar for odd k and a space
// for even k; "1" = wide.
const std::array<std::string_view, kCode39CharCount> Code39Patterns = {
    "000110100", "100100001", "001100001", "101100000", "000110001",  // 0-4
    "100110000", "001110000", "000100101", "100100100", "001100100",  // 5-9
    "100001001", "001001001", "101001000", "000011001", "100011000",  // A-E
    "001011000", "000001101", "100001100", "001001100", "000011100",  // F-J
    "100000011", "001000011", "101000010", "000010011", "100010010",  // K-O
    "001010010", "000000111", "100000110", "001000110", "000010110",  // P-T
    "110000001", "011000001", "111000000", "010010001", "110010000",  // U-Y
    "011010000", "010000101", "110000100", "011000100", "010101000",  // Z - . space $
    "010100010", "010001010", "000101010", "010010100",               // / + % *
};

// The same patterns followed by the narrow inter-character gap.
const std::array<std::string_view, kCode39CharCount> Code39ReadPatterns = {
    "0001101000", "1001000010", "0011000010", "1011000000", "0001100010",
    "1001100000", "0011100000", "0001001010", "1001001000", "0011001000",
    "1000010010", "0010010010", "1010010000", "0000110010", "1000110000",
    "0010110000", "0000011010", "1000011000", "0010011000", "0000111000",
    "1000000110", "0010000110", "1010000100", "0000100110", "1000100100",
    "0010100100", "0000001110", "1000001100", "0010001100", "0000101100",
    "1100000010", "0110000010", "1110000000", "0100100010", "1100100000",
    "0110100000", "0100001010", "1100001000", "0110001000", "0101010000",
    "0101000100", "0100010100", "0001010100", "0100101000",
};

int CharValue(char16_t c, bool allowStar) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    // 'A' is code unit 65, so the capitals give 10 to 35, straight after the digits. Lower-case
    // letters are not folded: they match no case below and give kInvalidChar.
    if (c >= u'A' && c <= u'Z') return c - 55;
    switch (c) {
        case u'-': return 36;
        case u'.': return 37;
        case u' ': return 38;
        case u'$': return 39;
        case u'/': return 40;
        case u'+': return 41;
        case u'%': return 42;
        case u'*': return allowStar ? kStartStopValue : kInvalidChar;
        default: return kInvalidChar;
    }
}

}  // namespace tarvelon
