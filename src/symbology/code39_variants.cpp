/*
 * Turns user data into the characters of a Code 39 symbol for several labelling standards, and
 * turns scanned characters back into their meaning. Drawing enters through EncodeVariant, which
 * upper-cases the data and hands it to one encoder; reading enters through InterpretRequested or
 * the functions it calls, which pick a reader by variant. Both directions share the check
 * arithmetic and the rules for VINs and primary HIBC data, so a change there affects both.
 * Characters are tested before a check is computed, because the arithmetic relies on it. Failures
 * come back as an error with a text, and nothing is kept between calls.
 */
#include "symbology/code39_variants.h"

#include <cmath>

#include <array>
#include <cassert>
#include <charconv>
#include <cstdint>

#include "symbology/code39.h"

namespace tarvelon {
namespace {

// Code 32 writes its number in base 32 with the digits and the capitals less the vowels
// A, E, I and O, six characters long, the most significant first.
constexpr std::u16string_view kCode32Digits = u"0123456789BCDFGHJKLMNPQRSTUVWXYZ";
// Both directions depend on exactly 32 entries: drawing indexes the string with value % 32, and
// reading takes the position it finds as the digit.
static_assert(kCode32Digits.size() == 32);
// Six base-32 digits reach 1073741823. That covers every nine-digit number, but leaves some values
// above 999999999 that reading has to refuse.
constexpr int kCode32Chars = 6;
constexpr std::uint32_t kCode32MaxValue = 999999999;

// A VIN's position weights and the values its letters stand for (I, O and Q never occur).
constexpr std::array<int, 17> kVinWeights = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr int kVinLength = 17;
// Counted from zero, so this is the ninth character. Its weight in kVinWeights is 0, which keeps
// the check character out of its own sum.
constexpr std::size_t kVinCheckIndex = 8;

// HIBC supplier labelling: the labeler identification code is 4 characters, the first a
// letter; the product or catalogue number 1 to 18 alphanumerics; the unit of measure 1 digit.
constexpr std::size_t kHibcLabelerLength = 4;
constexpr std::size_t kHibcMaxProductLength = 18;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsCapital(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsAlnum(char16_t c) { return IsDigit(c) || IsCapital(c); }
// True for an empty text too, so a caller that needs at least one digit has to test the length
// itself.
bool AllDigits(std::u16string_view s) {
    for (char16_t c : s)
        if (!IsDigit(c)) return false;
    return true;
}

// Changes only a to z, one code unit for one and without a locale. Other letters, such as an
// accented one, reach the character checks unchanged and are refused there.
std::u16string Upper(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return out;
}

// Widens char by char, so it is right for ASCII text only.
std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }
std::u16string Number(long long n) { return Ascii(std::to_string(n)); }

// The character at position i (1-based in messages), quoted; a code unit outside ASCII as
// U+XXXX so that messages stay readable.
std::u16string Describe(std::u16string_view s, std::size_t i) {
    // The position counts within the view passed in: once EncodeCode32 has dropped a leading 'A',
    // the first digit is position 1.
    const char16_t c = s[i];
    std::u16string out;
    if (c >= 0x20 && c < 0x7f) {
        out = u"'";
        out += c;
        out += u"'";
    } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out = u"U+";
        // Takes the hex digits from the highest down, four of them even for small values: 0xE9
        // gives U+00E9. For a character stored as a surrogate pair, only the half at i is shown.
        for (int shift = 12; shift >= 0; shift -= 4) out += char16_t(kHex[(c >> shift) & 0xf]);
    }
    return out + u" at position " + Number(static_cast<long long>(i) + 1);
}

VariantSymbol Refuse(VariantError error, std::u16string reason) {
    VariantSymbol out;
    out.error = error;
    out.reason = std::move(reason);
    return out;
}

VariantReading Fail(VariantError error, std::u16string reason) {
    VariantReading out;
    out.error = error;
    out.reason = std::move(reason);
    return out;
}

// Position of the first character that is not a digit, or npos.
std::size_t FirstNonDigit(std::u16string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!IsDigit(s[i])) return i;
    return std::u16string_view::npos;
}

// Expects data characters only: CharValue gives -1 for anything else, which would lower the sum
// unnoticed. Callers run FirstNonCode39 or CheckHibcPrimary first.
long long Code39Sum(std::u16string_view s) {
    long long sum = 0;
    for (char16_t c : s) sum += CharValue(c, false);
    return sum;
}

