// The variants against zint, which draws each as a symbology of its own: the bars zint
// draws spell the same symbol characters, and its human-readable line is ours, except where
// a difference is named below.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/narrow_text.h"
#include "symbology/code39.h"
#include "symbology/code39_variants.h"

namespace tarvelon {
namespace {

using testing::Narrow;

std::string RunOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, n);
    return out;
}

// The symbol characters between the start and stop characters of zint's one-row dump (hex
// digits of modules, 1 dark): runs of the narrowest width are narrow elements, the rest wide.
std::string CharsOfDump(const std::string& dump) {
    std::vector<bool> modules;
    for (char c : dump) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (v < 0) continue;
        for (int bit = 3; bit >= 0; --bit) modules.push_back((v >> bit) & 1);
    }
    while (!modules.empty() && !modules.back()) modules.pop_back();
    std::vector<int> runs;
    for (std::size_t i = 0; i < modules.size();) {
        std::size_t j = i;
        while (j < modules.size() && modules[j] == modules[i]) ++j;
        runs.push_back(int(j - i));
        i = j;
    }
    if (runs.empty()) return "?";
    int narrow = runs[0];
    for (int r : runs) narrow = std::min(narrow, r);
    std::string chars;
    // Each character is 9 elements and a narrow gap; the last has no gap after it.
    for (std::size_t i = 0; i + 9 <= runs.size(); i += 10) {
        std::string pattern;
        for (std::size_t k = 0; k < 9; ++k) pattern += runs[i + k] > narrow ? '1' : '0';
        char found = '?';
        for (int v = 0; v < kCode39CharCount; ++v)
            if (Code39Patterns[v] == pattern) found = char(Code39Chars[v]);
        chars += found;
    }
    if (chars.size() < 2 || chars.front() != '*' || chars.back() != '*') return "?" + chars;
    return chars.substr(1, chars.size() - 2);
}

// The text zint prints under the bars, from its SVG.
std::string LineOfSvg(const std::string& svg) {
    const std::size_t text = svg.find("<text");
    if (text == std::string::npos) return {};
    const std::size_t open = svg.find('>', text);
    const std::size_t close = svg.find("</text>", open);
    std::string line = svg.substr(open + 1, close - open - 1);
    const std::size_t first = line.find_first_not_of(" \n\t");
    const std::size_t last = line.find_last_not_of(" \n\t");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

TEST(VariantsAgainstZint, SameSymbolCharactersAndLine) {
    struct Case {
        const char* name;
        Variant variant;
        std::u16string_view data;
        const char* zintArgs;
        const char* zintLine;  // where zint 2.11's line differs from the standard's
    };
    const Case cases[] = {
        {"code32", Variant::Code32, u"93102846", "-b 129 -d 93102846", nullptr},
        {"code32 small", Variant::Code32, u"01234567", "-b 129 -d 01234567", nullptr},
        // The PZN standard prints "PZN - " and the number; zint 2.11 leaves out the space
        // after the dash.
        {"pzn", Variant::Pzn, u"1234567", "-b 52 -d 1234567", "PZN -12345678"},
        {"pzn leading zero", Variant::Pzn, u"0412345", "-b 52 -d 0412345", "PZN -04123455"},
        {"hibc lic", Variant::HibcLic, u"A123BJC5D6E71", "-b 99 -d A123BJC5D6E71", nullptr},
        // HIBC prints a check character that is a space as "_", so that it shows; zint 2.11
        // prints the space.
        {"hibc lic space check", Variant::HibcLic, u"A1230O0", "-b 99 -d A1230O0", "*+A1230O0 *"},
        {"hibc pas", Variant::HibcPas, u"ABC", "-b 99 -d /ABC", nullptr},
        {"logmars", Variant::Logmars, u"ABC123", "-b 50 --vers=1 -d ABC123", nullptr},
        {"logmars space", Variant::Logmars, u"NSN 5305-01-234",
         "-b 50 --vers=1 -d 'NSN 5305-01-234'", nullptr},
        {"vin", Variant::Vin, u"1M8GDM9AXKP042788", "-b 73 -d 1M8GDM9AXKP042788", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VariantSymbol ours = EncodeVariant(c.variant, c.data);
        ASSERT_TRUE(ours.ok()) << Narrow(ours.reason);
        const std::string dump = RunOutput(std::string("zint --dump ") + c.zintArgs);
        ASSERT_FALSE(dump.empty()) << "zint did not run";
        EXPECT_EQ(CharsOfDump(dump), Narrow(ours.symbol));
        const std::string svg =
            RunOutput(std::string("zint --direct --filetype=svg ") + c.zintArgs);
        const std::string line = Narrow(ours.humanReadable);
        EXPECT_EQ(LineOfSvg(svg), c.zintLine ? std::string(c.zintLine) : line);
    }
}

// zint puts the "I" some labels carry before a VIN (its version 1), as our prefix does, and
// prints the VIN alone under the bars; the reading takes it.
TEST(VariantsAgainstZint, VinWithImportPrefixReads) {
    const char* args = "-b 73 --vers=1 -d 1M8GDM9AXKP042788";
    const std::string chars = CharsOfDump(RunOutput(std::string("zint --dump ") + args));
    EXPECT_EQ(chars, "I1M8GDM9AXKP042788");
    const VariantSymbol ours = EncodeVariant(Variant::Vin, u"1M8GDM9AXKP042788", true);
    EXPECT_EQ(Narrow(ours.symbol), chars);
    EXPECT_EQ(LineOfSvg(RunOutput(std::string("zint --direct --filetype=svg ") + args)),
              Narrow(ours.humanReadable));
    std::u16string raw(chars.begin(), chars.end());
    const VariantReading r = InterpretVariant(Variant::Vin, raw);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(Narrow(r.meaning), "1M8GDM9AXKP042788");
}

}  // namespace
}  // namespace tarvelon
