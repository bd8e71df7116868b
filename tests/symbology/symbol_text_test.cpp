#include "symbology/symbol_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/narrow_text.h"
#include "symbology/code39.h"

namespace tarvelon {
namespace {

using testing::Narrow;

// Catches a shifted range that starts one letter early or late, and a code given two
// encodings that decode differently.
TEST(FullAscii, EveryAsciiCharacterRoundTripsThroughDataCharactersOnly) {
    for (char16_t c = 0; c < 128; ++c) {
        SCOPED_TRACE(int(c));
        const FullAsciiText encoded = EncodeFullAscii(std::u16string(1, c));
        ASSERT_TRUE(encoded.ok());
        ASSERT_GE(encoded.symbol.size(), 1u);
        ASSERT_LE(encoded.symbol.size(), 2u);
        for (const char16_t s : encoded.symbol) EXPECT_NE(CharValue(s, false), kInvalidChar);
        const auto decoded = DecodeFullAscii(encoded.symbol);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, std::u16string(1, c));
    }
}

struct PairCase {
    char16_t ascii;
    const char* symbol;
};

// The pairs of the Full ASCII table at the edges of each shifted range.
const PairCase kPairs[] = {
    {0, "%U"},   {1, "$A"},   {26, "$Z"},  {27, "%A"},  {31, "%E"},  {' ', " "},
    {'!', "/A"}, {'$', "/D"}, {'%', "/E"}, {'+', "/K"}, {',', "/L"}, {'-', "-"},
    {'.', "."},  {'/', "/O"}, {'0', "0"},  {'9', "9"},  {':', "/Z"}, {';', "%F"},
    {'?', "%J"}, {'@', "%V"}, {'A', "A"},  {'Z', "Z"},  {'[', "%K"}, {'_', "%O"},
    {'`', "%W"}, {'a', "+A"}, {'z', "+Z"}, {'{', "%P"}, {'~', "%S"}, {127, "%T"},
};

TEST(FullAscii, EncodesTheStandardPairs) {
    for (const PairCase& row : kPairs) {
        SCOPED_TRACE(int(row.ascii));
        EXPECT_EQ(Narrow(EncodeFullAscii(std::u16string(1, row.ascii)).symbol), row.symbol);
    }
    EXPECT_EQ(Narrow(EncodeFullAscii(u"Hello!").symbol), "H+E+L+L+O/A");
}

// Pairs that no encoder writes but that a reader must still accept.
TEST(FullAscii, DecodesTheAlternativePairs) {
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"%X", u"\x7f"}, {u"%Y", u"\x7f"}, {u"%Z", u"\x7f"}, {u"/M", u"-"},
        {u"/N", u"."},    {u"/P", u"0"},    {u"/Y", u"9"},
    };
    for (const auto& [symbol, text] : rows) {
        SCOPED_TRACE(Narrow(symbol));
        const auto decoded = DecodeFullAscii(symbol);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, text);
    }
}

// A shift that is not followed by a capital letter makes the whole symbol raw data.
TEST(FullAscii, RefusesAShiftWithoutItsLetter) {
    for (const char16_t* symbol : {u"+1", u"12+", u"$", u"A%-", u"/ B", u"++A", u"%.A"}) {
        SCOPED_TRACE(Narrow(symbol));
        EXPECT_FALSE(DecodeFullAscii(symbol).has_value());
    }
    EXPECT_EQ(DecodeFullAscii(u"12+A+B").value_or(u"?"), u"12ab");
    EXPECT_EQ(DecodeFullAscii(u"").value_or(u"?"), u"");
}

TEST(FullAscii, NamesTheFirstNonAsciiCodeUnit) {
    const FullAsciiText encoded = EncodeFullAscii(u"ab\u00e9c\u00e9");
    EXPECT_FALSE(encoded.ok());
    EXPECT_EQ(encoded.nonAsciiAt, 2u);
    EXPECT_TRUE(encoded.symbol.empty());
    EXPECT_EQ(EncodeFullAscii(u"\u0080").nonAsciiAt, 0u);
}

struct CheckCase {
    const char* name;
    const char16_t* symbol;
    bool valid;
};

const CheckCase kChecks[] = {
    {"abc_x", u"ABCX", true},
    {"abc_wrong", u"ABCY", false},
    {"code39_w", u"CODE39W", true},
    {"sum_multiple_of_43", u"Z80", true},  // 35 + 8 = 43
    {"only_check_of_nothing", u"0", true},
    {"empty", u"", false},
    {"star_is_no_check", u"AB*", false},
    {"lower_case_is_no_data", u"aK", false},
    {"full_ascii_pairs_count_raw", u"+A+B%", false},
};

// Catches a sum that includes the check character itself, or that skips the first character.
TEST(CheckChar, VerifiesTheLastCharacterOverTheOthers) {
    for (const CheckCase& row : kChecks) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HasValidCheckChar(row.symbol), row.valid);
    }
    // 41 + 10 + 41 + 11 = 103 = 2 * 43 + 17: "H".
    EXPECT_TRUE(HasValidCheckChar(u"+A+BH"));
}

struct MeaningCase {
    const char* name;
    const char16_t* raw;
    bool withCheck;
    bool withFullAscii;
    const char16_t* text;
    CheckState check;
    bool fullAscii;
};

const MeaningCase kMeanings[] = {
    {"raw_untouched", u"12+A+B", false, false, u"12+A+B", CheckState::None, false},
    {"full_ascii", u"12+A+B", false, true, u"12ab", CheckState::None, true},
    {"not_full_ascii_stays_raw", u"+1", false, true, u"+1", CheckState::None, false},
    {"check_stripped", u"ABCX", true, false, u"ABC", CheckState::Valid, false},
    {"check_wrong_keeps_all", u"ABCY", true, false, u"ABCY", CheckState::Invalid, false},
    // The check character is taken over the raw pairs, not over the decoded "ab".
    {"check_before_full_ascii", u"+A+BH", true, true, u"ab", CheckState::Valid, true},
    {"check_wrong_not_decoded", u"+A+BI", true, true, u"+A+BI", CheckState::Invalid, false},
    // With its check character gone, "12+" ends in a shift: reported raw, check stripped.
    {"check_then_bad_pair", u"12+1", true, true, u"12+", CheckState::Valid, false},
    // The check character is no part of the Full ASCII pairs: "+AX" plus check "+".
    {"check_char_is_a_shift", u"+AX+", true, true, u"aX", CheckState::Valid, true},
};

TEST(InterpretSymbol, ChecksOverTheRawCharactersThenDecodes) {
    for (const MeaningCase& row : kMeanings) {
        SCOPED_TRACE(row.name);
        const SymbolMeaning meaning = InterpretSymbol(row.raw, row.withCheck, row.withFullAscii);
        EXPECT_EQ(Narrow(meaning.text), Narrow(row.text));
        EXPECT_EQ(meaning.check, row.check);
        EXPECT_EQ(meaning.fullAscii, row.fullAscii);
    }
}

}  // namespace
}  // namespace tarvelon
