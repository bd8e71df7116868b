// The drawing of bars alone on plain pixels, which draw's quick path writes without Qt,
// against the QImage canvas's pixels for the same drawing.
#include "render/bar_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "canvas/qimage_canvas.h"
#include "canvas/qt_text.h"
#include "symbology/code39.h"

namespace tarvelon {
namespace {

// The QImage canvas sized as draw sizes it for bars alone, after DrawBarcode.
QImage DrawnOnQImage(std::u16string_view data, int printOptimize, int scale) {
    const BarOptions options{printOptimize, 0, 0};
    QImageCanvas canvas(
        QSize(int(SymbolWidthPx(std::int64_t(data.size()), options)), SymbolHeightPx(options)),
        scale);
    DrawBarcode(canvas, data, options, QtUpperCaseUnit);
    return canvas.Image();
}

TEST(BarPicture, SamePixelsAsTheQImageCanvas) {
    // Would catch a cell filled once instead of scale x scale times, a row or column off by
    // one at a scale, a background that is not opaque white, or a width short of the quiet
    // zone.
    struct Case {
        const char* name;
        std::u16string data;
    };
    const Case cases[] = {
        {"every data character", std::u16string(Code39Chars.substr(0, 43))},
        {"one character", u"7"},
        {"lower case, drawn as capitals", u"hello-world"},
        {"a Unicode lower case that Qt upper-cases to a data character", u"\u0131x"},
    };
    // One picture for every drawing, as a batch reuses it: a drawing must leave nothing of
    // a larger one before it.
    RgbPicture picture;
    for (const Case& c : cases) {
        for (int printOptimize : {0, 1}) {
            for (int scale : {1, 2, 3, 7, 20}) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << ", P" << printOptimize << ", scale " << scale);
                ASSERT_TRUE(DrawBarsOnly(c.data, printOptimize, scale, QtUpperCaseUnit, picture));
                const RgbPicture* plain = &picture;
                const QImage image = DrawnOnQImage(c.data, printOptimize, scale);
                ASSERT_EQ(plain->widthPx, image.width());
                ASSERT_EQ(plain->heightPx, image.height());
                int differing = 0;
                for (int y = 0; y < image.height(); ++y) {
                    differing += std::memcmp(image.constScanLine(y),
                                             plain->pixels.data() + std::size_t(y) * plain->widthPx,
                                             std::size_t(image.width()) * 4) != 0;
                }
                EXPECT_EQ(differing, 0) << "rows that differ";
            }
        }
    }
}

TEST(BarPicture, RefusesWhatWouldBePrinted) {
    // The renderer prints the error text for a character outside the data characters; a
    // drawing of bars alone has no text to print and must say so before it draws.
    struct Case {
        const char* name;
        std::u16string data;
    };
    const Case cases[] = {
        {"empty", u""},
        {"the start character", u"A*B"},
        {"punctuation", u"AB#"},
        {"a control character", u"A\tB"},
        {"beyond ASCII", u"\u00e9"},
        {"half a surrogate pair", u"A\xD83D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbPicture picture;
        EXPECT_FALSE(DrawBarsOnly(c.data, 1, 1, QtUpperCaseUnit, picture));
        EXPECT_FALSE(DrawBarsOnly(c.data, 0, 3, AsciiUpperCase, picture));
        EXPECT_TRUE(picture.pixels.empty()) << "drawn before the data was checked";
    }
    // Without Qt's upper-casing a dotless i is no data character.
    RgbPicture picture;
    EXPECT_FALSE(DrawBarsOnly(u"\u0131", 1, 1, AsciiUpperCase, picture));
}

}  // namespace
}  // namespace tarvelon
