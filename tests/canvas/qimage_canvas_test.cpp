/*
 * Draws lines, text and pictures on a canvas backed by a QImage and reads single pixels back to
 * check them. Line, Print and SetPicture change the pen, the printed bounds and the pixels, and
 * Cls takes the pen, bounds and drawings back to the start but keeps the picture. Positions are in
 * canvas units, while Image() holds scale times as many pixels each way. Every canvas test builds
 * its own canvas, so no state passes between tests. The last test covers upper casing and the
 * conversion of UTF-16 text to QString and back.
 */
#include "canvas/qimage_canvas.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>

#include "canvas/qt_text.h"

namespace tarvelon {
namespace {

TEST(QImageCanvas, StartsWhiteAtTheDesignSize) {
    const QImageCanvas canvas;
    EXPECT_EQ(canvas.SizePx(), QSize(405, 63));
    EXPECT_EQ(canvas.Point(0, 0), kWhite);
    EXPECT_EQ(canvas.Point(404, 62), kWhite);
    // One step past each edge, since the last column is 404 and the last row 62. The first pair
    // spells out its type because the bare braces after it have none to deduce.
    for (auto [x, y] : {std::pair{-1, 0}, {405, 0}, {0, -1}, {0, 63}, {100000, 5}}) {
        EXPECT_EQ(canvas.Point(x, y), kOutside) << x << "," << y;
    }
}

// The end row is left out in either direction: 1 to 50 paints rows 1 to 49, and 5 up to 2 paints
// 5, 4 and 3.
TEST(QImageCanvas, LinePaintsExactColourWithoutItsEndPoint) {
    QImageCanvas canvas;
    canvas.Line(10, 1, 10, 50, kBlack);
    canvas.Line(12, 5, 12, 2, 0x00336699);  // upwards: rows 5 down to 3
    EXPECT_EQ(canvas.Point(10, 0), kWhite);
    EXPECT_EQ(canvas.Point(10, 1), kBlack);
    EXPECT_EQ(canvas.Point(10, 49), kBlack);
    EXPECT_EQ(canvas.Point(10, 50), kWhite);
    EXPECT_EQ(canvas.Point(9, 20), kWhite);
    EXPECT_EQ(canvas.Point(11, 20), kWhite);
    EXPECT_EQ(canvas.Point(12, 5), 0x00336699);
    EXPECT_EQ(canvas.Point(12, 3), 0x00336699);
    EXPECT_EQ(canvas.Point(12, 2), kWhite);
    // 0x00BBGGRR: red in the low byte.
    EXPECT_EQ(qRed(canvas.Image().pixel(12, 4)), 0x99);
    EXPECT_EQ(qBlue(canvas.Image().pixel(12, 4)), 0x33);
}

TEST(QImageCanvas, LinesOffTheCanvasAreClipped) {
    QImageCanvas canvas;
    canvas.Line(-5, 1, -5, 50, kBlack);
    canvas.Line(405, 1, 405, 50, kBlack);
    canvas.Line(3, -1000000, 3, 1000000, kBlack);
    canvas.Line(-10, -10, 30, 30, kBlack);
    EXPECT_EQ(canvas.Point(3, 0), kBlack);
    EXPECT_EQ(canvas.Point(3, 62), kBlack);
    EXPECT_EQ(canvas.Point(0, 0), kBlack);  // the diagonal crosses the corner
    // Column 404 stays white, so the line at 405 is dropped rather than pulled in to the edge.
    EXPECT_EQ(canvas.Point(404, 10), kWhite);
}

TEST(QImageCanvas, PrintMovesThePenAndClsResetsIt) {
    QImageCanvas canvas;
    canvas.SetCurrentX(49);
    canvas.SetCurrentY(50);
    canvas.Print(u"A1", PrintForm::StayOnLine);
    EXPECT_GT(canvas.CurrentX(), 49);
    EXPECT_EQ(canvas.CurrentY(), 50);
    // Read before the next Print, because EndLine puts the pen back at 0. The bounds must then
    // reach past this value, which shows that the second text continued the first.
    const double afterText = canvas.CurrentX();
    canvas.Print(u"_B", PrintForm::EndLine);
    EXPECT_EQ(canvas.CurrentX(), 0);
    EXPECT_GT(canvas.CurrentY(), 50);
    EXPECT_GT(canvas.PrintedBounds().right(), afterText);
    bool anyInk = false;
    for (int x = 49; x < 60; ++x) {
        // Rows stop at 62: below the canvas Point gives kOutside, which is no sign of ink.
        for (int y = 50; y < 63; ++y) anyInk |= canvas.Point(x, y) != kWhite;
    }
    EXPECT_TRUE(anyInk);
    canvas.Cls();
    EXPECT_EQ(canvas.CurrentX(), 0);
    EXPECT_EQ(canvas.CurrentY(), 0);
    EXPECT_TRUE(canvas.PrintedBounds().isEmpty());
}

TEST(QImageCanvas, TextBeyondTheRightEdgeMovesThePenWithoutPainting) {
    QImageCanvas canvas;
    canvas.Print(u"CODE 39", PrintForm::StayOnLine);
    // The pen started at 0, so its position now is the width of the text.
    const double shownWidth = canvas.CurrentX();
    // Without this the first text would still be in the bounds and the image checked below.
    canvas.Cls();
    canvas.SetCurrentX(500);
    canvas.SetCurrentY(50);
    canvas.Print(u"CODE 39", PrintForm::StayOnLine);
    EXPECT_NEAR(canvas.CurrentX() - 500, shownWidth, 1.0);
    EXPECT_TRUE(canvas.PrintedBounds().isEmpty());
    QImage white(canvas.Image().size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(canvas.Image(), white);
}

TEST(QImageCanvas, PictureStaysUnderDrawingsAndResizesTheCanvas) {
    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(qRgb(0, 0, 255));
    picture.setPixel(0, 0, qRgba(0, 0, 0, 0));  // transparent shows the white behind
    QImageCanvas canvas;
    canvas.SetPicture(picture);
    EXPECT_EQ(canvas.SizePx(), QSize(30, 20));
    EXPECT_EQ(canvas.Point(5, 5), 0x00FF0000);  // blue is 0x00BBGGRR = 0xFF0000
    EXPECT_EQ(canvas.Point(0, 0), kWhite);
    canvas.Line(5, 0, 5, 20, kBlack);
    EXPECT_EQ(canvas.Point(5, 5), kBlack);
    canvas.Cls();
    EXPECT_EQ(canvas.Point(5, 5), 0x00FF0000);
    // Column 30 lies inside the default 405 columns, so this fails if the old size is still used.
    EXPECT_EQ(canvas.Point(30, 5), kOutside);
}

// A picture that fills the canvas is shared, not copied, so that a read holds it once; but
// drawing must go into the canvas's own copy, never into the caller's picture, and a
// picture's own resolution must not change the size that text is drawn at.
TEST(QImageCanvas, SharedPictureIsCopiedBeforeDrawingOnIt) {
    QImage picture(60, 30, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    picture.setDotsPerMeterX(11811);  // 300 dpi
    picture.setDotsPerMeterY(11811);
    QImageCanvas canvas;
    canvas.SetPicture(picture);
    // constBits does not detach, so equal pointers mean shared pixels; bits() could make a copy
    // and spoil the comparison.
    EXPECT_EQ(canvas.Image().constBits(), picture.constBits());

    canvas.Line(5, 0, 5, 30, kBlack);
    EXPECT_EQ(canvas.Point(5, 5), kBlack);
    EXPECT_EQ(picture.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.Picture().pixel(5, 5), qRgb(0, 0, 255));
    canvas.Cls();
    EXPECT_EQ(canvas.Point(5, 5), 0x00FF0000);

    canvas.Print(u"A1", PrintForm::StayOnLine);
    // Same size but no picture, hence default resolution: equal bounds show that the picture's 300
    // dpi did not scale the text.
    QImageCanvas plain(QSize(60, 30));
    plain.Print(u"A1", PrintForm::StayOnLine);
    EXPECT_EQ(canvas.PrintedBounds(), plain.PrintedBounds());
    EXPECT_EQ(picture.pixel(1, 5), qRgb(0, 0, 255));
}

// At a large scale the line is painted a few glyphs at a time; the pixels must be those of
// the whole line painted at once: the pieces' places (kerning of "AV", "LT", "WA"), the
// baseline when a fallback font (Chinese) makes the line taller, and a pen between pixels.
TEST(QImageCanvas, ScaledTextInPiecesPaintsAsTheWholeLine) {
    const std::u16string texts[] = {u"WAVE AVLT.12-$/+%WAVE AVLT.12-$/+%", u"A1 字符无效 T."};
    for (const std::u16string& text : texts) {
        for (int scale : {2, 10}) {
            SCOPED_TRACE((QString::number(scale) + u' ' + ToQString(text)).toStdString());
            QImageCanvas canvas(QSize(420, 40), scale);
            canvas.SetCurrentX(3.37);
            canvas.SetCurrentY(2);
            canvas.Print(text, PrintForm::StayOnLine);

            QImage whole(canvas.Image().size(), QImage::Format_RGB32);
            // The resolution has to be set before the metrics and the painter are made, as both
            // take it from the image.
            whole.setDotsPerMeterX(canvas.Image().dotsPerMeterX());
            whole.setDotsPerMeterY(canvas.Image().dotsPerMeterY());
            whole.fill(Qt::white);
            const QFont font = canvas.Font();
            const QFontMetricsF metrics(font, &whole);
            QPainter painter(&whole);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // drawText wants the baseline, while the pen marks the top of the line, so the ascent
            // is added. At scale 10 the x is 33.7, still between pixels.
            painter.drawText(QPointF(3.37 * scale, 2 * scale + metrics.ascent()), ToQString(text));
            painter.end();
            EXPECT_TRUE(canvas.Image() == whole);
        }
    }
}

TEST(QImageCanvas, ScaleMakesEveryPixelABlock) {
    QImageCanvas canvas(QSize(40, 10), 3);
    EXPECT_EQ(canvas.Image().size(), QSize(120, 30));
    canvas.Line(4, 1, 4, 3, kBlack);
    const QImage& image = canvas.Image();
    // Column 4 becomes pixels 12 to 14, and rows 1 and 2 become 3 to 8. The loops go beyond the
    // block on all sides to catch spill.
    for (int x = 11; x <= 15; ++x) {
        for (int y = 2; y <= 10; ++y) {
            const bool inside = x >= 12 && x <= 14 && y >= 3 && y <= 8;
            EXPECT_EQ(qRed(image.pixel(x, y)) == 0, inside) << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.Point(4, 2), kBlack);
    // Point counts canvas units: 40 is outside although the image is 120 pixels wide.
    EXPECT_EQ(canvas.Point(40, 2), kOutside);
}

TEST(QtText, UpperCasingKeepsTheLengthAndRoundTrips) {
    EXPECT_EQ(QtUpperCaseUnit(u'a'), u'A');
    EXPECT_EQ(QtUpperCaseUnit(u'\u00E9'), u'\u00C9');
    EXPECT_EQ(QtUpperCaseUnit(u'\u00DF'), u'\u00DF');  // ß has no one-unit capital
    // Half of a surrogate pair is no character by itself and comes back unchanged.
    EXPECT_EQ(QtUpperCaseUnit(u'\xD83D'), u'\xD83D');
    // Holds a full pair and a lone high surrogate; a detour through UTF-8 would lose the lone one.
    const std::u16string text = u"A\U0001F600\xD800z";
    EXPECT_EQ(ToU16(ToQString(text)), text);
}

}  // namespace
}  // namespace tarvelon
