#include "scan/scan_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "reader/decode_row.h"
#include "scan/locate.h"
#include "support/luma_symbol.h"

namespace tarvelon {
namespace {

using testing::BlankLuma;
using testing::DrawLumaSymbol;
using testing::LumaPicture;
using testing::LumaSymbolStyle;

double AngleGap(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360 - d);
}

struct Case {
    const char* name;
    LumaSymbolStyle style;
};

// Each row is one way a real picture differs from a clean drawing; every one must read, with
// its direction.
TEST(ScanPicture, ReadsSymbolsOfEveryStyleAndAngle) {
    const Case cases[] = {
        {"upright", {}},
        {"turned 30 degrees", {.angleDeg = 30}},
        {"turned 45 degrees", {.angleDeg = 45}},
        {"read top to bottom", {.angleDeg = 90}},
        {"upside down", {.angleDeg = 180}},
        {"turned 250 degrees", {.angleDeg = 250}},
        {"ratio 2:1", {.ratio = 2}},
        {"small module", {.modulePx = 1.4, .ratio = 2.5}},
        {"ink gain", {.modulePx = 3, .barGainPx = 1.2}},
        {"thin bars", {.modulePx = 3, .barGainPx = -1.2}},
        {"low contrast", {.bar = 110, .space = 150}},
        {"inverted", {.bar = 230, .space = 30}},
        {"short quiet zones", {.quietModules = 3.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = BlankLuma(640, 640);
        DrawLumaSymbol(&picture, u"*TARVELON-39*", 320, 320, c.style);
        const ScanResult result = ScanPicture(picture.View());
        ASSERT_EQ(result.symbols.size(), 1u);
        EXPECT_EQ(result.symbols[0].text, u"TARVELON-39");
        EXPECT_LT(AngleGap(result.symbols[0].angleDeg, c.style.angleDeg), 2.5);
        EXPECT_GE(result.symbols[0].linesAgreed, 2);
        EXPECT_TRUE(result.failure.empty());
    }
}

// Bars many times wider than the locating blocks and the edge finder's neighbourhood, with
// the quiet zones cut short or gone (a close-up, a drawing cropped to its bars): they read,
// and their corners are in the picture's own pixels.
TEST(ScanPicture, ReadsModulesOfManyPixels) {
    struct Wide {
        const char* name;
        LumaSymbolStyle style;
        std::int32_t width, height;
    };
    // "*A1*": 4 characters of 16 modules less the last gap, 63 modules.
    const Wide cases[] = {
        {"24 pixels, quiet zones of two modules",
         {.modulePx = 24, .heightPx = 300, .quietModules = 2}, 63 * 24 + 4 * 24, 400},
        {"24 pixels, read top to bottom",
         {.modulePx = 24, .angleDeg = 90, .heightPx = 300, .quietModules = 2}, 400, 63 * 24 + 4 * 24},
        {"40 pixels, ratio 2:1, cropped to the bars",
         {.modulePx = 40, .ratio = 2, .heightPx = 240, .quietModules = 0}, 51 * 40, 240},
        {"12 pixels, turned 30 degrees",
         {.modulePx = 12, .angleDeg = 30, .heightPx = 200, .quietModules = 3}, 900, 700},
    };
    for (const Wide& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = BlankLuma(c.width, c.height);
        DrawLumaSymbol(&picture, u"*A1*", c.width / 2.0, c.height / 2.0, c.style);
        const ScanResult result = ScanPicture(picture.View());
        ASSERT_EQ(result.symbols.size(), 1u);
        EXPECT_EQ(result.symbols[0].text, u"A1");
        EXPECT_LT(AngleGap(result.symbols[0].angleDeg, c.style.angleDeg), 2.5);
        const auto& corners = result.symbols[0].corners;
        const double length = std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y);
        const double modules = c.style.ratio == 2 ? 51 : 63;
        EXPECT_NEAR(length, modules * c.style.modulePx, 2 * c.style.modulePx);
    }
}

// Narrow elements of a pixel or less, where edges no longer separate the elements and the
// characters are fitted to the grey profile: dark on light and light on dark, and a symbol of
// one character, whose line shows only some twenty narrow elements.
TEST(ScanPicture, ReadsModulesOfAPixelOrLess) {
    struct Tiny {
        const char* name;
        std::u16string_view text;
        LumaSymbolStyle style;
    };
    const Tiny cases[] = {
        {"0.9 pixels", u"*A1-P%3*", {.modulePx = 0.9, .ratio = 2.5, .heightPx = 30}},
        {"0.9 pixels, inverted",
         u"*A1-P%3*",
         {.modulePx = 0.9, .ratio = 2.5, .heightPx = 30, .bar = 230, .space = 30}},
        {"1 pixel, one character", u"*Z*", {.modulePx = 1, .ratio = 2.5, .heightPx = 30}},
        {"1 pixel, one character, inverted",
         u"*Z*",
         {.modulePx = 1, .ratio = 2.5, .heightPx = 30, .bar = 230, .space = 30}},
    };
    for (const Tiny& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = BlankLuma(160, 40, c.style.bar > c.style.space ? 30 : 235);
        DrawLumaSymbol(&picture, c.text, 80.3, 20, c.style);
        const ScanResult result = ScanPicture(picture.View());
        ASSERT_EQ(result.symbols.size(), 1u);
        EXPECT_EQ(result.symbols[0].text, c.text.substr(1, c.text.size() - 2));
    }
}

TEST(ScanPicture, CornersFrameTheBarsInReadingOrder) {
    auto picture = BlankLuma(400, 300);
    DrawLumaSymbol(&picture, u"*AB12*", 200, 150, {.modulePx = 3, .heightPx = 60});
    const ScanResult result = ScanPicture(picture.View());
    ASSERT_EQ(result.symbols.size(), 1u);
    const auto& c = result.symbols[0].corners;
    // 6 characters of 16 modules less the last gap: 95 modules, 285 pixels.
    EXPECT_NEAR(c[0].x, 200 - 142.5, 3);
    EXPECT_NEAR(c[1].x, 200 + 142.5, 3);
    EXPECT_LT(c[0].y, c[3].y);  // start-top above start-bottom
    EXPECT_NEAR(c[1].y, c[0].y, 4);
    EXPECT_GT(c[3].y - c[0].y, 20);
}

TEST(ScanPicture, FindsEverySymbolTopToBottom) {
    auto picture = BlankLuma(500, 400);
    DrawLumaSymbol(&picture, u"*LOWER*", 250, 300, {.angleDeg = 20});
    DrawLumaSymbol(&picture, u"*UPPER*", 250, 90, {.angleDeg = 200});
    const ScanResult result = ScanPicture(picture.View());
    ASSERT_EQ(result.symbols.size(), 2u);
    EXPECT_EQ(result.symbols[0].text, u"UPPER");
    EXPECT_EQ(result.symbols[1].text, u"LOWER");
}

// A scratch across the bars spoils every scan line somewhere; the lines together still hold
// every character.
TEST(ScanPicture, CombinesLinesThatEachReadPart) {
    auto picture = BlankLuma(480, 240);
    DrawLumaSymbol(&picture, u"*SCRATCH1*", 240, 120, {.modulePx = 2, .heightPx = 50});
    for (int y = 95; y < 145; ++y) {
        const int x = 100 + (y - 95) * 6;
        for (int dx = 0; dx < 4; ++dx) picture.pixels[std::size_t(y) * 480 + x + dx] = 235;
    }
    const ScanResult result = ScanPicture(picture.View());
    ASSERT_EQ(result.symbols.size(), 1u);
    EXPECT_EQ(result.symbols[0].text, u"SCRATCH1");
}

TEST(ScanPicture, ReportsNothingOnPicturesWithoutCode39) {
    std::mt19937 random(39);
    struct Negative {
        const char* name;
        testing::LumaPicture picture;
    };
    std::vector<Negative> negatives;
    negatives.push_back({"plain", BlankLuma(300, 200)});
    auto noise = BlankLuma(300, 200);
    for (auto& p : noise.pixels) p = std::uint8_t(random() % 256);
    negatives.push_back({"noise", noise});
    auto stripes = BlankLuma(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            stripes.pixels[std::size_t(y) * 300 + x] = x % 11 < 3 ? 0 : 255;
    negatives.push_back({"stripes every 11 pixels", stripes});
    auto grating = BlankLuma(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            grating.pixels[std::size_t(y) * 300 + x] =
                std::uint8_t(128 + 100 * std::sin((x + y) * 0.9));
    negatives.push_back({"grating", grating});
    auto randomBars = BlankLuma(400, 100);
    for (int x = 20; x < 380;) {
        const int bar = 1 + int(random() % 6), space = 1 + int(random() % 6);
        for (int y = 20; y < 80; ++y)
            for (int dx = 0; dx < bar && x + dx < 380; ++dx)
                randomBars.pixels[std::size_t(y) * 400 + x + dx] = 20;
        x += bar + space;
    }
    negatives.push_back({"random bars", randomBars});
    for (const Negative& n : negatives) {
        SCOPED_TRACE(n.name);
        const ScanResult result = ScanPicture(n.picture.View());
        EXPECT_TRUE(result.symbols.empty());
        EXPECT_TRUE(IsReadError(result.failure));
    }
}

TEST(ScanPicture, FailureTextTellsBlankFromDamaged) {
    EXPECT_EQ(ScanPicture(BlankLuma(200, 100).View()).failure, kErrorBlank);
    // A symbol whose middle is wiped out: its start and stop are there, so it is not blank.
    auto picture = BlankLuma(480, 200);
    DrawLumaSymbol(&picture, u"*WIPED-OUT*", 240, 100, {});
    for (int y = 0; y < 200; ++y)
        for (int x = 200; x < 280; ++x) picture.pixels[std::size_t(y) * 480 + x] = 235;
    const ScanResult result = ScanPicture(picture.View());
    EXPECT_TRUE(result.symbols.empty());
    EXPECT_TRUE(IsReadError(result.failure));
    EXPECT_NE(result.failure, kErrorBlank);
}

TEST(ScanPicture, DegenerateViewsAreBlank) {
    const std::uint8_t pixel = 0;
    for (const LumaView view : {LumaView{}, LumaView{&pixel, 1, 1, 1}, LumaView{&pixel, 0, 5, 0},
                                LumaView{&pixel, 4, 1, 2}}) {
        EXPECT_EQ(ScanPicture(view).failure, kErrorBlank);
    }
}

void AddNoise(LumaPicture* picture, int amplitude, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    for (std::uint8_t& p : picture->pixels) p = std::uint8_t(std::clamp(p + noise(random), 0, 255));
}

// A picture of texture throughout is not scanned in full along its rows and columns, which
// would cost more than a photo; noise and grain must be told from plain pictures, and a symbol
// too faint to read in such noise must still not be reported as blank.
TEST(ScanPicture, TextureThroughoutIsProbedOnly) {
    struct Row {
        const char* name;
        std::uint8_t ground;
        int noise;
        bool texture;
    };
    const Row rows[] = {
        {"random noise", 128, 128, true},
        {"grain of a plain surface", 150, 25, true},
        {"plain white", 235, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LumaPicture picture = BlankLuma(640, 480, row.ground);
        AddNoise(&picture, row.noise, 5);
        bool texture = !row.texture;
        scan::LocateCandidates(picture.View(), &texture);
        EXPECT_EQ(texture, row.texture);
    }
    LumaPicture faint = BlankLuma(640, 480, 150);
    LumaSymbolStyle style;
    style.modulePx = 3;
    style.heightPx = 120;
    style.bar = 110;
    style.space = 150;
    DrawLumaSymbol(&faint, u"*FAINT-39*", 320, 240, style);
    AddNoise(&faint, 60, 5);
    bool texture = false;
    scan::LocateCandidates(faint.View(), &texture);
    EXPECT_TRUE(texture);
    const ScanResult result = ScanPicture(faint.View());
    EXPECT_TRUE(result.symbols.empty());
    EXPECT_NE(result.failure, kErrorBlank);
}

// Stripes, a ramp of steps and a screen of lines carry an edge of one direction in every
// block; bars too wide for the blocks leave blocks inside them with none, whatever fills the
// rest of the picture. The halved pictures are scanned only for the latter.
TEST(LocateCandidates, ToldWhereEveryBlockCarriesEdges) {
    struct Row {
        const char* name;
        std::int32_t width, height;
        int kind;  // 0 stripes every 11 px, 1 a diagonal ramp of steps, 2 stripes of 8 px
        bool barsEverywhere;
    };
    const Row rows[] = {
        {"a dark column every 11 pixels", 640, 480, 0, true},
        {"a diagonal ramp of steps", 640, 480, 1, true},
        {"stripes of 8 pixels, turned", 800, 600, 2, true},
        {"stripes in a picture of few blocks", 40, 40, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LumaPicture picture = BlankLuma(row.width, row.height);
        for (std::int32_t y = 0; y < row.height; ++y)
            for (std::int32_t x = 0; x < row.width; ++x) {
                std::uint8_t& p = picture.pixels[std::size_t(y) * row.width + x];
                if (row.kind == 0) p = x % 11 == 0 ? 0 : 255;
                if (row.kind == 1) p = std::uint8_t(200 + (x + y) % 7);
                if (row.kind == 2) p = (x + y / 3) % 16 < 8 ? 30 : 220;
            }
        bool bars = !row.barsEverywhere;
        scan::LocateCandidates(picture.View(), nullptr, scan::kLocateSamples, &bars);
        EXPECT_EQ(bars, row.barsEverywhere);
    }
    // Bars of 40 pixels cropped tight, and narrow bars on paper: both leave blocks without an
    // edge, and both read.
    struct Symbol {
        const char* name;
        LumaSymbolStyle style;
        std::int32_t width, height;
    };
    const Symbol symbols[] = {
        {"40 pixels, cropped to the bars",
         {.modulePx = 40, .ratio = 2, .heightPx = 240, .quietModules = 0}, 51 * 40, 240},
        {"2 pixels on paper", {}, 640, 480},
    };
    for (const Symbol& c : symbols) {
        SCOPED_TRACE(c.name);
        auto picture = BlankLuma(c.width, c.height);
        DrawLumaSymbol(&picture, u"*A1*", c.width / 2.0, c.height / 2.0, c.style);
        bool bars = true;
        scan::LocateCandidates(picture.View(), nullptr, scan::kLocateSamples, &bars);
        EXPECT_FALSE(bars);
        const ScanResult result = ScanPicture(picture.View());
        ASSERT_EQ(result.symbols.size(), 1u);
        EXPECT_EQ(result.symbols[0].text, u"A1");
    }
}

// A block with no edge stays plain when the picture is halved, so it needs no halved level;
// one with the faintest edge a halved level reads (a wide bar blurred over many pixels rises a
// grey level every two pixels) must not count as plain. Stripes of two pixels are plain to the
// every-other-pixel grid of a large picture: halving averages them to one grey.
TEST(LocateCandidates, MapsBlocksWithoutEdges) {
    struct Row {
        const char* name;
        std::int32_t width, height;
        int kind;  // 0 plain, 1 stripes of 2 px, 2 a ramp of a grey level every 2 px, 3 stripes of
                   // 64 px
        bool someEdged, allEdged, edgedBarLike;
    };
    const Row rows[] = {
        {"plain", 640, 480, 0, false, false, false},
        {"stripes of 2 pixels, every other pixel located", 2400, 1600, 1, false, false, false},
        {"a ramp of a grey level every two pixels", 320, 240, 2, true, true, false},
        {"stripes of 64 pixels", 640, 480, 3, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LumaPicture picture = BlankLuma(row.width, row.height);
        for (std::int32_t y = 0; y < row.height; ++y)
            for (std::int32_t x = 0; x < row.width; ++x) {
                std::uint8_t& p = picture.pixels[std::size_t(y) * row.width + x];
                if (row.kind == 1) p = x % 2 == 0 ? 30 : 220;
                if (row.kind == 2) p = std::uint8_t(60 + x / 2);
                if (row.kind == 3) p = x % 64 < 32 ? 30 : 220;
            }
        scan::BlockMap blocks;
        scan::LocateCandidates(picture.View(), nullptr, scan::kLocateSamples, nullptr, &blocks);
        ASSERT_GT(blocks.cols * blocks.rows, 16);
        ASSERT_EQ(blocks.edged.size(), std::size_t(blocks.cols * blocks.rows));
        int edged = 0;
        for (std::size_t b = 0; b < blocks.edged.size(); ++b) {
            if (!blocks.edged[b]) continue;
            ++edged;
            // Stripes across x: their edges are crossed along x, at angle 0.
            if (row.edgedBarLike) {
                EXPECT_NEAR(blocks.barAngle[b], 0.0, 0.01);
            } else {
                EXPECT_LT(blocks.barAngle[b], 0);
            }
        }
        EXPECT_EQ(edged > 0, row.someEdged);
        EXPECT_EQ(edged == blocks.cols * blocks.rows, row.allEdged);
    }
}

// Upright bars of whole pixels: text (with its "*" frame) from x0, on rows y0 to y1, wide
// elements three modules.
void FillBars(LumaPicture* picture, std::u16string_view text, int x0, int y0, int y1,
              int modulePx) {
    int x = x0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) x += modulePx;
        const std::string_view pattern = Code39Patterns[std::size_t(CharValue(text[i], true))];
        for (int k = 0; k < 9; ++k) {
            const int width = (pattern[k] == '1' ? 3 : 1) * modulePx;
            for (int y = y0; k % 2 == 0 && y < y1; ++y)
                std::fill_n(picture->pixels.begin() + std::ptrdiff_t(y) * picture->widthPx + x,
                            width, std::uint8_t(20));
            x += width;
        }
    }
}

// The halved levels are left out only where the full picture shows that they can show no bars
// it could not. Bars of 100 pixels read only halved; beside them, stripes of two pixels (plain
// to the every-other-pixel grid) make a long edge across the picture where they end, whose
// lines run along the bars and cross none of them: that region explains only blocks of its
// own direction. (When it explained every block, the symbol below it was never read.) A
// picture of over twelve megapixels is located on every third pixel, which misses every edge
// of bars whose edges all fall on multiples of three: to it the picture was plain, and the
// symbol was never read.
TEST(ScanPicture, HalvesWhereBarsTooWideForThePictureMayLie) {
    struct Row {
        const char* name;
        int modulePx;
        std::int32_t width, height;
        int stripePeriodPx;  // over the upper part of the picture; 0: none, -1: bars end to end
    };
    // "*A1*" is 63 modules; three modules of quiet zone each side.
    const Row rows[] = {
        {"on a plain picture", 100, 69 * 100, 600, 0},
        {"from the top of the picture to its bottom", 100, 69 * 100, 600, -1},
        {"below stripes of two pixels", 100, 69 * 100, 600, 2},
        {"edges between the samples of every third pixel", 30, 4200, 2900, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LumaPicture picture = BlankLuma(row.width, row.height);
        for (std::int32_t y = 0; y < row.height * 45 / 100 && row.stripePeriodPx > 0; ++y)
            for (std::int32_t x = 0; x < picture.widthPx; ++x)
                picture.pixels[std::size_t(y) * picture.widthPx + x] =
                    x % row.stripePeriodPx < row.stripePeriodPx / 2 ? 30 : 220;
        // Bars end to end leave no corner: every block with an edge is bar-like, and only the
        // lines across the picture tell the bars from stripes or fine texture.
        const bool endToEnd = row.stripePeriodPx < 0;
        FillBars(&picture, u"*A1*", 3 * row.modulePx, endToEnd ? 0 : row.height * 55 / 100,
                 endToEnd ? row.height : row.height * 95 / 100, row.modulePx);
        const ScanResult result = ScanPicture(picture.View());
        ASSERT_EQ(result.symbols.size(), 1u);
        EXPECT_EQ(result.symbols[0].text, u"A1");
    }
}
}  // namespace
}  // namespace tarvelon
