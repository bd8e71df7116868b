/*
 * Checks the Code 39 tables and the two functions that every check character rests on. The pattern
 * tables, the alphabet and CharValue share one index, the value 0 to 43, where 43 is the star. The
 * tests go from the tables to CharValue, then to CheckValue, which turns a sum of values into the
 * value of the check character.
 */
#include "symbology/code39.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace tarvelon {
namespace {

TEST(Code39Tables, EveryPatternHasThreeWideElementsAndReadFormAddsTheGap) {
    std::set<std::string_view> distinct;
    for (int v = 0; v < kCode39CharCount; ++v) {
        SCOPED_TRACE(v);
        const std::string_view pattern = Code39Patterns[v];
        ASSERT_EQ(pattern.size(), 9u);
        EXPECT_EQ(std::count(pattern.begin(), pattern.end(), '1'), 3);
        EXPECT_EQ(std::string(Code39ReadPatterns[v]), std::string(pattern) + "0");
        // Two values with the same pattern could not be told apart in a scan, so the set must end
        // up as large as the table.
        distinct.insert(Code39ReadPatterns[v]);
    }
    EXPECT_EQ(distinct.size(), std::size_t(kCode39CharCount));
}

TEST(Code39Tables, PatternsNamedByTheStandard) {
    EXPECT_EQ(Code39Patterns[0], "000110100");
    EXPECT_EQ(Code39Patterns[10], "100001001");  // A
    EXPECT_EQ(Code39Patterns[39], "010101000");  // $
    EXPECT_EQ(Code39Patterns[43], "010010100");  // *
    EXPECT_EQ(Code39ReadPatterns[0], "0001101000");
    EXPECT_EQ(Code39ReadPatterns[43], "0100101000");
}

TEST(CharValue, ValuesArePositionsInTheAlphabet) {
    // Stops before the star, the one value whose answer depends on allowStar.
    for (int v = 0; v < kStartStopValue; ++v) {
        EXPECT_EQ(CharValue(Code39Chars[v], false), v);
        EXPECT_EQ(CharValue(Code39Chars[v], true), v);
    }
}

TEST(CharValue, RefusesEverythingElse) {
    struct Case {
        const char* name;
        char16_t c;
        bool allowStar;
        int expected;
    };
    // The comma lies between + and - in ASCII, and the colon, @ and [ touch the ends of the digit
    // and letter ranges, so a range test off by one fails here. NUL would match the terminator in
    // a strchr search.
    const Case cases[] = {
        {"star refused", u'*', false, kInvalidChar},
        {"star allowed", u'*', true, 43},
        {"lower case", u'a', false, kInvalidChar},
        {"underscore", u'_', true, kInvalidChar},
        {"full-width digit", u'\uFF10', false, kInvalidChar},
        {"full-width letter", u'\uFF21', false, kInvalidChar},
        {"comma", u',', false, kInvalidChar},
        {"colon after digits", u':', false, kInvalidChar},
        {"at before letters", u'@', false, kInvalidChar},
        {"bracket after Z", u'[', false, kInvalidChar},
        {"NUL", u'\0', false, kInvalidChar},
        {"sharp s", u'\u00DF', false, kInvalidChar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CharValue(c.c, c.allowStar), c.expected);
    }
}

// Data must hold alphabet characters only, or kInvalidChar would go into the sum. CODE39 gives
// 12+24+13+14+3+9 = 75, and 75 - 43 = 32, the value of W.
int CheckOf(std::u16string_view data) {
    long long sum = 0;
    for (char16_t c : data) sum += CharValue(c, false);
    return CheckValue(sum);
}

TEST(CheckValue, WorkedExamples) {
    EXPECT_EQ(Code39Chars[CheckOf(u"ABC")], u'X');
    EXPECT_EQ(Code39Chars[CheckOf(u"CODE39")], u'W');
    EXPECT_EQ(Code39Chars[CheckOf(u"Z8")], u'0');  // 35 + 8 = 43
    EXPECT_EQ(Code39Chars[CheckOf(u"%")], u'%');   // 42, the largest value
}

}  // namespace
}  // namespace tarvelon