// Position of the first character outside the 43 data characters, or npos.
std::size_t FirstNonCode39(std::u16string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (CharValue(s[i], false) == kInvalidChar) return i;
    return std::u16string_view::npos;
}

// The remainder is 0 to 42, so the result is a data character and never "*". For "+A12341" the
// values 41, 10, 1, 2, 3, 4 and 1 sum to 62, and 62 % 43 = 19 is 'J'.
char16_t Mod43Check(std::u16string_view s) { return Code39Chars[CheckValue(Code39Sum(s))]; }

// HIBC prints its line between asterisks, with a check character that is a space as "_".
std::u16string HibcLine(std::u16string_view symbol) {
    std::u16string line = u"*";
    line += symbol;
    // Has to run before the closing asterisk is added, while the last character is still the check
    // character. Spaces earlier in the symbol stay spaces.
    if (line.back() == u' ') line.back() = u'_';
    return line + u"*";
}

// Expects capitals: a lower-case letter gives -1 just as I, O, Q and punctuation do. Callers use a
// negative result as the test for a character that a VIN cannot hold.
int VinValue(char16_t c) {
    if (IsDigit(c)) return c - u'0';
    // A..H 1..8, J..R 1..9 (no O, Q), S..Z 2..9.
    if (c >= u'A' && c <= u'H') return c - u'A' + 1;
    if (c >= u'J' && c <= u'N') return c - u'J' + 1;
    if (c == u'P') return 7;
    if (c == u'R') return 9;
    if (c >= u'S' && c <= u'Z') return c - u'S' + 2;
    return -1;
}

// Reads the first character without a length test, so the view must not be empty; CheckVin calls
// it only after it has made sure of 17 characters.
bool NorthAmerican(std::u16string_view vin) { return vin[0] >= u'1' && vin[0] <= u'5'; }

// Checks the primary HIBC LIC data between the "+" and the check character.
VariantError CheckHibcPrimary(std::u16string_view data, std::u16string* reason) {
    // Character faults are reported before length faults. The tests of the first and last
    // character further down rely on the length test to have ruled out empty data. The reason is
    // written only on failure.
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (!IsAlnum(data[i])) {
            *reason = u"HIBC LIC data holds " + Describe(data, i) +
                      u": labeler, product and unit of measure are letters and digits";
            return VariantError::BadCharacter;
        }
    }
    if (data.size() < kHibcLabelerLength + 2 ||
        data.size() > kHibcLabelerLength + kHibcMaxProductLength + 1) {
        *reason = u"HIBC LIC data of " + Number(static_cast<long long>(data.size())) +
                  u" characters: a 4-character labeler code, a product number of 1 to 18 "
                  u"characters and a 1-digit unit of measure make 6 to 23";
        return VariantError::WrongLength;
    }
    if (!IsCapital(data[0])) {
        *reason = u"HIBC LIC data starts with " + Describe(data, 0) +
                  u": the labeler code starts with a letter";
        return VariantError::BadCharacter;
    }
    if (!IsDigit(data.back())) {
        *reason = u"HIBC LIC data ends with " + Describe(data, data.size() - 1) +
                  u": the unit of measure is a digit";
        return VariantError::BadCharacter;
    }
    return VariantError::None;
}

