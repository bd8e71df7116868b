// The window at real work: long data, a new drawing after a picture, the result copied as
// text, the whole glyph of a refused character, presses that read photos, zoom and scroll.
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThreadPool>
#include <atomic>
#include <cmath>

#include "canvas/luma_picture.h"
#include "canvas/qt_text.h"
#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "scan/scan_reader.h"
#include "support/run_program.h"
#include "support/window_fixture.h"
#include "ui/drawing_canvas.h"
#include "ui/units.h"

namespace tarvelon {
namespace {

using testing::ExpectSamePixels;
using testing::SpeckledPicture;

// Data of letters and digits only, so that no reader's Full ASCII reading changes it.
QString LabelData(int length) {
    static const QString kChars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString data;
    for (int i = 0; i < length; ++i) data += kChars[(i * 7 + 3) % kChars.size()];
    return data;
}

// The design canvas with data drawn on it exactly as the renderer draws it.
QImage DesignDrawing(const QString& data, const BarOptions& options) {
    QImageCanvas canvas;
    WholeGlyphCanvas whole(canvas);
    DrawBarcode(whole, ToU16(data), options, QtUpperCaseUnit);
    return canvas.Image();
}

QStringList ScannedTexts(const QImage& picture) {
    const QImage luma = LumaPicture(picture.convertToFormat(QImage::Format_RGB32));
    QStringList texts;
    for (const ScannedSymbol& symbol : ScanPicture(ViewOf(luma)).symbols)
        texts << ToQString(symbol.text);
    return texts;
}

// What zbarimg reads in the picture ("CODE-39:DATA" lines), or a null string without zbar.
QString Zbar(const QImage& picture, const QString& path) {
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty()) return QString();
    EXPECT_TRUE(picture.save(path));
    return QString::fromUtf8(testing::RunProgram(zbar, {}, {QStringLiteral("--quiet"), path}).out)
        .trimmed();
}

class WindowWorkTest : public testing::WindowTest {
  protected:
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(m_window.windowHandle(), Qt::Key(key), modifiers);
    }
    QSize DesignClientSize() const { return QSize(TwipsToPx(6300), TwipsToPx(3300)); }
    // The canvas pixel that a press at widget position at reports.
    QPoint PixelOfPress(QPoint at) {
        QSignalSpy presses(m_window.Picture1, &PictureBox::MouseDown);
        QTest::mousePress(m_window.Picture1, Qt::LeftButton, {}, at);
        const QList<QVariant> args = presses.takeLast();
        return QPoint(int(args[2].toFloat()), int(args[3].toFloat()));
    }
};

TEST_F(WindowWorkTest, LongDataGrowsTheCanvasAndCopiesTheWholeSymbol) {
    struct Row {
        int length;
        bool printOptimize;
    };
    for (const Row row : {Row{17, true}, Row{40, true}, Row{80, true}, Row{80, false}}) {
        SCOPED_TRACE(row.length);
        FrmBarMaker window;
        window.SetMessageBox(std::make_unique<testing::LoggedMessageBox>(m_log));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (!row.printOptimize) QTest::mouseClick(window.Check1[0], Qt::LeftButton);
        const QString data = LabelData(row.length);
        QTest::keyClicks(window.Text1, data);
        const QImageCanvas& canvas = window.Picture1->Surface();
        // The last bar, then the quiet zone, as wide as the 20 columns left of the symbol.
        const int symbolChars = row.length + 2, p = row.printOptimize ? 1 : 0;
        const int lastBar = 20 + symbolChars * (16 + 5 * p) - p - 2;
        EXPECT_EQ(canvas.SizePx(), QSize(lastBar + 1 + 20, 63));
        EXPECT_EQ(canvas.Point(lastBar, 1), kBlack);
        // The window grows around the canvas within the screen; beyond, the canvas scrolls.
        const QRect available = window.screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window.frameGeometry())) << window.frameGeometry().width();
        EXPECT_GE(window.frameGeometry().width(),
                  std::min(window.Picture1->width() + TwipsToPx(350), available.width()));
        EXPECT_EQ(window.Picture1->Zoom(), 1);

        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(window.Command1, Qt::LeftButton);
        const QImage copied = QGuiApplication::clipboard()->image();
        ExpectSamePixels(copied, canvas.Image());
        EXPECT_EQ(ScannedTexts(copied), QStringList{data});
        const QString zbar = Zbar(copied, m_dir.filePath("copied.png"));
        if (!zbar.isNull()) {
            EXPECT_EQ(zbar, "CODE-39:" + data);
        }
        EXPECT_TRUE(m_log.messages.empty());
    }
}

