/*
 * Converts between plain text and Code 39 symbol characters, and judges what read characters say.
 * Encoding looks each code unit up in a table built at compile time, while decoding inverts the
 * same mapping by arithmetic, so a change to one needs the matching change to the other.
 * Interpretation verifies the check character over the raw characters first, then drops it, and
 * only then tries Full ASCII, falling back to undecoded data.
 */
#include "symbology/symbol_text.h"

#include <array>

#include "symbology/code39.h"

namespace tarvelon {
namespace {

// The two symbol characters of each ASCII code, 0 to 127; a code that stands for itself
// (digits, capitals, space, "-", ".") has a second character of 0. The four shifts each
// take a capital: "$" the control codes 1 to 26, "+" the small letters, "/" the punctuation
// from "!" to ":" (code = letter - 32), "%" the rest.
constexpr std::array<std::array<char16_t, 2>, 128> BuildEncodeTable() {
    std::array<std::array<char16_t, 2>, 128> table{};
    for (char16_t c = 0; c < 128; ++c) table[c] = {c, 0};
    table[0] = {u'%', u'U'};
    for (char16_t c = 1; c <= 26; ++c) table[c] = {u'$', char16_t(u'A' + c - 1)};
    for (char16_t c = 27; c <= 31; ++c) table[c] = {u'%', char16_t(u'A' + c - 27)};
    // "!" is 33, and 33 + 32 = 65 gives "/A"; ":" is 58 and gives "/Z".
    for (char16_t c = u'!'; c <= u':'; ++c) table[c] = {u'/', char16_t(c + 32)};
    // The punctuation loop above has just overwritten "-", "." and the digits, so their
    // single-character entries must be restored after it; otherwise "5" would encode as "/U".
    table[u'-'] = {u'-', 0};
    table[u'.'] = {u'.', 0};
    for (char16_t c = u'0'; c <= u'9'; ++c) table[c] = {c, 0};
    for (char16_t c = u';'; c <= u'?'; ++c) table[c] = {u'%', char16_t(u'F' + c - u';')};
    table[u'@'] = {u'%', u'V'};
    for (char16_t c = u'['; c <= u'_'; ++c) table[c] = {u'%', char16_t(u'K' + c - u'[')};
    table[u'`'] = {u'%', u'W'};
    for (char16_t c = u'a'; c <= u'z'; ++c) table[c] = {u'+', char16_t(c - 32)};
    for (char16_t c = u'{'; c <= 127; ++c) table[c] = {u'%', char16_t(u'P' + c - u'{')};
    return table;
}

constexpr auto kEncodeTable = BuildEncodeTable();

static_assert(kEncodeTable[u'a'][0] == u'+' && kEncodeTable[u'a'][1] == u'A');
static_assert(kEncodeTable[u'!'][1] == u'A' && kEncodeTable[u':'][1] == u'Z');
static_assert(kEncodeTable[127][0] == u'%' && kEncodeTable[127][1] == u'T');

// The ASCII code of a shift character followed by a capital letter.
char16_t DecodePair(char16_t shift, char16_t letter) {
    // Stays within range only because DecodeFullAscii tests for a capital before calling.
    const int k = letter - u'A';  // 0..25
    switch (shift) {
        case u'$':
            return char16_t(1 + k);
        case u'+':
            return char16_t(u'a' + k);
        case u'/':
            // Accepts pairs the encoder does not produce: "/M" gives 77 - 32 = 45, the "-" that is
            // encoded as itself.
            return char16_t(letter - 32);
        default:
            break;  // "%"
    }
    if (k <= 4) return char16_t(27 + k);          // %A-%E: ESC, FS, GS, RS, US
    if (k <= 9) return char16_t(u';' + k - 5);    // %F-%J: ; < = > ?
    if (k <= 14) return char16_t(u'[' + k - 10);  // %K-%O: [ \ ] ^ _
    if (k <= 19) return char16_t(u'{' + k - 15);  // %P-%T: { | } ~ DEL
    // A genuine NUL character, so a result of 0 cannot serve as an error signal.
    if (letter == u'U') return 0;
    if (letter == u'V') return u'@';
    if (letter == u'W') return u'`';
    return 127;  // %X, %Y and %Z all stand for DEL
}

bool IsShift(char16_t c) { return c == u'$' || c == u'%' || c == u'/' || c == u'+'; }

}  // namespace

bool HasValidCheckChar(std::u16string_view symbol) {
    if (symbol.empty()) return false;
    // Sums the values of all characters but the last: for "A1B", 10 + 1 = 11, which is the value
    // of "B", so the check holds.
    long long sum = 0;
    for (const char16_t c : symbol.substr(0, symbol.size() - 1)) {
        const int value = CharValue(c, false);
        if (value == kInvalidChar) return false;
        sum += value;
    }
    return CharValue(symbol.back(), false) == CheckValue(sum);
}

FullAsciiText EncodeFullAscii(std::u16string_view text) {
    FullAsciiText result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Must come before the lookup, since the table has only 128 entries. The partial symbol is
        // cleared so that a refused text yields no usable prefix.
        if (text[i] >= kEncodeTable.size()) {
            result.symbol.clear();
            result.nonAsciiAt = i;
            return result;
        }
        const auto& pair = kEncodeTable[text[i]];
        result.symbol += pair[0];
        // 0 can mark a missing second character because no pair ends in NUL; NUL itself is spelled
        // "%U".
        if (pair[1] != 0) result.symbol += pair[1];
    }
    return result;
}

std::optional<std::u16string> DecodeFullAscii(std::u16string_view symbol) {
    std::u16string text;
    text.reserve(symbol.size());
    for (std::size_t i = 0; i < symbol.size(); ++i) {
        const char16_t c = symbol[i];
        if (!IsShift(c)) {
            text += c;
            continue;
        }
        // The end test comes first so that a trailing shift character is refused without reading
        // past the view.
        if (i + 1 == symbol.size() || symbol[i + 1] < u'A' || symbol[i + 1] > u'Z')
            return std::nullopt;
        // Consumes the letter here, and the loop's own increment then passes it: "+A1" becomes
        // "a1".
        text += DecodePair(c, symbol[++i]);
    }
    return text;
}

SymbolMeaning InterpretSymbol(std::u16string_view raw, bool withCheck, bool withFullAscii) {
    SymbolMeaning meaning;
    std::u16string_view data = raw;
    if (withCheck) {
        if (!HasValidCheckChar(raw)) {
            meaning.text = raw;
            meaning.check = CheckState::Invalid;
            return meaning;
        }
        meaning.check = CheckState::Valid;
        // The view cannot be empty here, as HasValidCheckChar refuses empty input. Removal has to
        // precede decoding because the check character can itself be a shift: "U9" sums to 30 + 9
        // = 39, giving "$", which would make the whole sequence undecodable.
        data.remove_suffix(1);
    }
    if (withFullAscii) {
        if (std::optional<std::u16string> decoded = DecodeFullAscii(data)) {
            meaning.text = std::move(*decoded);
            meaning.fullAscii = true;
            return meaning;
        }
    }
    // Reached when decoding was not requested or failed; a valid check character has already been
    // removed, and fullAscii stays false.
    meaning.text = data;
    return meaning;
}

}  // namespace tarvelon