// Takes the number with or without its leading 'A' and its check digit. For example, 01234567 gets
// check digit 6, and 12345676 has the base-32 digits 0, 11, 24, 24, 10 and 12, which makes the
// symbol 0CSSBD and the line A012345676.
VariantSymbol EncodeCode32(std::u16string_view data) {
    if (!data.empty() && data[0] == u'A') data.remove_prefix(1);
    if (const std::size_t bad = FirstNonDigit(data); bad != std::u16string_view::npos)
        return Refuse(VariantError::BadCharacter,
                      u"Code 32 data holds " + Describe(data, bad) + u": digits only");
    if (data.size() != 8 && data.size() != 9)
        return Refuse(VariantError::WrongLength,
                      u"Code 32 data of " + Number(static_cast<long long>(data.size())) +
                          u" digits: 8, or 9 with the check digit (at most 999999999)");
    // Must follow the digit and length tests, as Code32CheckDigit needs exactly eight digits. A
    // ninth digit from the user is only compared; the number built below takes the computed one.
    const char16_t check = char16_t(u'0' + Code32CheckDigit(data.substr(0, 8)));
    if (data.size() == 9 && data[8] != check)
        return Refuse(VariantError::WrongCheck, u"Code 32 check digit " +
                                                    std::u16string(1, data[8]) + u" is wrong: " +
                                                    check + u" is right");
    std::u16string number(data.substr(0, 8));
    number += check;
    std::uint32_t value = 0;
    for (char16_t c : number) value = value * 10 + std::uint32_t(c - u'0');
    VariantSymbol out;
    // The remainders fill the symbol from the right, so small numbers keep their leading zeros.
    // The value is at most 999999999, which is below 32 to the power 6, so six steps use it up.
    out.symbol.assign(kCode32Chars, u'0');
    for (int i = kCode32Chars - 1; i >= 0; --i, value /= 32)
        out.symbol[i] = kCode32Digits[value % 32];
    out.humanReadable = u"A" + number;
    return out;
}

// The digits parameter is the length without the check digit, 7 or 6. ReadPzn also calls this,
// with the check digit included, so reading and drawing share one verification and its messages.
VariantSymbol EncodePzn(std::u16string_view data, std::size_t digits) {
    const std::u16string_view name = digits == 7 ? u"PZN" : u"PZN7";
    if (const std::size_t bad = FirstNonDigit(data); bad != std::u16string_view::npos)
        return Refuse(VariantError::BadCharacter, std::u16string(name) + u" data holds " +
                                                      Describe(data, bad) + u": digits only");
    if (data.size() != digits && data.size() != digits + 1)
        return Refuse(VariantError::WrongLength,
                      std::u16string(name) + u" data of " +
                          Number(static_cast<long long>(data.size())) + u" digits: " +
                          Number(static_cast<long long>(digits)) + u", or " +
                          Number(static_cast<long long>(digits) + 1) + u" with the check digit");
    const std::optional<int> check = PznCheckDigit(data.substr(0, digits));
    // Some numbers cannot exist: 0000003 gives 3 * 7 = 21, and 21 % 11 = 10 is no single digit.
    // They are refused whether or not the user gave a check digit.
    if (!check)
        return Refuse(VariantError::WrongCheck,
                      std::u16string(name) + u" " + std::u16string(data.substr(0, digits)) +
                          u" has no check digit (its remainder is 10): no PZN has these digits");
    const char16_t checkChar = char16_t(u'0' + *check);
    if (data.size() == digits + 1 && data[digits] != checkChar)
        return Refuse(VariantError::WrongCheck, std::u16string(name) + u" check digit " +
                                                    std::u16string(1, data[digits]) +
                                                    u" is wrong: " + checkChar + u" is right");
    std::u16string number(data.substr(0, digits));
    number += checkChar;
    VariantSymbol out;
    // The '-' belongs to the bars, and ReadPzn requires it, but it takes no part in the check sum.
    out.symbol = u"-" + number;
    out.humanReadable = u"PZN - " + number;
    return out;
}

// An HIBC symbol from its flag and data: the modulo-43 check character appended, or, when
// the user gave the whole symbol (given is its last character), verified.
VariantSymbol HibcSymbol(std::u16string symbol, bool whole, char16_t given) {
    // The symbol must hold its flag but not yet its check character here, since the sum covers the
    // flag as well. The given character counts only when whole is set; otherwise callers pass a
    // null.
    const char16_t check = Mod43Check(symbol);
    if (whole && given != check)
        return Refuse(VariantError::WrongCheck, u"HIBC check character '" +
                                                    std::u16string(1, given) +
                                                    u"' is wrong: '" + check + u"' is right");
    symbol += check;
    VariantSymbol out;
    // Has to come before the move below, which gives the symbol's contents away.
    out.humanReadable = HibcLine(symbol);
    out.symbol = std::move(symbol);
    return out;
}