TEST_F(WindowWorkTest, DataThatFitsKeepsTheDesignCanvasPixelForPixel) {
    ShowActive();
    for (bool printOptimize : {true, false}) {
        if (m_window.Check1[0]->isChecked() != printOptimize)
            QTest::mouseClick(m_window.Check1[0], Qt::LeftButton);
        m_window.Text1->clear();
        const int fits = printOptimize ? 16 : 22;
        const QString data = LabelData(fits);
        for (int n = 1; n <= fits; ++n) {
            SCOPED_TRACE(n);
            QTest::keyClick(m_window.Text1, data[n - 1].toLatin1());
            ASSERT_EQ(Canvas().SizePx(), QSize(405, 63));
            ExpectSamePixels(Canvas().Image(), DesignDrawing(data.left(n), m_window.Options()));
            EXPECT_EQ(m_window.size(), DesignClientSize());
        }
        // One character more grows the canvas; taking it away gives the design size back.
        QTest::keyClick(m_window.Text1, Qt::Key_A);
        EXPECT_GT(Canvas().SizePx().width(), 405);
        EXPECT_GT(m_window.width(), DesignClientSize().width());
        QTest::keyClick(m_window.Text1, Qt::Key_Backspace);
        EXPECT_EQ(Canvas().SizePx(), QSize(405, 63));
        EXPECT_EQ(m_window.size(), DesignClientSize());
        ExpectSamePixels(Canvas().Image(), DesignDrawing(data, m_window.Options()));
    }
}

