#include "render/print_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "symbology/code39.h"

namespace tarvelon {
namespace {

// Bar and space widths in order, from the layout's bars (the spaces are the holes between
// them), with the inter-character gaps included.
std::vector<double> Elements(const PrintLayout& layout) {
    std::vector<double> widths;
    for (std::size_t i = 0; i < layout.bars.size(); ++i) {
        if (i > 0) {
            const PrintBar& before = layout.bars[i - 1];
            widths.push_back(layout.bars[i].left - (before.left + before.width));
        }
        widths.push_back(layout.bars[i].width);
    }
    return widths;
}

// The widths the layout's own narrow and wide values give for the characters of text
// ("*" frame included).
std::vector<double> ExpectedElements(std::u16string_view text, const PrintLayout& layout) {
    std::vector<double> widths;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) widths.push_back(layout.narrowSpace);
        const std::string_view pattern = Code39Patterns[CharValue(text[i], true)];
        for (int k = 0; k < 9; ++k) {
            const bool wide = pattern[k] == '1';
            if (k % 2 == 0) {
                widths.push_back(wide ? layout.wideBar : layout.narrowBar);
            } else {
                widths.push_back(wide ? layout.wideSpace : layout.narrowSpace);
            }
        }
    }
    return widths;
}

PrintSettings Settings(double moduleMm, double ratio, double reductionMm) {
    PrintSettings settings;
    settings.moduleMm = moduleMm;
    settings.ratio = ratio;
    settings.barReductionMm = reductionMm;
    return settings;
}

// Every raster element is a whole number of pixels strictly within one pixel of what was
// asked for its kind (narrow or wide, bar or space), one width for each kind, and the ratio
// stays where the standard allows it. Catches a wide width rounded on its own (a 4:1 ratio
// at 1.5 px modules), a reduction rounded to whole pixels apart from the module (0.19 mm at
// 300 dpi with 40 % came out 1.6 px off), a reduction that eats a whole bar, and a quiet
// zone or gap off by a pixel.
TEST(LayoutPrintSymbol, RasterWidthsAreWholePixelsWithinAPixel) {
    struct Case {
        const char* name;
        double moduleMm, ratio, reductionShare;
        int dpi;
    };
    const Case cases[] = {
        {"10 mil at 300 dpi", 0.254, 3.0, 0.0, 300},
        {"smallest module at 200 dpi (1.5 px)", 0.19, 3.0, 0.0, 200},
        {"smallest module at 200 dpi, 40 % reduction", 0.19, 3.0, 0.4, 200},
        {"smallest module at 300 dpi, 40 % reduction", 0.19, 3.0, 0.4, 300},
        {"10 mil at 300 dpi, 30 % reduction", 0.254, 2.2, 0.3, 300},
        {"ratio 2.2 at 300 dpi", 0.3, 2.2, 0.2, 300},
        {"ratio 2.0 for a large module", 0.5, 2.0, 0.0, 300},
        {"ratio 2.0 for a large module, 40 % reduction", 0.75, 2.0, 0.4, 300},
        {"large module at 600 dpi, 40 % reduction", 1.0, 2.5, 0.4, 600},
        {"72 dpi, one-pixel module with reduction", 0.353, 3.0, 0.4, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintSettings settings = Settings(c.moduleMm, c.ratio, c.moduleMm * c.reductionShare);
        const PrintLayout layout = LayoutPrintSymbol(u"A1$Z", settings, RasterDevice(c.dpi));
        ASSERT_TRUE(layout.ok());
        const double perMm = c.dpi / kMmPerInch;
        const double narrow = c.moduleMm * perMm, wide = narrow * c.ratio;
        const double reduction = settings.barReductionMm * perMm;
        const double got[4] = {layout.narrowBar, layout.wideBar, layout.narrowSpace,
                               layout.wideSpace};
        const double asked[4] = {narrow - reduction, wide - reduction, narrow + reduction,
                                 wide + reduction};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(got[k], std::round(got[k])) << "element kind " << k;
            EXPECT_GE(got[k], 1.0) << "element kind " << k;
            EXPECT_LT(std::abs(got[k] - asked[k]), 1.0) << "element kind " << k;
        }
        const double ratio =
            (layout.wideBar + layout.wideSpace) / (layout.narrowBar + layout.narrowSpace);
        EXPECT_GE(ratio, MinRatioFor(c.moduleMm) - 1e-9);
        EXPECT_LE(ratio, kMaxRatio + 1e-9);
        EXPECT_EQ(Elements(layout), ExpectedElements(u"*A1$Z*", layout));
        const double quietZone = settings.quietZoneModules * narrow;
        const PrintBar& last = layout.bars.back();
        for (double q : {layout.bars.front().left, layout.labelWidth - (last.left + last.width)}) {
            EXPECT_EQ(q, std::round(q));
            EXPECT_GE(q, quietZone - 1e-9);
            EXPECT_LT(q, quietZone + 1);
        }
        EXPECT_EQ(layout.labelHeight, std::round(layout.labelHeight));
    }
}