// A leading '+' marks a whole symbol, whose last character is then the check character and not
// data: "A12341" and "+A12341J" give the same symbol. Only primary data is drawn, so a '/' inside
// it is refused as a bad character.
VariantSymbol EncodeHibcLic(std::u16string_view data) {
    const bool whole = !data.empty() && data[0] == u'+';
    std::u16string_view primary = data.substr(whole ? 1 : 0);
    if (whole) {
        // A lone '+' has to leave here, because remove_suffix on an empty view is undefined.
        if (primary.empty())
            return Refuse(VariantError::WrongLength, u"HIBC LIC data holds nothing after '+'");
        primary.remove_suffix(1);
    }
    std::u16string reason;
    if (const VariantError error = CheckHibcPrimary(primary, &reason); error != VariantError::None)
        return Refuse(error, reason);
    return HibcSymbol(u"+" + std::u16string(primary), whole, whole ? data.back() : u'\0');
}

// Only "+/" at the front marks a whole symbol; a '+' followed by something else is ordinary data.
// In "+/X" the X is taken as the check character, which leaves an empty body and a WrongLength
// error.
VariantSymbol EncodeHibcPas(std::u16string_view data) {
    const bool whole = data.size() >= 2 && data[0] == u'+' && data[1] == u'/';
    std::u16string_view body = data.substr(whole ? 2 : 0);
    if (whole && !body.empty()) body.remove_suffix(1);
    if (body.empty()) return Refuse(VariantError::WrongLength, u"HIBC PAS data is empty");
    if (const std::size_t bad = FirstNonCode39(body); bad != std::u16string_view::npos)
        return Refuse(VariantError::BadCharacter,
                      u"HIBC PAS data holds " + Describe(body, bad) +
                          u": HIBC takes digits, capitals, space and - . $ / + %");
    return HibcSymbol(u"+/" + std::u16string(body), whole, whole ? data.back() : u'\0');
}

VariantSymbol EncodeLogmars(std::u16string_view data) {
    if (data.empty()) return Refuse(VariantError::WrongLength, u"LOGMARS data is empty");
    // Refuses "*" as well, since FirstNonCode39 looks characters up without allowStar. Inside the
    // bars it would stand for the start and stop character.
    if (const std::size_t bad = FirstNonCode39(data); bad != std::u16string_view::npos)
        return Refuse(VariantError::BadCharacter,
                      u"LOGMARS data holds " + Describe(data, bad) +
                          u": Code 39 takes digits, capitals, space and - . $ / + %");
    VariantSymbol out;
    // The check character is appended to whatever was given and never verified, so data that
    // already ends in one gets a second.
    out.symbol = std::u16string(data) + Mod43Check(data);
    out.humanReadable = out.symbol;
    return out;
}

// The VIN's own checks, shared by drawing and reading.
VariantError CheckVin(std::u16string_view vin, std::u16string* reason) {
    // Characters are tested before the length, so a text of 16 characters with an 'O' in it gives
    // BadCharacter, not WrongLength.
    for (std::size_t i = 0; i < vin.size(); ++i) {
        if (VinValue(vin[i]) < 0) {
            *reason = u"VIN holds " + Describe(vin, i) +
                      u": digits and capitals other than I, O and Q only";
            return VariantError::BadCharacter;
        }
    }
    if (vin.size() != kVinLength) {
        *reason =
            u"VIN of " + Number(static_cast<long long>(vin.size())) + u" characters: a VIN has 17";
        return VariantError::WrongLength;
    }
    // By now there are 17 characters that all have a value, so VinCheckChar cannot return its 0
    // for bad input. A mismatch is an error only for VINs that start with 1 to 5; others pass
    // here, and ReadVin marks them.
    const char16_t check = VinCheckChar(vin);
    if (NorthAmerican(vin) && vin[kVinCheckIndex] != check) {
        *reason = u"VIN check digit '" + std::u16string(1, vin[kVinCheckIndex]) +
                  u"' at position 9 is wrong: '" + check + u"' is right";
        return VariantError::WrongCheck;
    }
    return VariantError::None;
}

VariantSymbol EncodeVin(std::u16string_view data, bool prefix) {
    std::u16string reason;
    if (const VariantError error = CheckVin(data, &reason); error != VariantError::None)
        return Refuse(error, reason);
    VariantSymbol out;
    // The "I" before the VIN is in the bars only: the line shows the VIN, as the vehicle's
    // papers do.
    out.humanReadable = std::u16string(data);
    out.symbol = prefix ? u"I" + out.humanReadable : out.humanReadable;
    return out;
}