TEST_F(WindowWorkTest, DataTooLongForAnyCanvasSaysSoAndCopiesNothing) {
    ShowActive();
    QGuiApplication::clipboard()->setText(LabelData(10000));
    m_window.Text1->setFocus();
    QTest::keyClick(m_window.Text1, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(m_window.Text1->text().size(), 10000);
    EXPECT_EQ(Canvas().SizePx(), QSize(405, 63));
    EXPECT_NE(Canvas().Point(20, 1), kBlack);
    EXPECT_EQ(Canvas().PrintedBounds().topLeft(), QPointF(0, 0));
    // The text is the only thing on the canvas.
    QImageCanvas expected;
    const QString text = FrmBarMaker::TooWideText(10000, m_window.Options());
    EXPECT_EQ(text, "条码太长: 数据有 10000 个字符, 在这些设置下最多 1556 个");
    WholeGlyphCanvas(expected).Print(ToU16(text), PrintForm::EndLine);
    ExpectSamePixels(Canvas().Image(), expected.Image());

    QGuiApplication::clipboard()->setText("kept");
    QTest::mouseClick(m_window.Command1, Qt::LeftButton);
    ASSERT_EQ(m_log.messages.size(), 1u);
    EXPECT_TRUE(m_log.messages[0].text.contains("条码太长"))
        << m_log.messages[0].text.toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    // The text is still all there, and shorter data draws and copies again.
    EXPECT_EQ(m_window.Text1->text().size(), 10000);
    m_window.Text1->setText("A1");
    EXPECT_EQ(Canvas().Point(20, 1), kBlack);
    QTest::mouseClick(m_window.Command1, Qt::LeftButton);
    EXPECT_EQ(m_log.messages.size(), 1u);
    ExpectSamePixels(QGuiApplication::clipboard()->image(), Canvas().Image());
}

TEST_F(WindowWorkTest, CtrlNDropsThePictureAndGivesTheDesignCanvasBack) {
    ShowActive();
    QTest::mouseClick(m_window.Check1[2], Qt::LeftButton);  // check character on
    QTest::keyClicks(m_window.Text1, "a1");
    ASSERT_TRUE(m_window.OpenPicture(Save(SpeckledPicture({500, 300}), "photo.png")));
    ASSERT_EQ(Canvas().SizePx(), QSize(500, 300));
    ASSERT_NE(m_window.size(), DesignClientSize());
    QTest::keyClicks(m_window.Text1, "b");
    Key(Qt::Key_N);
    EXPECT_EQ(Canvas().SizePx(), QSize(405, 63));
    EXPECT_TRUE(Canvas().Picture().isNull());
    EXPECT_EQ(m_window.Picture1->size(), QSize(409, 67));
    EXPECT_EQ(m_window.size(), DesignClientSize());
    EXPECT_EQ(m_window.Text1->text(), "a1b");
    EXPECT_TRUE(m_window.Check1[2]->isChecked());
    ExpectSamePixels(Canvas().Image(), DesignDrawing("a1b", {1, 1, 1}));
    // Typing goes on on the white canvas, and a press reads it.
    QTest::keyClick(m_window.Text1, Qt::Key_Backspace);
    ExpectSamePixels(Canvas().Image(), DesignDrawing("a1", {1, 1, 1}));
    PressCanvas(19, 20);
    EXPECT_EQ(m_window.Label2->text(), "A1B");
}

TEST_F(WindowWorkTest, ResultIsSelectableAndCopiesAsText) {
    ShowActive();
    QTest::keyClicks(m_window.Text1, "a1");
    PressCanvas(19, 20);
    ASSERT_EQ(m_window.Label2->text(), "A1");
    // Selectable with the mouse and the keyboard, yet not a stop of Tab.
    EXPECT_TRUE(m_window.Label2->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(m_window.Label2->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_FALSE(m_window.Label2->focusPolicy() & Qt::TabFocus);
    QTest::mouseDClick(m_window.Label2, Qt::LeftButton, {}, QPoint(4, 6));
    EXPECT_EQ(m_window.Label2->selectedText(), "A1");

    QGuiApplication::clipboard()->setText("before");
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "A1");

    // After a failed read there is nothing to copy: a message says so.
    PressCanvas(300, 20);
    ASSERT_TRUE(IsReadError(ToU16(m_window.Label2->text())));
    QGuiApplication::clipboard()->setText("before");
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    ASSERT_EQ(m_log.messages.size(), 1u);

    // Every symbol of a whole-picture read, one per line.
    m_window.SetScanFunction([](const LumaView&) {
        ScanResult result;
        for (const char16_t* text : {u"TOP-1", u"BOTTOM 2"}) {
            ScannedSymbol symbol;
            symbol.text = text;
            symbol.corners = {{{20, 10}, {200, 10}, {200, 40}, {20, 40}}};
            result.symbols.push_back(symbol);
        }
        return result;
    });
    QSignalSpy shown(&m_window, &FrmBarMaker::WholePictureShown);
    Key(Qt::Key_R);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "TOP-1\nBOTTOM 2");
}

// Dark pixels: the ink of printed text.
int Ink(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 160;
    return dark;
}

TEST_F(WindowWorkTest, RefusedCharacterShowsItsWholeGlyph) {
    const QFont font = Canvas().Font();
    struct Row {
        const char* typed;
        QString shown;
    };
    for (const Row& row :
         {Row{"größe", QStringLiteral("Ö 字符无效")}, Row{"aÅb", QStringLiteral("Å 字符无效")},
          Row{"a#", QStringLiteral("# 字符无效")}}) {
        SCOPED_TRACE(row.typed);
        m_window.Text1->setText(QString::fromUtf8(row.typed));
        // All the ink that the text has on a canvas tall enough for it is on the canvas.
        QImageCanvas tall(QSize(405, 200));
        tall.SetCurrentY(60);
        tall.Print(ToU16(row.shown), PrintForm::EndLine);
        const QImage canvasImage = Canvas().Image();
        EXPECT_EQ(Ink(canvasImage), Ink(tall.Image()));
        const int drop = WholeGlyphCanvas::DropToShowWhole(font, ToU16(row.shown), 0);
        // Text that fits stays at the top-left corner, exactly as printed there.
        QImageCanvas atCorner;
        atCorner.SetCurrentY(drop);
        atCorner.Print(ToU16(row.shown), PrintForm::EndLine);
        ExpectSamePixels(canvasImage, atCorner.Image());
        if (row.shown.startsWith(u'#')) {
            EXPECT_EQ(drop, 0);
        }
    }
}

// Left of the bars of the symbol that the scan reader finds: the middle of its start edge,
// moved away from the symbol by a few pixels.
QPoint LeftOfBars(const ScannedSymbol& symbol) {
    const QPointF startMid = (QPointF(symbol.corners[0].x, symbol.corners[0].y) +
                              QPointF(symbol.corners[3].x, symbol.corners[3].y)) /
                             2;
    const QPointF stopMid = (QPointF(symbol.corners[1].x, symbol.corners[1].y) +
                             QPointF(symbol.corners[2].x, symbol.corners[2].y)) /
                            2;
    const QPointF along = (startMid - stopMid) / QLineF(startMid, stopMid).length();
    return (startMid + along * 6).toPoint();
}

TEST_F(WindowWorkTest, PressLeftOfTheBarsReadsAPhoto) {
    struct Row {
        QString photo;
        QString data;
    };
    std::vector<Row> rows;
    if (!QLatin1String(TARVELON_REAL_SAMPLES_DIR).isEmpty()) {
        rows.push_back({QStringLiteral(TARVELON_REAL_SAMPLES_DIR "/photo-01.png"), "165627"});
        rows.push_back(
            {QStringLiteral(TARVELON_REAL_SAMPLES_DIR "/photo-10.jpg"), "I2HGFG1B86BH501831"});
    }
    if (!QLatin1String(TARVELON_TEST_PHOTOS).isEmpty())
        rows.push_back({QStringLiteral(TARVELON_TEST_PHOTOS "/photo-01-turned-30.png"), "165627"});
    if (rows.empty()) GTEST_SKIP() << "no real photos in this checkout (TARVELON_REAL_SAMPLES)";
    ShowActive();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.photo.toStdString());
        ASSERT_TRUE(m_window.OpenPicture(row.photo));
        const QImage luma = LumaPicture(Canvas().Image());
        const ScanResult direct = ScanPicture(ViewOf(luma));
        ASSERT_FALSE(direct.symbols.empty());
        const QPoint at = LeftOfBars(direct.symbols[0]);
        // The exact reader alone fails there, as it did before.
        const QString exact = ToQString(ReadBarcode(Canvas(), at.x(), at.y(), 1, 3));
        ASSERT_TRUE(IsReadError(ToU16(exact)));
        QSignalSpy finished(&m_window, &FrmBarMaker::PressReadFinished);
        PressCanvas(at.x(), at.y());
        EXPECT_EQ(m_window.Label2->text(), exact);  // at once, while the scan runs
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 60000));
        EXPECT_EQ(m_window.Label2->text(), row.data);
        EXPECT_EQ(m_window.ReadData(), QStringList{row.data});
        EXPECT_EQ(m_window.Picture1->Outlines().size(), 1u);
    }
    // Where no symbol lies the reader's error text stays.
    const QImage plain = SpeckledPicture({200, 100});
    ASSERT_TRUE(m_window.OpenPicture(Save(plain, "noise.png")));
    QSignalSpy finished(&m_window, &FrmBarMaker::PressReadFinished);
    PressCanvas(10, 50);
    const QString exact = m_window.Label2->text();
    ASSERT_TRUE(IsReadError(ToU16(exact)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 60000));
    EXPECT_EQ(m_window.Label2->text(), exact);
}

