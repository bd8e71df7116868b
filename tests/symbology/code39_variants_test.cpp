/*
 * Runs worked examples of each Code 39 variant through drawing and reading. EncodeVariant turns
 * user data into the symbol characters and the printed line, and InterpretVariant turns symbol
 * characters back into a meaning and named fields. InterpretAnyVariant looks for a variant that
 * fits, and InterpretRequested picks between these readings by what the caller asked for. The
 * check digit functions are tested first, because the expected symbols further down contain their
 * results. The tests share no state, and most are tables whose row name is put in the trace.
 */
#include "symbology/code39_variants.h"

#include <gtest/gtest.h>

#include <string>

#include "support/narrow_text.h"
#include "symbology/code39.h"
#include "symbology/symbol_text.h"

namespace tarvelon {
namespace {

using testing::Narrow;

// Check digits worked out by hand from each standard's algorithm.
TEST(VariantCheckDigits, PublishedAlgorithms) {
    // Code 32, 93102846: 9+1+2+4 at odd places, 3,0,8,6 doubled to 6,0,16,12 with digit sums
    // 6+0+7+3: 32, so 2.
    EXPECT_EQ(Code32CheckDigit(u"93102846"), 2);
    // The two halves are 12 and 14, together 26, and the last digit of the sum is the check digit.
    EXPECT_EQ(Code32CheckDigit(u"01234567"), 6);  // 0+2+4+6 and 2+6+1+5
    // PZN: 1x1+2x2+...+7x7 = 140, 140 mod 11 = 8.
    EXPECT_EQ(PznCheckDigit(u"1234567"), 8);
    // PZN7: 1x2+2x3+...+6x7 = 112, mod 11 = 2; a PZN7 with a 0 before it is the same PZN.
    EXPECT_EQ(PznCheckDigit(u"123456"), 2);
    EXPECT_EQ(PznCheckDigit(u"0123456"), 2);
    // 3x7 = 21, remainder 10: no PZN.
    EXPECT_EQ(PznCheckDigit(u"0000003"), std::nullopt);
    // The VIN of the well-known example sums to 351, 351 mod 11 = 10, written X.
    EXPECT_EQ(VinCheckChar(u"1M8GDM9AXKP042788"), u'X');
    // Seventeen ones add up the position weights themselves: 89 = 8 x 11 + 1. The ninth place,
    // where the check character stands, has weight 0, so the function can take a whole VIN without
    // its check character changing the sum.
    EXPECT_EQ(VinCheckChar(u"11111111111111111"), u'1');
    // The 0 here is the NUL character, meaning there is no answer. It differs from u'0', which is
    // a real check character for a sum divisible by 11.
    EXPECT_EQ(VinCheckChar(u"1M8GDM9AXKP04278"), 0);   // too short
    EXPECT_EQ(VinCheckChar(u"1M8GDM9AXKP04278O"), 0);  // O is no VIN character
}

// Covers both ways to give data: without a check character, which is then computed, and with one,
// which must be right. The symbol and the line are compared apart because they differ: Code 32
// prints decimal digits that its bars do not hold, and PZN and HIBC print text around the number.
TEST(EncodeVariant, SymbolsAndLinesOfPublishedExamples) {
    struct Case {
        const char* name;
        Variant variant;
        std::u16string_view data;
        std::u16string_view symbol;
        std::u16string_view line;
    };
    // Code 32 draws its nine digits as a six-character number in base 32, with the digits followed
    // by the consonants. 012345676 divides down to the remainders 12, 10, 24, 24, 11 and 0, which
    // read from the last give 0CSSBD. The HIBC and LOGMARS checks are Code 39 sums mod 43:
    // +A123BJC5D6E71 gives 145 = 3 x 43 + 16, a G, +/ABC gives 114 = 2 x 43 + 28, an S, and ABC123
    // gives 39, a $.
    const Case cases[] = {
        {"code32 computed", Variant::Code32, u"93102846", u"VRWRHG", u"A931028462"},
        {"code32 given", Variant::Code32, u"931028462", u"VRWRHG", u"A931028462"},
        {"code32 with A", Variant::Code32, u"A931028462", u"VRWRHG", u"A931028462"},
        {"code32 leading zeros", Variant::Code32, u"00000000", u"000000", u"A000000000"},
        {"code32 small", Variant::Code32, u"01234567", u"0CSSBD", u"A012345676"},
        {"pzn computed", Variant::Pzn, u"1234567", u"-12345678", u"PZN - 12345678"},
        {"pzn given", Variant::Pzn, u"12345678", u"-12345678", u"PZN - 12345678"},
        {"pzn7", Variant::Pzn7, u"123456", u"-1234562", u"PZN - 1234562"},
        {"hibc lic", Variant::HibcLic, u"A123BJC5D6E71", u"+A123BJC5D6E71G", u"*+A123BJC5D6E71G*"},
        {"hibc lic whole", Variant::HibcLic, u"+A123BJC5D6E71G", u"+A123BJC5D6E71G",
         u"*+A123BJC5D6E71G*"},
        {"hibc lic lower case", Variant::HibcLic, u"a123bjc5d6e71", u"+A123BJC5D6E71G",
         u"*+A123BJC5D6E71G*"},
        {"hibc pas", Variant::HibcPas, u"ABC", u"+/ABCS", u"*+/ABCS*"},
        {"hibc pas whole", Variant::HibcPas, u"+/ABCS", u"+/ABCS", u"*+/ABCS*"},
        // +, A, B, C, 0, 1, 1 sum to 41+10+11+12+0+1+1 = 76 = 43 + 33: "X".  Then the one
        // whose check is a space (value 38): +A1230 sums 57 = 43 + 14, so add 24 ("O").
        {"hibc space check printed as _", Variant::HibcLic, u"A1230O0", u"+A1230O0 ",
         u"*+A1230O0_*"},
        {"logmars", Variant::Logmars, u"ABC123", u"ABC123$", u"ABC123$"},
        {"vin", Variant::Vin, u"1M8GDM9AXKP042788", u"1M8GDM9AXKP042788", u"1M8GDM9AXKP042788"},
        {"vin outside north america unchecked", Variant::Vin, u"WVWZZZ1JZXW000001",
         u"WVWZZZ1JZXW000001", u"WVWZZZ1JZXW000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VariantSymbol s = EncodeVariant(c.variant, c.data);
        // Stops at a refusal and prints its reason, since the comparisons below would only show
        // empty text.
        ASSERT_TRUE(s.ok()) << Narrow(s.reason);
        EXPECT_EQ(Narrow(s.symbol), Narrow(c.symbol));
        EXPECT_EQ(Narrow(s.humanReadable), Narrow(c.line));
        // Every symbol is plain Code 39 data the renderer draws as it is.
        for (char16_t ch : s.symbol) EXPECT_NE(CharValue(ch, false), kInvalidChar);
    }
}

// A refusal has three parts: the error code for programs, a reason for people, and an empty
// symbol. The reason is searched for a telling phrase, so its wording can change as long as the
// count, position or right character stays in it.
TEST(EncodeVariant, RefusalsNameTheirFault) {
    struct Case {
        const char* name;
        Variant variant;
        std::u16string_view data;
        VariantError error;
        const char* inReason;
    };
    // Positions in a reason count from 1: the B in 93102B46 is at position 6. Ten digits for Code
    // 32 are a wrong length, not OutOfRange, but the reason still names the largest number. A HIBC
    // LIC value is a labeler of four characters starting with a letter, a product, and a unit
    // digit, so A1231 leaves no room for a product. The wrong VIN check still gets X as the right
    // one, because the character in that place has no weight in the sum.
    const Case cases[] = {
        {"code32 wrong check", Variant::Code32, u"931028463", VariantError::WrongCheck,
         "2 is right"},
        {"code32 above 999999999", Variant::Code32, u"1000000000", VariantError::WrongLength,
         "999999999"},
        {"code32 too short", Variant::Code32, u"9310284", VariantError::WrongLength, "7 digits"},
        {"code32 letter", Variant::Code32, u"93102B46", VariantError::BadCharacter, "position 6"},
        {"code32 empty", Variant::Code32, u"", VariantError::WrongLength, "0 digits"},
        {"pzn wrong check", Variant::Pzn, u"12345670", VariantError::WrongCheck, "8 is right"},
        {"pzn too long", Variant::Pzn, u"123456789", VariantError::WrongLength, "9 digits"},
        {"pzn too short", Variant::Pzn, u"123456", VariantError::WrongLength, "6 digits"},
        {"pzn remainder 10", Variant::Pzn, u"0000003", VariantError::WrongCheck, "remainder is 10"},
        {"pzn7 of 8 digits", Variant::Pzn7, u"12345678", VariantError::WrongLength, "8 digits"},
        {"pzn minus", Variant::Pzn, u"-1234567", VariantError::BadCharacter, "'-' at position 1"},
        {"hibc lic punctuation", Variant::HibcLic, u"A123B.C5", VariantError::BadCharacter,
         "'.' at position 6"},
        {"hibc lic labeler digit", Variant::HibcLic, u"1123BJC5", VariantError::BadCharacter,
         "letter"},
        {"hibc lic unit letter", Variant::HibcLic, u"A123BJC5X", VariantError::BadCharacter,
         "unit of measure"},
        {"hibc lic too short", Variant::HibcLic, u"A1231", VariantError::WrongLength,
         "5 characters"},
        {"hibc lic too long", Variant::HibcLic, u"A12312345678901234567890",
         VariantError::WrongLength, "24 characters"},
        {"hibc lic wrong check", Variant::HibcLic, u"+A123BJC5D6E71H", VariantError::WrongCheck,
         "'G' is right"},
        {"hibc pas outside set", Variant::HibcPas, u"AB!C", VariantError::BadCharacter, "'!'"},
        {"hibc pas non-ascii", Variant::HibcPas, u"AB\u00e9", VariantError::BadCharacter, "U+00E9"},
        {"hibc pas empty", Variant::HibcPas, u"", VariantError::WrongLength, "empty"},
        {"logmars outside set", Variant::Logmars, u"A*B", VariantError::BadCharacter, "'*'"},
        {"vin with I", Variant::Vin, u"1M8GDM9IXKP042788", VariantError::BadCharacter,
         "'I' at position 8"},
        {"vin with O", Variant::Vin, u"1M8GDM9AXKPO42788", VariantError::BadCharacter, "'O'"},
        {"vin with Q", Variant::Vin, u"QM8GDM9AXKP042788", VariantError::BadCharacter, "'Q'"},
        {"vin short", Variant::Vin, u"1M8GDM9AXKP04278", VariantError::WrongLength,
         "16 characters"},
        {"vin wrong check", Variant::Vin, u"1M8GDM9A1KP042788", VariantError::WrongCheck,
         "'X' is right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VariantSymbol s = EncodeVariant(c.variant, c.data);
        EXPECT_EQ(s.error, c.error) << Narrow(s.reason);
        EXPECT_NE(Narrow(s.reason).find(c.inReason), std::string::npos) << Narrow(s.reason);
        // A caller that overlooks the error gets nothing to draw, not a symbol with a wrong check
        // character.
        EXPECT_TRUE(s.symbol.empty());
    }
}

// The meaning is what a user would work with, and what it drops differs by variant. HIBC and
// LOGMARS lose their check character, and HIBC also its leading + or +/, while Code 32 and PZN
// keep the check digit as part of the number.
TEST(InterpretVariant, MeaningsAndFields) {
    using Fields = std::vector<std::pair<std::string, std::u16string>>;
    struct Case {
        const char* name;
        Variant variant;
        std::u16string_view raw;
        std::u16string_view meaning;
        Fields fields;
    };
    // Code 32 must be padded back to nine digits, so six zeros read as A000000000. A LIC symbol
    // with secondary data has a single check character at its very end, covering both parts; the
    // slash stays in the meaning but is left out of the secondary field. The European VIN has a Z
    // where the check character would be, and is accepted as "unchecked" instead of being refused.
    const Case cases[] = {
        {"code32", Variant::Code32, u"VRWRHG", u"A931028462", {{"number", u"931028462"}}},
        {"code32 zero", Variant::Code32, u"000000", u"A000000000", {{"number", u"000000000"}}},
        {"pzn", Variant::Pzn, u"-12345678", u"12345678", {{"pzn", u"12345678"}}},
        {"pzn7", Variant::Pzn7, u"-1234562", u"1234562", {{"pzn", u"1234562"}}},
        {"hibc lic",
         Variant::HibcLic,
         u"+A123BJC5D6E71G",
         u"A123BJC5D6E71",
         {{"labeler", u"A123"}, {"product", u"BJC5D6E7"}, {"unit", u"1"}}},
        // +A123BJC5D6E71 sums 145; "/$$52001510X3" adds 40+39+39+5+2+0+0+1+5+1+0+33+3 = 168:
        // 313 = 7 x 43 + 12, "C".
        {"hibc lic with secondary",
         Variant::HibcLic,
         u"+A123BJC5D6E71/$$52001510X3C",
         u"A123BJC5D6E71/$$52001510X3",
         {{"labeler", u"A123"},
          {"product", u"BJC5D6E7"},
          {"unit", u"1"},
          {"secondary", u"$$52001510X3"}}},
        {"hibc pas", Variant::HibcPas, u"+/ABCS", u"ABC", {{"data", u"ABC"}}},
        {"logmars", Variant::Logmars, u"ABC123$", u"ABC123", {{"data", u"ABC123"}}},
        {"vin", Variant::Vin, u"1M8GDM9AXKP042788", u"1M8GDM9AXKP042788", {{"check", u"valid"}}},
        {"vin with I before it",
         Variant::Vin,
         u"I1M8GDM9AXKP042788",
         u"1M8GDM9AXKP042788",
         {{"check", u"valid"}}},
        {"vin europe",
         Variant::Vin,
         u"WVWZZZ1JZXW000001",
         u"WVWZZZ1JZXW000001",
         {{"check", u"unchecked"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VariantReading r = InterpretVariant(c.variant, c.raw);
        ASSERT_TRUE(r.ok()) << Narrow(r.reason);
        EXPECT_EQ(r.variant, c.variant);
        EXPECT_EQ(Narrow(r.meaning), Narrow(c.meaning));
        // Fields are compared as a list, so their order counts as well as their names and values.
        EXPECT_EQ(r.fields, c.fields);
    }
}

TEST(InterpretVariant, EachFailureHasItsOwnCode) {
    struct Case {
        const char* name;
        Variant variant;
        std::u16string_view raw;
        VariantError error;
    };
    // Several rows fix which test comes first. VRWRHH is one more than VRWRHG, 931028463, whose
    // last digit should be 2. ZZZZZZ has the right length but is 32^6 - 1 = 1073741823, more than
    // nine digits hold. +A120 sums to 54 before its last character, which asks for B, so it
    // reports the check and not its short length. ++ has a right check, since + alone has value
    // 41, and only then fails on length. In a VIN the letter O is a bad character, while a minus
    // means the symbol is no VIN at all.
    const Case cases[] = {
        {"code32 wrong check", Variant::Code32, u"VRWRHH", VariantError::WrongCheck},
        {"code32 short", Variant::Code32, u"VRWRH", VariantError::WrongLength},
        {"code32 long", Variant::Code32, u"VRWRHGG", VariantError::WrongLength},
        {"code32 above range", Variant::Code32, u"ZZZZZZ", VariantError::OutOfRange},
        {"code32 vowel", Variant::Code32, u"VRWRHA", VariantError::NotVariant},
        {"code32 huge", Variant::Code32, u"ZZZZZZZZZZZZZZZZZZZZZZ", VariantError::WrongLength},
        {"pzn wrong check", Variant::Pzn, u"-12345670", VariantError::WrongCheck},
        {"pzn seven digits", Variant::Pzn, u"-1234562", VariantError::WrongLength},
        {"pzn no minus", Variant::Pzn, u"12345678", VariantError::NotVariant},
        {"pzn letters", Variant::Pzn, u"-ABC", VariantError::NotVariant},
        {"pzn only minus", Variant::Pzn, u"-", VariantError::NotVariant},
        {"hibc wrong check", Variant::HibcLic, u"+A123BJC5D6E71H", VariantError::WrongCheck},
        {"hibc no plus", Variant::HibcLic, u"A123BJC5D6E71G", VariantError::NotVariant},
        {"hibc pas as lic", Variant::HibcLic, u"+/ABCS", VariantError::NotVariant},
        {"hibc lic as pas", Variant::HibcPas, u"+A123BJC5D6E71G", VariantError::NotVariant},
        {"hibc lic short", Variant::HibcLic, u"+A120", VariantError::WrongCheck},
        {"hibc only plus and its check", Variant::HibcLic, u"++", VariantError::WrongLength},
        {"logmars wrong check", Variant::Logmars, u"ABC123A", VariantError::WrongCheck},
        {"logmars one character", Variant::Logmars, u"A", VariantError::NotVariant},
        {"vin wrong check", Variant::Vin, u"1M8GDM9A1KP042788", VariantError::WrongCheck},
        {"vin short", Variant::Vin, u"1M8GDM9AXKP04278", VariantError::WrongLength},
        {"vin O", Variant::Vin, u"1M8GDM9AXKPO42788", VariantError::BadCharacter},
        {"vin punctuation", Variant::Vin, u"1M8GDM9AXKP-42788", VariantError::NotVariant},
        {"empty", Variant::Vin, u"", VariantError::NotVariant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VariantReading r = InterpretVariant(c.variant, c.raw);
        EXPECT_EQ(r.error, c.error) << Narrow(r.reason);
        // The variant that was asked for is not echoed on failure, so a caller can take r.variant
        // as what was really found.
        EXPECT_EQ(r.variant, Variant::None);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_FALSE(VariantErrorCode(r.error).empty());
    }
}

TEST(InterpretVariant, AnyVariantFindsTheStandardAndLeavesPlainCode39Alone) {
    struct Case {
        std::u16string_view raw;
        Variant variant;
    };
    const Case cases[] = {
        {u"VRWRHG", Variant::Code32},
        {u"-12345678", Variant::Pzn},
        {u"-1234562", Variant::Pzn7},
        {u"+A123BJC5D6E71G", Variant::HibcLic},
        {u"+/ABCS", Variant::HibcPas},
        {u"1M8GDM9AXKP042788", Variant::Vin},
        {u"HELLO-42", Variant::None},
        {u"ABC123$", Variant::None},
        {u"VRWRHH", Variant::None},
        {u"", Variant::None},
        {u"I5FNRL38488B411196", Variant::Vin},
        // A VIN outside North America whose check digit is not right is one only when asked.
        {u"WVWZZZ1JZXW000001", Variant::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.raw));
        const VariantReading r = InterpretAnyVariant(c.raw);
        EXPECT_EQ(r.variant, c.variant) << Narrow(r.reason);
        EXPECT_EQ(r.ok(), c.variant != Variant::None);
    }
}

// Drawing and reading agree: what EncodeVariant makes reads back as the same variant.
TEST(InterpretVariant, ReadsBackWhatIsDrawn) {
    for (Variant v : kAllVariants) {
        SCOPED_TRACE(std::string(VariantName(v)));
        // The values lie near the limits. 99999999 gets check digit 2, giving 999999992. For PZN,
        // 9999999 would sum to 252 and leave remainder 10, so 9999998 is used, with sum 245 and
        // check digit 3. The LIC value has the full 23 characters, and the PAS value is all
        // punctuation, including the + and / that also introduce HIBC data. A variant added to
        // kAllVariants without a branch here gets the LOGMARS text.
        const std::u16string_view data = v == Variant::Code32    ? u"99999999"
                                         : v == Variant::Pzn     ? u"9999998"
                                         : v == Variant::Pzn7    ? u"999999"
                                         : v == Variant::HibcLic ? u"Z999ABCDEFGHIJKLMNOPQR9"
                                         : v == Variant::HibcPas ? u"$ %./+-"
                                         : v == Variant::Vin     ? u"5YJSA1E18HF000337"
                                                                 : u"MIL-STD 1189";
        const VariantSymbol s = EncodeVariant(v, data);
        ASSERT_TRUE(s.ok()) << Narrow(s.reason);
        const VariantReading r = InterpretVariant(v, s.symbol);
        EXPECT_TRUE(r.ok()) << Narrow(r.reason);
        EXPECT_EQ(r.variant, v);
        EXPECT_EQ(VariantFromName(VariantName(v)), v);
    }
    // "hibc" and "auto" are names for requests and are checked apart from the loop. An unknown or
    // empty name gives nullopt, so it cannot be mistaken for Variant::None.
    EXPECT_EQ(VariantFromName("hibc"), Variant::Hibc);
    EXPECT_EQ(VariantFromName("auto"), Variant::Auto);
    EXPECT_EQ(VariantFromName("code39"), std::nullopt);
    EXPECT_EQ(VariantFromName(""), std::nullopt);
    // "hibc" draws the supplier's label, LIC.
    EXPECT_EQ(EncodeVariant(Variant::Hibc, u"A123BJC5D6E71").symbol, u"+A123BJC5D6E71G");
}

// What a read asks for decides what a symbol that fits no variant reports: nothing under
// auto, why not under a name; "hibc" takes both HIBC forms and blames LIC for the rest.
TEST(InterpretRequested, AutoHibcAndNamedVariants) {
    struct Case {
        Variant requested;
        std::u16string_view raw;
        Variant variant;
        VariantError error;
    };
    // HELLO-42 under Auto has neither a variant nor an error, because plain Code 39 is an ordinary
    // result there. +/ABCT ends one above the right check character S, so Hibc reports the check.
    // VRWRHH, which InterpretAnyVariant passes over as plain data, is an error once Code 32 is
    // asked for by name.
    const Case cases[] = {
        {Variant::Auto, u"VRWRHG", Variant::Code32, VariantError::None},
        {Variant::Auto, u"HELLO-42", Variant::None, VariantError::None},
        {Variant::Hibc, u"+/ABCS", Variant::HibcPas, VariantError::None},
        {Variant::Hibc, u"+A123BJC5D6E71G", Variant::HibcLic, VariantError::None},
        {Variant::Hibc, u"+/ABCT", Variant::None, VariantError::WrongCheck},
        {Variant::Hibc, u"HELLO", Variant::None, VariantError::NotVariant},
        {Variant::HibcLic, u"+/ABCS", Variant::None, VariantError::NotVariant},
        {Variant::Code32, u"VRWRHH", Variant::None, VariantError::WrongCheck},
        {Variant::Pzn, u"-1234562", Variant::None, VariantError::WrongLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(VariantName(c.requested)) + " " + Narrow(c.raw));
        const VariantReading r = InterpretRequested(c.requested, c.raw);
        EXPECT_EQ(r.variant, c.variant) << Narrow(r.reason);
        EXPECT_EQ(r.error, c.error);
    }
}

// Vehicles often carry an "I" before the VIN: in the bars only, and it reads back as the VIN.
TEST(EncodeVariant, VinPrefixIsInTheBarsOnly) {
    // Lower case is raised to capitals before drawing. The prefix stays outside the 17 characters,
    // so neither the length nor the check sum counts it.
    const VariantSymbol s = EncodeVariant(Variant::Vin, u"1m8gdm9axkp042788", true);
    ASSERT_TRUE(s.ok()) << Narrow(s.reason);
    EXPECT_EQ(s.symbol, u"I1M8GDM9AXKP042788");
    EXPECT_EQ(s.humanReadable, u"1M8GDM9AXKP042788");
    EXPECT_EQ(InterpretVariant(Variant::Vin, s.symbol).meaning, u"1M8GDM9AXKP042788");
    // Other variants have no such character.
    EXPECT_EQ(EncodeVariant(Variant::Pzn, u"1234567", true).symbol, u"-12345678");
}

TEST(VariantGeometryConflict, OnlyLogmarsFixesRatioAndHeight) {
    // A height of 0 raises no conflict although it is below the minimum, while 6.35 itself is
    // still allowed. An empty text means there is no conflict.
    EXPECT_EQ(VariantGeometryConflict(Variant::Logmars, 3.0, 0), u"");
    EXPECT_EQ(VariantGeometryConflict(Variant::Logmars, 3.0, 6.35), u"");
    // The whole message is compared, including how numbers are written: 2.5 and 5, without
    // trailing zeros.
    EXPECT_EQ(VariantGeometryConflict(Variant::Logmars, 2.5, 0),
              u"MIL-STD-1189 fixes the wide-to-narrow ratio at 3:1, not 2.5");
    EXPECT_EQ(VariantGeometryConflict(Variant::Logmars, 3.0, 5),
              u"MIL-STD-1189 asks for bars at least 6.35 mm (0.25 in) high, not 5 mm");
    // Both values would be refused for LOGMARS, so this shows that the limits depend on the
    // variant.
    EXPECT_EQ(VariantGeometryConflict(Variant::Code32, 2.5, 5), u"");
}

}  // namespace
}  // namespace tarvelon