// A ratio or height as the user would type it: the shortest decimal that reads back.
std::u16string Decimal(double value) {
    char buffer[32];
    // The shortest form of a double takes at most 24 characters, so the buffer is large enough and
    // the error code needs no test.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Ascii(std::string_view(buffer, std::size_t(end.ptr - buffer)));
}

// Reading: the raw characters' shape decides NotVariant; within the shape, the same checks
// as drawing tell the other errors.

VariantReading ReadCode32(std::u16string_view raw) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::size_t digit = kCode32Digits.find(raw[i]);
        if (digit == std::u16string_view::npos)
            return Fail(VariantError::NotVariant,
                        u"not Code 32: " + Describe(raw, i) + u" is no base-32 digit");
        value = value * 32 + digit;
        // Keeps long input from overflowing: the cap times 32 plus 31 still fits in 64 bits. Six
        // characters stay far below the cap, so the value named in the out-of-range message is
        // exact.
        if (value > kCode32MaxValue * 32ull) value = kCode32MaxValue * 32ull;
    }
    // Tested after the characters, so a text with an 'A' in it is NotVariant, while base-32 digits
    // of the wrong number are reported as a Code 32 of wrong length. An empty text ends here too.
    if (raw.size() != kCode32Chars)
        return Fail(VariantError::WrongLength, u"Code 32 of " +
                                                   Number(static_cast<long long>(raw.size())) +
                                                   u" characters: Code 32 has 6");
    if (value > kCode32MaxValue)
        return Fail(
            VariantError::OutOfRange,
            u"Code 32 value " + Number(static_cast<long long>(value)) + u" is above 999999999");
    std::u16string number = Number(static_cast<long long>(value));
    // Puts back the leading zeros that the number lost: 0CSSBD gives 12345676, padded to
    // 012345676. The range test above holds the number to nine digits, so the subtraction cannot
    // wrap around.
    number.insert(0, 9 - number.size(), u'0');
    if (number[8] != u'0' + Code32CheckDigit(std::u16string_view(number).substr(0, 8)))
        return Fail(VariantError::WrongCheck,
                    u"Code 32 number " + number + u" has a wrong check digit");
    VariantReading out;
    out.variant = Variant::Code32;
    out.meaning = u"A" + number;
    out.fields = {{"number", number}};
    return out;
}

VariantReading ReadPzn(std::u16string_view raw, Variant variant) {
    // Includes the check digit, unlike the parameter of EncodePzn, hence the digits - 1 passed on
    // below.
    const std::size_t digits = variant == Variant::Pzn ? 8 : 7;
    // The size test guards raw[0] and also turns away a lone '-', whose empty rest would satisfy
    // AllDigits.
    if (raw.size() < 2 || raw[0] != u'-' || !AllDigits(raw.substr(1)))
        return Fail(VariantError::NotVariant, u"not a PZN: a PZN is '-' and digits");
    if (raw.size() != digits + 1)
        return Fail(VariantError::WrongLength,
                    (variant == Variant::Pzn ? u"PZN of " : u"PZN7 of ") +
                        Number(static_cast<long long>(raw.size()) - 1) + u" digits: it has " +
                        Number(static_cast<long long>(digits)));
    // Shape and length already fit, so only the check digit can still fail, either wrong or
    // impossible for these digits. The symbol is made just for this verification and then dropped.
    const VariantSymbol symbol = EncodePzn(raw.substr(1), digits - 1);
    if (!symbol.ok()) return Fail(symbol.error, symbol.reason);
    VariantReading out;
    out.variant = variant;
    out.meaning = std::u16string(raw.substr(1));
    out.fields = {{"pzn", out.meaning}};
    return out;
}