// Presses quicker than the reads used to queue one whole read of the photo each, all of
// which ran to their end; now a read that a newer press replaced does not start.
TEST_F(WindowWorkTest, QuickPressesReadOnlyTheLatest) {
    ShowActive();
    ASSERT_TRUE(m_window.OpenPicture(Save(SpeckledPicture({300, 200}), "noise.png")));
    struct Gate {
        QSemaphore open, entered;
        std::atomic<int> calls{0};
    };
    auto gate = std::make_shared<Gate>();
    m_window.SetScanFunction([gate](const LumaView&) {
        ++gate->calls;
        gate->entered.release();
        gate->open.acquire();
        gate->open.release();
        return ScanResult{};
    });
    // One worker, so that the reads queue behind the first, which waits at the gate.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSignalSpy finished(&m_window, &FrmBarMaker::PressReadFinished);
    PressCanvas(10, 20);
    ASSERT_TRUE(gate->entered.tryAcquire(1, 10000));
    for (int i = 0; i < 20; ++i) PressCanvas(10, 30 + i);
    gate->open.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 30000));
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    // The first read's band (it stops there, replaced), and the latest press's band and
    // whole picture.
    EXPECT_EQ(gate->calls.load(), 3);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(WindowWorkTest, PressOnADrawingReadsOnlyAsBefore) {
    ShowActive();
    // A picture of pure black bars on white, as the renderer draws: the exact reader alone.
    QImageCanvas drawn(QSize(200, 70));
    DrawBarcode(drawn, u"A1", {1, 0, 0});
    QImage picture(400, 70, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).drawImage(150, 0, drawn.Image());
    ASSERT_TRUE(m_window.OpenPicture(Save(picture, "drawn.png")));
    int scans = 0;
    m_window.SetScanFunction([&scans](const LumaView&) {
        ++scans;
        return ScanResult{};
    });
    PressCanvas(0, 20);  // too far left for the exact reader
    EXPECT_TRUE(IsReadError(ToU16(m_window.Label2->text())));
    EXPECT_FALSE(m_window.IsReadingPress());
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(scans, 0);
}