// Of the roundings within a pixel, the one chosen keeps narrow and wide apart for readers,
// in the file and once the printer's ink spread has widened the bars by the reduction.
// Each row names the choice a simpler rule makes instead.
TEST(LayoutPrintSymbol, RasterWidthsChosenForReaders) {
    struct Case {
        const char* name;
        double moduleMm, ratio, reductionShare;
        int dpi;
        double narrowBar, wideBar, narrowSpace, wideSpace;
    };
    const Case cases[] = {
        // Each width rounded alone gives 2 and 4 px, a ratio of 2, under the standard's 2.2.
        {"1.5 px module, ratio 3", 0.19, 3.0, 0.0, 200, 2, 5, 2, 5},
        // The reduction rounded down to none gave 2, 5, 2 and 5 px: printed, the bars came out
        // 0.6 px too wide and the spaces as much too narrow.
        {"1.5 px module, 40 % reduction", 0.19, 3.0, 0.4, 200, 1, 4, 2, 5},
        // Ranked by the characters' length, 3, 8, 3 and 9 px tie with these: the narrow space
        // 0.9 px short beside a narrow bar 0.9 px long, 1.8 px apart once printed.
        {"3 px module, 30 % reduction", 0.254, 3.0, 0.3, 300, 3, 9, 4, 9},
        // Rounded to the nearest, the narrow bar is 3 px and the wide space 11: over three
        // narrow bars, which ZXing refuses in $ / + %. With a narrow bar of 4, a narrow space
        // of 4 leaves the two 1.6 px (0.4 module) apart once printed.
        {"3.9 px module, ratio 2.5, 20 % reduction", 0.33, 2.5, 0.2, 300, 4, 9, 5, 11},
        {"large module, all to the nearest pixel", 1.0, 2.5, 0.4, 600, 14, 50, 33, 69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintSettings settings = Settings(c.moduleMm, c.ratio, c.moduleMm * c.reductionShare);
        const PrintLayout layout = LayoutPrintSymbol(u"A1$Z", settings, RasterDevice(c.dpi));
        ASSERT_TRUE(layout.ok());
        EXPECT_EQ(layout.narrowBar, c.narrowBar);
        EXPECT_EQ(layout.wideBar, c.wideBar);
        EXPECT_EQ(layout.narrowSpace, c.narrowSpace);
        EXPECT_EQ(layout.wideSpace, c.wideSpace);
    }
}

// In vector units the widths are exactly the request: a symbol of c characters is
// c (3 wide + 6 narrow) + (c - 1) narrow long, less the reduction of its last bar (every
// other bar's loss is a space's gain), plus ten modules on each side.
TEST(LayoutPrintSymbol, VectorWidthsAreExact) {
    const PrintSettings settings = Settings(0.3, 2.5, 0.06);
    const PrintLayout layout = LayoutPrintSymbol(u"HELLO", settings, kVectorDevice);
    ASSERT_TRUE(layout.ok());
    EXPECT_DOUBLE_EQ(layout.narrowBar, 0.24);
    EXPECT_DOUBLE_EQ(layout.narrowSpace, 0.36);
    EXPECT_DOUBLE_EQ(layout.wideBar, 0.69);
    EXPECT_DOUBLE_EQ(layout.wideSpace, 0.81);
    const int c = 7;
    const double symbolMm = c * (3 * 0.75 + 6 * 0.3) + (c - 1) * 0.3 - 0.06;
    EXPECT_NEAR(layout.labelWidth, symbolMm + 2 * 10 * 0.3, 1e-9);
    const std::vector<double> got = Elements(layout), want = ExpectedElements(u"*HELLO*", layout);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

// The default height is the larger of 15 % of the symbol's length and 6.35 mm; a height
// given is kept as it is.
TEST(LayoutPrintSymbol, Height) {
    struct Case {
        const char* name;
        std::u16string data;
        double heightMm;
        double expectedMm;
    };
    // 0.254 mm module, ratio 3: a character is 16 modules with its gap.
    const double longData = (2 + 40) * 16 * 0.254 - 0.254;
    const Case cases[] = {
        {"short data: the floor", u"A", 0, kMinDefaultHeightMm},
        {"long data: 15 % of its length", std::u16string(40, u'7'), 0, 0.15 * longData},
        {"given height", u"A", 12.5, 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintSettings settings;
        settings.heightMm = c.heightMm;
        const PrintLayout layout = LayoutPrintSymbol(c.data, settings, kVectorDevice);
        EXPECT_NEAR(layout.barsHeight, c.expectedMm, 1e-9);
    }
}

TEST(LayoutPrintSymbol, TextAndCheckCharacter) {
    PrintSettings settings;
    settings.checkChar = true;
    const PrintLayout layout = LayoutPrintSymbol(u"a1", settings, kVectorDevice);
    // A = 10, 1 = 1: the check character has value 11, "B"; it is drawn and printed.
    EXPECT_EQ(layout.text, u"A1B");
    EXPECT_EQ(layout.bars.size(), 5u * 5u);
    EXPECT_NEAR(layout.textCentreX, layout.labelWidth / 2, 1e-9);
    EXPECT_GT(layout.textBaseline, layout.barsTop + layout.barsHeight);
    EXPECT_LT(layout.textBaseline, layout.labelHeight);

    settings.humanReadable = false;
    const PrintLayout bare = LayoutPrintSymbol(u"a1", settings, kVectorDevice);
    EXPECT_TRUE(bare.text.empty());
    EXPECT_LT(bare.labelHeight, layout.labelHeight);
}

TEST(LayoutPrintSymbol, RefusedData) {
    struct Case {
        const char* name;
        std::u16string data;
        std::u16string error;
    };
    const Case cases[] = {
        {"empty", u"", u"no data to draw"},
        {"star", u"A*B", u"* 字符无效"},
        {"lower case is fine, # is not", u"ab#", u"# 字符无效"},
        {"a whole surrogate pair", u"A\U0001F600", u"\U0001F600 字符无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintLayout layout = LayoutPrintSymbol(c.data, PrintSettings{}, kVectorDevice);
        EXPECT_FALSE(layout.ok());
        EXPECT_EQ(layout.error, c.error);
        EXPECT_TRUE(layout.bars.empty());
    }
}

}  // namespace
}  // namespace tarvelon