// HIBC: "+", the data, and a modulo-43 check character over all before it.
VariantReading ReadHibc(std::u16string_view raw, Variant variant) {
    const bool pas = variant == Variant::HibcPas;
    // The second character alone separates the two forms: '/' means PAS and anything else LIC, so
    // a text fits at most one of them. The data character test is also what lets Mod43Check sum
    // the text below.
    const bool shaped = raw.size() >= 2 && raw[0] == u'+' && (raw[1] == u'/') == pas &&
                        FirstNonCode39(raw) == std::u16string_view::npos;
    if (!shaped)
        return Fail(VariantError::NotVariant,
                    pas ? u"not HIBC PAS: it starts with '+/'"
                        : u"not HIBC LIC: it starts with '+' and a letter");
    const std::u16string_view body = raw.substr(0, raw.size() - 1);
    // Comes before the tests of the fields, so a misread character is normally reported as a wrong
    // check and not as a malformed field.
    if (Mod43Check(body) != raw.back())
        return Fail(VariantError::WrongCheck, u"HIBC check character '" +
                                                  std::u16string(1, raw.back()) + u"' is wrong: '" +
                                                  Mod43Check(body) + u"' is right");
    VariantReading out;
    out.variant = variant;
    if (pas) {
        // The body still holds "+/", so fewer than three characters means that there is no data.
        if (body.size() < 3) return Fail(VariantError::WrongLength, u"HIBC PAS data is empty");
        out.meaning = std::u16string(body.substr(2));
        out.fields = {{"data", out.meaning}};
        return out;
    }
    // The primary data may be followed by "/" and secondary data (quantity, date, lot).
    const std::u16string_view data = body.substr(1);
    // Without a slash this is npos, and substr then takes all of the data as primary. Only the
    // part before the first '/' has to fit the primary layout; the rest is passed on as it stands.
    const std::size_t slash = data.find(u'/');
    const std::u16string_view primary = data.substr(0, slash);
    std::u16string reason;
    if (const VariantError error = CheckHibcPrimary(primary, &reason); error != VariantError::None)
        return Fail(error, reason);
    out.meaning = std::u16string(data);
    // CheckHibcPrimary has made sure of at least six characters, so the product is never empty.
    // "A12341" splits into labeler A123, product 4 and unit 1.
    out.fields = {{"labeler", std::u16string(primary.substr(0, kHibcLabelerLength))},
                  {"product", std::u16string(primary.substr(
                                  kHibcLabelerLength, primary.size() - kHibcLabelerLength - 1))},
                  {"unit", std::u16string(primary.substr(primary.size() - 1))}};
    if (slash != std::u16string_view::npos)
        out.fields.emplace_back("secondary", std::u16string(data.substr(slash + 1)));
    return out;
}

// There is no flag to recognise: two or more data characters count as data plus a check character,
// and the modulo-43 match is the only evidence.
VariantReading ReadLogmars(std::u16string_view raw) {
    if (raw.size() < 2 || FirstNonCode39(raw) != std::u16string_view::npos)
        return Fail(VariantError::NotVariant, u"not LOGMARS: data and a check character");
    const std::u16string_view data = raw.substr(0, raw.size() - 1);
    if (Mod43Check(data) != raw.back())
        return Fail(VariantError::WrongCheck, u"LOGMARS check character '" +
                                                  std::u16string(1, raw.back()) + u"' is wrong: '" +
                                                  Mod43Check(data) + u"' is right");
    VariantReading out;
    out.variant = Variant::Logmars;
    out.meaning = std::u16string(data);
    out.fields = {{"data", out.meaning}};
    return out;
}

VariantReading ReadVin(std::u16string_view raw) {
    // Some labels put an "I" before the VIN; a VIN itself never holds one.
    if (raw.size() == kVinLength + 1 && raw[0] == u'I') raw.remove_prefix(1);
    // Eleven or more letters and digits count as an attempt at a VIN and get the precise error
    // from CheckVin. Shorter texts, or texts with other characters, are NotVariant.
    bool shaped = raw.size() >= 11;  // at least the manufacturer, descriptor and check
    for (char16_t c : raw) shaped = shaped && IsAlnum(c);
    if (!shaped) return Fail(VariantError::NotVariant, u"not a VIN: 17 letters and digits");
    std::u16string reason;
    if (const VariantError error = CheckVin(raw, &reason); error != VariantError::None)
        return Fail(error, reason);
    VariantReading out;
    out.variant = Variant::Vin;
    out.meaning = std::u16string(raw);
    // CheckVin has already refused a wrong check character after a first character of 1 to 5, so
    // "unchecked" is left for other VINs. InterpretAnyVariant compares the first field with
    // "valid", so the word and its place must stay in step with it.
    const bool valid = raw[kVinCheckIndex] == VinCheckChar(raw);
    out.fields = {{"check", valid ? u"valid" : u"unchecked"}};
    return out;
}

}  // namespace