TEST_F(WindowWorkTest, ZoomMapsPressesToThePicturePixelShown) {
    ShowActive();
    const QImage picture = SpeckledPicture({160, 90});
    ASSERT_TRUE(m_window.OpenPicture(Save(picture, "speckled.png")));
    struct Step {
        int key;
        double zoom;
    };
    const Step steps[] = {{Qt::Key_Plus, 1.5}, {Qt::Key_Plus, 2},        {Qt::Key_Minus, 1.5},
                          {Qt::Key_Minus, 1},  {Qt::Key_Minus, 2.0 / 3}, {Qt::Key_Minus, 0.5},
                          {Qt::Key_0, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.zoom);
        Key(step.key);
        ASSERT_EQ(m_window.Picture1->Zoom(), step.zoom);
        QApplication::processEvents();
        const QImage screen = m_window.Picture1->grab().toImage();
        const QRect view = m_window.Picture1->ViewRect();
        // The picture shown at the zoom, and the window around the canvas.
        EXPECT_EQ(view.size(),
                  QSize(int(std::ceil(160 * step.zoom)), int(std::ceil(90 * step.zoom))));
        for (int y = view.top(); y <= view.bottom(); y += 5) {
            for (int x = view.left(); x <= view.right(); x += 3) {
                const QPoint pixel = PixelOfPress(QPoint(x, y));
                ASSERT_TRUE(QRect(0, 0, 160, 90).contains(pixel)) << x << "," << y;
                // The pixel under the pressed pixel's centre; on an edge, the one before.
                ASSERT_EQ(pixel, QPoint(int(std::ceil((x - view.left() + 0.5) / step.zoom)) - 1,
                                        int(std::ceil((y - view.top() + 0.5) / step.zoom)) - 1));
                ASSERT_EQ(screen.pixel(x, y), picture.pixel(pixel)) << x << "," << y;
            }
        }
        EXPECT_EQ(m_window.frameGeometry().size(),
                  QSize(TwipsToPx(m_window.Picture1->width() * 15 + 350),
                        TwipsToPx(1770 + m_window.Picture1->height() * 15 + 600)));
    }
    // The buttons stay in front of the canvas at every zoom.
    Key(Qt::Key_Plus);
    Key(Qt::Key_Plus);
    const QPoint onCommand4 = m_window.Command4->geometry().center();
    ASSERT_TRUE(m_window.Picture1->geometry().contains(onCommand4));
    EXPECT_EQ(m_window.childAt(onCommand4), m_window.Command4);
}

