// Choosing the language and the catalogue without Qt: the locale's rules, --lang, and the
// table of failures that the library and the command line share.
#include "lang/language.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lang/catalogue.h"
#include "lang/error_kinds.h"
#include "tarvelon/error.h"

namespace tarvelon {
namespace {

// The four variables are handed over as arguments, nullptr for one that is unset, so the rows need
// no change to the environment of the test process.
TEST(LanguageTest, LocaleChoosesAsGettextDoes) {
    // The fields stand in the order of their rank: LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
    struct Row {
        const char* name;
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    };
    // Two kinds of fallback must stay apart. No locale, C or POSIX gives Chinese, and then
    // LANGUAGE is not asked: "en" with LANG=C.UTF-8 is still Chinese. A real locale in a language
    // without a catalogue gives English. In a LANGUAGE list such entries are passed over instead:
    // "fr:de:en" skips fr and de and takes en, although LANG is Chinese.
    const Row rows[] = {
        {"nothing set", nullptr, nullptr, nullptr, nullptr, Language::Chinese},
        {"C", nullptr, nullptr, nullptr, "C", Language::Chinese},
        {"C.UTF-8", nullptr, nullptr, nullptr, "C.UTF-8", Language::Chinese},
        {"POSIX", nullptr, nullptr, nullptr, "POSIX", Language::Chinese},
        {"English", nullptr, nullptr, nullptr, "en_US.UTF-8", Language::English},
        {"Chinese", nullptr, nullptr, nullptr, "zh_CN.UTF-8", Language::Chinese},
        {"another language falls to English", nullptr, nullptr, nullptr, "fr_FR.UTF-8",
         Language::English},
        {"LC_ALL before LANG", nullptr, "zh_TW.UTF-8", nullptr, "en_US.UTF-8", Language::Chinese},
        {"LC_MESSAGES before LANG", nullptr, nullptr, "en_GB.UTF-8", "zh_CN.UTF-8",
         Language::English},
        {"empty LC_ALL is unset", nullptr, "", nullptr, "en_US.UTF-8", Language::English},
        {"LANGUAGE before the locale", "zh_CN:en", nullptr, nullptr, "en_US.UTF-8",
         Language::Chinese},
        {"LANGUAGE's first known entry", "fr:de:en", nullptr, nullptr, "zh_CN.UTF-8",
         Language::English},
        {"LANGUAGE ignored under C", "en", nullptr, nullptr, "C.UTF-8", Language::Chinese},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LanguageOfLocale(row.language, row.lcAll, row.lcMessages, row.lang),
                  row.expected);
    }
}

TEST(LanguageTest, LangOptionIsTakenOutBeforeTheDoubleDash) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        // An accepted row keeps at least the program's name, so an empty list can stand for
        // refusal.
        std::vector<std::string> left;  // empty: refused
        Language expected;
    };
    const Row rows[] = {
        {"before the verb",
         {"tarvelon", "--lang", "en", "read", "x.png"},
         {"tarvelon", "read", "x.png"},
         Language::English},
        {"joined, any case",
         {"tarvelon", "read", "--lang=ZH", "x.png"},
         {"tarvelon", "read", "x.png"},
         Language::Chinese},
        {"the last wins",
         {"tarvelon", "--lang", "zh", "--lang=en"},
         {"tarvelon"},
         Language::English},
        {"data after --",
         {"tarvelon", "draw", "-o", "a.png", "--", "--lang", "en"},
         {"tarvelon", "draw", "-o", "a.png", "--", "--lang", "en"},
         Language::Chinese},
        {"no value", {"tarvelon", "read", "--lang"}, {}, Language::Chinese},
        {"unknown language", {"tarvelon", "--lang=de", "read"}, {}, Language::Chinese},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The language is shared by the whole process, so each row starts from Chinese; an English
        // result can then come only from the row's own option.
        SetLanguage(Language::Chinese);
        // argv needs writable characters and the rows are const, hence the copy. The pointers lead
        // into these strings, so storage must not be changed or resized while argv is in use.
        std::vector<std::string> storage = row.args;
        std::vector<char*> argv;
        for (std::string& arg : storage) argv.push_back(arg.data());
        // The list ends in a null pointer as main's does; it is not counted in the argc passed
        // below.
        argv.push_back(nullptr);
        std::string error;
        const int argc = TakeLanguageOption(int(storage.size()), argv.data(), &error);
        if (row.left.empty()) {
            EXPECT_EQ(argc, -1);
            EXPECT_FALSE(error.empty());
            continue;
        }
        // The loop below indexes both lists by argc, so a wrong count has to end the test here.
        ASSERT_EQ(argc, int(row.left.size()));
        // The closing null has to move down with the arguments: {"tarvelon", "--lang", "zh",
        // "--lang=en"} shrinks from 4 to 1, and argv[1] must then be null.
        EXPECT_EQ(argv[argc], nullptr);
        for (int i = 0; i < argc; ++i) EXPECT_EQ(argv[i], row.left[i]);
        if (row.expected == Language::English) {
            EXPECT_EQ(CurrentLanguage(), Language::English);
        }
    }
    // Put back, so that the last row's language does not reach the tests that run after this one.
    SetLanguage(Language::Chinese);
}