// VariantFromName compares against these texts, so changing one also changes which names are
// accepted.
std::string_view VariantName(Variant variant) {
    switch (variant) {
        case Variant::None:
            return "";
        case Variant::Code32:
            return "code32";
        case Variant::Pzn:
            return "pzn";
        case Variant::Pzn7:
            return "pzn7";
        case Variant::HibcLic:
            return "hibc-lic";
        case Variant::HibcPas:
            return "hibc-pas";
        case Variant::Logmars:
            return "logmars";
        case Variant::Vin:
            return "vin";
        case Variant::Hibc:
            return "hibc";
        case Variant::Auto:
            return "auto";
    }
    return "";
}

std::optional<Variant> VariantFromName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    // The match is exact, including case, and None can never be the result. A new variant needs an
    // entry in this list as well as a name in VariantName, or its name is not recognised.
    for (Variant v :
         {Variant::Code32, Variant::Pzn, Variant::Pzn7, Variant::HibcLic, Variant::HibcPas,
          Variant::Logmars, Variant::Vin, Variant::Hibc, Variant::Auto})
        if (VariantName(v) == name) return v;
    return std::nullopt;
}

std::string_view VariantErrorCode(VariantError error) {
    switch (error) {
        case VariantError::None:
            return "";
        case VariantError::WrongCheck:
            return "wrong-check";
        case VariantError::WrongLength:
            return "wrong-length";
        case VariantError::BadCharacter:
            return "bad-character";
        case VariantError::OutOfRange:
            return "out-of-range";
        case VariantError::NotVariant:
            return "not-variant";
    }
    // A value outside the enumerators gives the same empty text as None.
    return "";
}

// Every second digit is doubled and the digits of the product are added, so 7 becomes 14 and
// counts 5. For 01234567 the digits 0, 2, 4 and 6 make 12, the doubled 1, 3, 5 and 7 make 2 + 6 +
// 1 + 5 = 14, and 26 % 10 = 6.
int Code32CheckDigit(std::u16string_view eightDigits) {
    assert(eightDigits.size() == 8 && AllDigits(eightDigits));
    int sum = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const int digit = eightDigits[i] - u'0';
        if (i % 2 == 0) {
            sum += digit;
        } else {
            sum += (2 * digit) / 10 + (2 * digit) % 10;
        }
    }
    return sum % 10;
}

std::optional<int> PznCheckDigit(std::u16string_view digits) {
    assert((digits.size() == 6 || digits.size() == 7) && AllDigits(digits));
    // The last weight is 7 for both lengths, so a six-digit number gets the same check digit as
    // that number with a zero in front. For 1234567 the sum is 1 + 4 + 9 + 16 + 25 + 36 + 49 =
    // 140, and 140 % 11 = 8.
    const int firstWeight = digits.size() == 7 ? 1 : 2;
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i)
        sum += (digits[i] - u'0') * (firstWeight + static_cast<int>(i));
    const int check = sum % 11;
    if (check == 10) return std::nullopt;
    return check;
}

// Returns the null code unit, not the character '0', when the text is not 17 characters that a VIN
// can hold.
char16_t VinCheckChar(std::u16string_view vin) {
    if (vin.size() != kVinLength) return 0;
    int sum = 0;
    for (std::size_t i = 0; i < vin.size(); ++i) {
        const int value = VinValue(vin[i]);
        if (value < 0) return 0;
        sum += value * kVinWeights[i];
    }
    // For seventeen '1's the sum is that of the weights, 89, and 89 % 11 = 1, so '1' is right at
    // position 9. A remainder of 10 has no digit and is written 'X'.
    const int check = sum % 11;
    return check == 10 ? u'X' : char16_t(u'0' + check);
}

VariantSymbol EncodeVariant(Variant variant, std::u16string_view data, bool vinPrefix) {
    assert(variant != Variant::None && variant != Variant::Auto);
    // Must stay alive for the whole call, because the encoders work on views into it. What they
    // return are strings of their own.
    const std::u16string upper = Upper(data);
    switch (variant) {
        case Variant::None:
        case Variant::Auto:
            break;
        case Variant::Code32:
            return EncodeCode32(upper);
        case Variant::Pzn:
            return EncodePzn(upper, 7);
        case Variant::Pzn7:
            return EncodePzn(upper, 6);
        case Variant::HibcLic:
        // Hibc covers both forms when reading, but drawing treats it as LIC; PAS has to be asked
        // for by its own variant.
        case Variant::Hibc:
            return EncodeHibcLic(upper);
        case Variant::HibcPas:
            return EncodeHibcPas(upper);
        case Variant::Logmars:
            return EncodeLogmars(upper);
        case Variant::Vin:
            return EncodeVin(upper, vinPrefix);
    }
    // Reached for None and Auto in builds where assert is compiled out.
    return Refuse(VariantError::NotVariant, u"no variant");
}