TEST_F(WindowWorkTest, ZoomedDrawingGrowsTheWindowAndComesBackToTheDesign) {
    ShowActive();
    QTest::keyClicks(m_window.Text1, "a1");
    const QImage drawing = Canvas().Image();
    Key(Qt::Key_Plus);
    ASSERT_EQ(m_window.Picture1->Zoom(), 1.5);
    EXPECT_EQ(m_window.Picture1->size(), QSize(608 + 4, 95 + 4));
    EXPECT_GE(m_window.frameGeometry().width(), m_window.Picture1->width() + TwipsToPx(350));
    // The drawing itself is unchanged, and a press reads it at the zoom.
    ExpectSamePixels(Canvas().Image(), drawing);
    QTest::mousePress(m_window.Picture1, Qt::LeftButton, {},
                      QPoint(29, 30) + m_window.Picture1->contentsRect().topLeft());
    EXPECT_EQ(m_window.Label2->text(), "A1");
    Key(Qt::Key_0);
    EXPECT_EQ(m_window.Picture1->Zoom(), 1);
    EXPECT_EQ(m_window.Picture1->size(), QSize(409, 67));
    EXPECT_EQ(m_window.size(), DesignClientSize());
}

TEST_F(WindowWorkTest, LargePictureScrollsWithinTheScreen) {
    ShowActive();
    const QImage picture = SpeckledPicture({2000, 1500});
    ASSERT_TRUE(m_window.OpenPicture(Save(picture, "large.png")));
    const QRect available = m_window.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(m_window.frameGeometry()));
    ExpectSamePixels(Canvas().Image(), picture);
    PictureBox* box = m_window.Picture1;
    EXPECT_LT(box->width(), 2004);
    // Scrolled, a press still reads the pixel it shows.
    box->ScrollTo(QPoint(700, 500));
    const QPoint scroll = box->ScrollPos();
    ASSERT_EQ(scroll, QPoint(700, 500));
    QApplication::processEvents();
    const QImage screen = box->grab().toImage();
    const QRect view = box->ViewRect();
    for (QPoint at : {view.topLeft(), view.center(), view.bottomRight()}) {
        const QPoint pixel = PixelOfPress(at);
        EXPECT_EQ(pixel, at - view.topLeft() + scroll);
        EXPECT_EQ(screen.pixel(at), picture.pixel(pixel));
    }
    // Ctrl+0 fits the whole picture into the view; again, 100 %.
    Key(Qt::Key_0);
    EXPECT_LT(box->Zoom(), 1);
    EXPECT_EQ(box->ScrollPos(), QPoint(0, 0));
    EXPECT_GE(box->ViewRect().width(), int(2000 * box->Zoom()));
    EXPECT_GE(box->ViewRect().height(), int(1500 * box->Zoom()));
    EXPECT_TRUE(available.contains(m_window.frameGeometry()));
    Key(Qt::Key_0);
    EXPECT_EQ(box->Zoom(), 1);
    // A plain wheel scrolls, Ctrl+wheel zooms.
    QWheelEvent wheel(QPointF(view.center()), box->mapToGlobal(QPointF(view.center())), {},
                      QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    EXPECT_GT(box->ScrollPos().y(), 0);
    QWheelEvent zoom(QPointF(view.center()), box->mapToGlobal(QPointF(view.center())), {},
                     QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &zoom);
    EXPECT_EQ(box->Zoom(), 1.5);
}

}  // namespace
}  // namespace tarvelon