TEST(LanguageTest, FormatMessageFillsNumberedMarkersInAnyOrder) {
    EXPECT_EQ(FormatMessage("cannot read %1: %2", {"'a.png'", "not a picture"}),
              "cannot read 'a.png': not a picture");
    // Translations may put the arguments in another order; a marker without an argument
    // and a lone % stay as they are.
    EXPECT_EQ(FormatMessage("%2 (%1) 100% %3", {"one", "two"}), "two (one) 100% %3");
}

TEST(LanguageTest, EveryFailureHasOneCodeAndBothTexts) {
    std::set<std::string> codes;
    // The kinds are walked by number, so they must run without gaps from None to Encrypted; a kind
    // added after Encrypted is checked only once this bound names it.
    for (int k = int(ErrorKind::None) + 1; k <= int(ErrorKind::Encrypted); ++k) {
        const auto kind = ErrorKind(k);
        SCOPED_TRACE(ErrorName(kind));
        // insert reports false for a code already in the set, which is how a shared code shows up.
        EXPECT_TRUE(codes.insert(ErrorCode(kind)).second) << "two kinds share a code";
        EXPECT_NE(std::string(ErrorCode(kind)), "unknown");
        const std::string chinese = ErrorText(kind, "zh");
        const std::string english = ErrorText(kind, "en");
        EXPECT_EQ(ErrorText(kind), chinese);
        EXPECT_FALSE(english.empty());
        // The reader's findings are the only Chinese texts; English has none.
        EXPECT_EQ(english.find("错误"), std::string::npos);
    }
    // The seed's one text for two causes has two English ones.
    EXPECT_EQ(ErrorText(ErrorKind::ElementCount), ErrorText(ErrorKind::CheckCharacterWrong));
    EXPECT_NE(ErrorText(ErrorKind::ElementCount, "en"),
              ErrorText(ErrorKind::CheckCharacterWrong, "en"));
    // Codes are written with hyphens and names with underscores, so one cannot stand in for the
    // other.
    EXPECT_STREQ(ErrorCode(ErrorKind::NoSymbol), "no-symbol");
    EXPECT_STREQ(ErrorName(ErrorKind::NoSymbol), "no_symbol");
    EXPECT_EQ(ErrorText(ErrorKind::NoSymbol), "错误: 条码区域空白");
}

TEST(LanguageTest, ReaderTextsAreShownInTheLanguage) {
    // The text goes in as UTF-16 and comes out as UTF-8. Both the leading word and the finding
    // after the colon are translated, and the leading word alone is a text too.
    EXPECT_EQ(ReaderTextIn(u"错误: 条码区域空白", Language::English), "error: no barcode here");
    EXPECT_EQ(ReaderTextIn(u"错误", Language::English), "error");
    EXPECT_EQ(ReaderTextIn(u"错误: 条码无效", Language::Chinese), "错误: 条码无效");
    // Data read is no text of the reader's.
    EXPECT_EQ(ReaderTextIn(u"HELLO", Language::English), "HELLO");
}

}  // namespace
}  // namespace tarvelon