std::u16string VariantGeometryConflict(Variant variant, double ratio, double heightMm) {
    if (variant != Variant::Logmars) return {};
    // An exact comparison without tolerance. It comes before the height, so when both conflict
    // only the ratio is reported.
    if (ratio != kLogmarsRatio)
        return u"MIL-STD-1189 fixes the wide-to-narrow ratio at 3:1, not " + Decimal(ratio);
    // A height of 0 skips this test, and a height equal to the minimum passes.
    if (heightMm != 0 && heightMm < kLogmarsMinHeightMm)
        return u"MIL-STD-1189 asks for bars at least 6.35 mm (0.25 in) high, not " +
               Decimal(heightMm) + u" mm";
    return {};
}

int VariantMinQuietZoneModules(Variant variant, double moduleMm) {
    // The result 0 sets no minimum. The test also keeps a module size of zero or less out of the
    // division below.
    if (variant != Variant::Logmars || moduleMm <= 0) return 0;
    // A hair under a whole module still counts as one, so that 0.635 mm modules need 10.
    return int(std::ceil(kLogmarsMinQuietZoneMm / moduleMm - 1e-9));
}

// Takes one concrete variant; InterpretRequested resolves Hibc and Auto before calling it. Unlike
// drawing, reading does not upper-case the text.
VariantReading InterpretVariant(Variant variant, std::u16string_view raw) {
    assert(variant != Variant::None && variant != Variant::Hibc && variant != Variant::Auto);
    switch (variant) {
        case Variant::None:
        case Variant::Hibc:
        case Variant::Auto:
            break;
        case Variant::Code32:
            return ReadCode32(raw);
        case Variant::Pzn:
        case Variant::Pzn7:
            return ReadPzn(raw, variant);
        case Variant::HibcLic:
        case Variant::HibcPas:
            return ReadHibc(raw, variant);
        case Variant::Logmars:
            return ReadLogmars(raw);
        case Variant::Vin:
            return ReadVin(raw);
    }
    return Fail(VariantError::NotVariant, u"no variant");
}

VariantReading InterpretAnyVariant(std::u16string_view raw) {
    for (Variant v : kAllVariants) {
        // LOGMARS has no mark of its own: any Code 39 text whose last character happens to equal
        // the modulo-43 check would pass. Among the others the first success wins, so the order of
        // kAllVariants decides.
        if (v == Variant::Logmars) continue;
        VariantReading reading = InterpretVariant(v, raw);
        // Most 17 letters and digits without I, O and Q would be a VIN outside North America,
        // whose check digit is not required: unasked, a VIN counts only with a right one.
        if (reading.ok() && v == Variant::Vin && reading.fields.front().second != u"valid")
            continue;
        if (reading.ok()) return reading;
    }
    return Fail(VariantError::NotVariant, u"no Code 39 variant");
}

VariantReading InterpretRequested(Variant requested, std::u16string_view raw) {
    assert(requested != Variant::None);
    if (requested == Variant::Auto) {
        VariantReading reading = InterpretAnyVariant(raw);
        // Under Auto, a symbol that fits no variant is not reported as NotVariant; the caller gets
        // a default-constructed reading instead.
        return reading.ok() ? reading : VariantReading{};
    }
    if (requested == Variant::Hibc) {
        VariantReading lic = InterpretVariant(Variant::HibcLic, raw);
        // Any other error means that the LIC shape was recognised but its contents failed, and
        // that message tells more than a PAS mismatch would.
        if (lic.error != VariantError::NotVariant) return lic;
        VariantReading pas = InterpretVariant(Variant::HibcPas, raw);
        // When neither shape fits, the LIC refusal stands for both.
        return pas.error != VariantError::NotVariant ? pas : lic;
    }
    return InterpretVariant(requested, raw);
}

}  // namespace tarvelon
