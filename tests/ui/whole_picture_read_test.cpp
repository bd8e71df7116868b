// Ctrl+R: the whole canvas read off the UI thread, through a stand-in scan reader that
// records what it was given and answers what the test says.
#include <QBackingStore>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <mutex>

#include "canvas/luma_picture.h"
#include "canvas/qt_text.h"
#include "reader/decode_row.h"
#include "reader/read_barcode.h"
#include "support/window_fixture.h"

namespace tarvelon {
namespace {

using testing::ExpectSamePixels;

// What the stand-in reader saw, and what it answers. Shared with the worker thread.
struct ScanProbe {
    std::mutex mutex;
    std::vector<std::uint8_t> pixels;  // the luminance it was given, row by row
    QSize sizePx;
    QThread* thread = nullptr;
    int calls = 0;
    ScanResult answer;
    // With a gate, each call waits until the test releases it.
    std::unique_ptr<QSemaphore> gate;
    QSemaphore entered;
};

FrmBarMaker::ScanFunction ScanBy(std::shared_ptr<ScanProbe> probe) {
    return [probe](const LumaView& picture) {
        {
            std::lock_guard lock(probe->mutex);
            probe->sizePx = QSize(picture.widthPx, picture.heightPx);
            probe->pixels.clear();
            for (int y = 0; y < picture.heightPx; ++y) {
                const std::uint8_t* row = picture.pixels + y * picture.strideBytes;
                probe->pixels.insert(probe->pixels.end(), row, row + picture.widthPx);
            }
            probe->thread = QThread::currentThread();
            ++probe->calls;
        }
        probe->entered.release();
        if (probe->gate) probe->gate->acquire();
        std::lock_guard lock(probe->mutex);
        return probe->answer;
    };
}

ScannedSymbol Symbol(std::u16string text, std::array<PointPx, 4> corners) {
    ScannedSymbol symbol;
    symbol.text = std::move(text);
    symbol.corners = corners;
    symbol.linesAgreed = 5;
    return symbol;
}

// Lets the worker's finished result, if any, arrive on the UI thread.
void SettleReads() {
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class WholePictureReadTest : public testing::WindowTest {
  protected:
    WholePictureReadTest() { m_window.SetScanFunction(ScanBy(m_probe)); }
    ~WholePictureReadTest() override {
        if (m_probe->gate) m_probe->gate->release(100);
        SettleReads();
    }

    void PressCtrlR() { QTest::keyClick(m_window.windowHandle(), Qt::Key_R, Qt::ControlModifier); }
    // Ctrl+R, then waits for the result on the window.
    void ReadAndWait() {
        QSignalSpy shown(&m_window, &FrmBarMaker::WholePictureShown);
        PressCtrlR();
        // The key's delivery may already have let a quick result in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
    }
    void Answer(ScanResult answer) {
        std::lock_guard lock(m_probe->mutex);
        m_probe->answer = std::move(answer);
    }

    std::shared_ptr<ScanProbe> m_probe = std::make_shared<ScanProbe>();
};

TEST_F(WholePictureReadTest, ShowsEverySymbolAndOutlinesItOverUnchangedPixels) {
    ShowActive();
    ASSERT_TRUE(m_window.OpenPicture(Save(testing::SpeckledPicture({300, 120}), "photo.png")));
    const QImage before = Canvas().Image();
    Answer({{Symbol(u"TOP-1", {{{20, 10}, {200, 14}, {198, 50}, {18, 46}}}),
             Symbol(u"BOTTOM 2", {{{40, 70}, {260, 70}, {260, 110}, {40, 110}}})},
            {}});
    ReadAndWait();

    EXPECT_EQ(m_window.Label2->text(), "TOP-1  |  BOTTOM 2");
    const std::vector<Outline>& outlines = m_window.Picture1->Outlines();
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0][1], QPointF(200, 14));
    EXPECT_EQ(outlines[1][3], QPointF(40, 110));
    // The reader saw the canvas's own pixels as luminance, and the read left them alone.
    const QImage luma = LumaPicture(before);
    {
        std::lock_guard lock(m_probe->mutex);
        ASSERT_EQ(m_probe->sizePx, luma.size());
        for (int y = 0; y < luma.height(); ++y) {
            ASSERT_TRUE(std::equal(luma.constScanLine(y), luma.constScanLine(y) + luma.width(),
                                   m_probe->pixels.begin() + y * luma.width()))
                << "row " << y;
        }
    }
    ExpectSamePixels(Canvas().Image(), before);

    // On screen the outline lies over the picture: the top edge of the first symbol shows
    // in the outline's colour, a pixel well inside it as the picture has it.
    const QImage screen = m_window.Picture1->grab().toImage();
    const QPoint inner = m_window.Picture1->contentsRect().topLeft();
    auto shown = [&](int x, int y) {
        const QPointF centre =
            (QPointF(inner + QPoint(x, y)) + QPointF(0.5, 0.5)) * screen.devicePixelRatio();
        return QColor(screen.pixel(int(std::floor(centre.x())), int(std::floor(centre.y()))));
    };
    // The bluest of the rows around the edge, which crosses row 12 there.
    QColor edge = shown(110, 11);
    for (int y : {12, 13}) {
        if (shown(110, y).blue() - shown(110, y).red() > edge.blue() - edge.red()) {
            edge = shown(110, y);
        }
    }
    EXPECT_GT(edge.blue(), 150) << edge.name().toStdString();
    EXPECT_GT(edge.blue() - edge.red(), 60) << edge.name().toStdString();
    EXPECT_EQ(shown(110, 30).rgb(), before.pixel(110, 30));

    // A press reads the row as before, and keeps the outlines.
    PressCanvas(19, 20);
    EXPECT_TRUE(IsReadError(ToU16(m_window.Label2->text())));
    EXPECT_EQ(m_window.Picture1->Outlines().size(), 2u);
}

// The repaint after a read covers only the outlines' strips; a strip too narrow or a piece
// left out would leave part of an edge unpainted on screen, which a fresh grab would hide.
TEST_F(WholePictureReadTest, OutlineReachesTheScreenAlongEveryEdge) {
    ShowActive();
    QImage white(400, 300, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(m_window.OpenPicture(Save(white, "white.png")));
    QCoreApplication::processEvents();
    const std::array<PointPx, 4> corners{{{30, 250}, {350, 40}, {380, 90}, {60, 290}}};
    Answer({{Symbol(u"SLANTED", corners)}, {}});
    ReadAndWait();
    QCoreApplication::processEvents();
    const auto* onScreen = static_cast<const QImage*>(m_window.backingStore()->paintDevice());
    ASSERT_NE(onScreen, nullptr);
    const qreal ratio = onScreen->devicePixelRatio();
    const QPointF inner =
        m_window.Picture1->mapTo(&m_window, QPointF(m_window.Picture1->contentsRect().topLeft()));
    for (std::size_t i = 0; i < 4; ++i) {
        const QPointF from(corners[i].x, corners[i].y);
        const QPointF to(corners[(i + 1) % 4].x, corners[(i + 1) % 4].y);
        for (double t = 0.05; t < 1; t += 0.05) {
            const QPointF logical = inner + from + (to - from) * t;
            // The grown canvas lies behind the buttons, which hide what is under them.
            if (m_window.childAt(logical.toPoint()) != m_window.Picture1) continue;
            const QPointF at = logical * ratio;
            int bluest = -255;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const QColor c(onScreen->pixel(int(at.x()) + dx, int(at.y()) + dy));
                    bluest = std::max(bluest, c.blue() - c.red());
                }
            }
            ASSERT_GT(bluest, 100) << "edge " << i << " at " << t;
        }
    }
}

TEST_F(WholePictureReadTest, NothingFoundShowsTheReaderFailureOrTheBlankText) {
    ShowActive();
    struct Row {
        const char* name;
        std::u16string failure;
        QString shown;
    };
    const Row rows[] = {
        {"the reader's own failure", u"错误: 条码不能识别", "错误: 条码不能识别"},
        {"no failure given", u"", ToQString(kErrorBlank)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each read needs a canvas of its own: the same canvas is not read twice at once.
        QTest::keyClicks(m_window.Text1, "7");
        Answer({{}, row.failure});
        ReadAndWait();
        EXPECT_EQ(m_window.Label2->text(), row.shown);
        EXPECT_TRUE(m_window.Picture1->Outlines().empty());
    }
}

TEST_F(WholePictureReadTest, ReadsTheDrawingAsItIsNow) {
    ShowActive();
    ASSERT_TRUE(m_window.OpenPicture(Save(testing::SpeckledPicture({200, 70}), "under.png")));
    QTest::keyClicks(m_window.Text1, "a1");  // drawn over the picture
    Answer({{Symbol(u"A1", {{{20, 1}, {100, 1}, {100, 49}, {20, 49}}})}, {}});
    ReadAndWait();
    const QImage luma = LumaPicture(Canvas().Image());
    std::lock_guard lock(m_probe->mutex);
    ASSERT_EQ(m_probe->sizePx, QSize(200, 70));
    EXPECT_EQ(m_probe->pixels[1 * 200 + 20], 0) << "the first bar of the drawing";
    EXPECT_EQ(m_probe->pixels[60 * 200 + 150], luma.constScanLine(60)[150]) << "the picture";
}

TEST_F(WholePictureReadTest, RunsOffTheUiThreadWhichKeepsAnswering) {
    ShowActive();
    QTest::keyClicks(m_window.Text1, "a1");
    m_probe->gate = std::make_unique<QSemaphore>();
    Answer({{Symbol(u"A1", {{{20, 1}, {100, 1}, {100, 49}, {20, 49}}})}, {}});
    QSignalSpy shown(&m_window, &FrmBarMaker::WholePictureShown);
    PressCtrlR();
    ASSERT_TRUE(m_probe->entered.tryAcquire(1, 10000));
    EXPECT_TRUE(m_window.IsReadingWholePicture());
    {
        std::lock_guard lock(m_probe->mutex);
        EXPECT_NE(m_probe->thread, QThread::currentThread());
    }
    // While the reader works the window takes events: a timer fires, a press reads a row.
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, 10000));
    PressCanvas(19, 20);
    EXPECT_EQ(m_window.Label2->text(), "A1");
    // A second Ctrl+R on the same canvas starts no second read.
    PressCtrlR();
    EXPECT_FALSE(m_probe->entered.tryAcquire(1, 200));
    m_probe->gate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
    SettleReads();
    EXPECT_EQ(shown.count(), 1);
    EXPECT_FALSE(m_window.IsReadingWholePicture());
    std::lock_guard lock(m_probe->mutex);
    EXPECT_EQ(m_probe->calls, 1);
}

TEST_F(WholePictureReadTest, ResultForACanvasThatChangedMeanwhileIsDropped) {
    ShowActive();
    const QString picture = Save(testing::SpeckledPicture({180, 60}), "next.png");
    struct Row {
        const char* name;
        std::function<void(FrmBarMaker&)> change;
    };
    const Row rows[] = {
        {"typing redraws", [](FrmBarMaker& w) { QTest::keyClicks(w.Text1, "2"); }},
        {"a check box redraws",
         [](FrmBarMaker& w) { QTest::mouseClick(w.Check1[2], Qt::LeftButton); }},
        {"another picture opens", [&](FrmBarMaker& w) { ASSERT_TRUE(w.OpenPicture(picture)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTest::keyClicks(m_window.Text1, "a1");
        m_window.Label2->setText("before");
        m_probe->gate = std::make_unique<QSemaphore>();
        Answer({{Symbol(u"STALE", {{{20, 1}, {100, 1}, {100, 49}, {20, 49}}})}, {}});
        PressCtrlR();
        ASSERT_TRUE(m_probe->entered.tryAcquire(1, 10000));
        row.change(m_window);
        EXPECT_FALSE(m_window.IsReadingWholePicture());
        m_probe->gate->release();
        SettleReads();
        EXPECT_EQ(m_window.Label2->text(), "before");
        EXPECT_TRUE(m_window.Picture1->Outlines().empty());
        m_probe->gate.reset();
        m_window.Text1->clear();
    }
    // A newer read is not disturbed by an older one that ends after it.
    m_probe->gate = std::make_unique<QSemaphore>();
    Answer({{Symbol(u"OLD", {{{1, 1}, {9, 1}, {9, 9}, {1, 9}}})}, {}});
    PressCtrlR();
    ASSERT_TRUE(m_probe->entered.tryAcquire(1, 10000));
    QTest::keyClicks(m_window.Text1, "b");
    auto gate = std::move(m_probe->gate);  // the next read runs straight through
    Answer({{Symbol(u"B", {{{20, 1}, {80, 1}, {80, 49}, {20, 49}}})}, {}});
    ReadAndWait();
    EXPECT_EQ(m_window.Label2->text(), "B");
    gate->release();
    SettleReads();
    EXPECT_EQ(m_window.Label2->text(), "B");
    ASSERT_EQ(m_window.Picture1->Outlines().size(), 1u);
    EXPECT_EQ(m_window.Picture1->Outlines()[0][1], QPointF(80, 1));
}

TEST_F(WholePictureReadTest, OutlinesGoWhenTheCanvasIsRedrawnOrAnotherPictureOpens) {
    ShowActive();
    const QString picture = Save(testing::SpeckledPicture({180, 60}), "other.png");
    Answer({{Symbol(u"A1", {{{20, 1}, {100, 1}, {100, 49}, {20, 49}}})}, {}});
    QTest::keyClicks(m_window.Text1, "a1");
    ReadAndWait();
    ASSERT_EQ(m_window.Picture1->Outlines().size(), 1u);
    QTest::keyClicks(m_window.Text1, "2");
    EXPECT_TRUE(m_window.Picture1->Outlines().empty());

    ReadAndWait();
    ASSERT_EQ(m_window.Picture1->Outlines().size(), 1u);
    ASSERT_TRUE(m_window.OpenPicture(picture));
    EXPECT_TRUE(m_window.Picture1->Outlines().empty());
}

TEST(ScanResultText, JoinsTheSymbolsInTheReadersOrder) {
    ScanResult three{{Symbol(u"A", {}), Symbol(u"B C", {}), Symbol(u"", {})}, {}};
    EXPECT_EQ(FrmBarMaker::ScanResultText(three), "A  |  B C  |  ");
    EXPECT_EQ(FrmBarMaker::ScanResultText({{Symbol(u"ONLY", {})}, {}}), "ONLY");
}

// The real scan reader behind Ctrl+R, on photos of printed labels turned with ImageMagick.
class RealPhotoReadTest : public testing::WindowTest {
  protected:
    void ReadAndWait() {
        QSignalSpy shown(&m_window, &FrmBarMaker::WholePictureShown);
        QTest::keyClick(m_window.windowHandle(), Qt::Key_R, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 60000));
    }
};

TEST_F(RealPhotoReadTest, TurnedPhotosReadWithEverySymbolOutlined) {
    if (QLatin1String(TARVELON_TEST_PHOTOS).isEmpty())
        GTEST_SKIP() << "no real photos in this checkout (TARVELON_REAL_SAMPLES)";
    ShowActive();
    struct Row {
        const char* photo;
        QString shown;  // top to bottom
    };
    const Row rows[] = {
        {"photo-01-turned-30.png", "165627"},
        {"photo-02-turned-30.png", "165627  |  001EC947D49B"},
        {"photo-02-turned-90.png", "001EC947D49B  |  165627"},
        {"photo-10-turned-200.png", "I2HGFG1B86BH501831"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.photo);
        const QString path = QStringLiteral(TARVELON_TEST_PHOTOS "/") + row.photo;
        ASSERT_TRUE(QFile::exists(path)) << "the build makes it from TARVELON_REAL_SAMPLES";
        ASSERT_TRUE(m_window.OpenPicture(path));
        const QImage before = Canvas().Image();
        ReadAndWait();
        EXPECT_EQ(m_window.Label2->text(), row.shown);

        // Each symbol is outlined where the reader found it, top to bottom, and the canvas
        // keeps the photo's pixels.
        const QImage luma = LumaPicture(before);
        const ScanResult direct = ScanPicture(ViewOf(luma));
        const std::vector<Outline>& outlines = m_window.Picture1->Outlines();
        ASSERT_EQ(outlines.size(), direct.symbols.size());
        double lastCentreY = -1;
        for (std::size_t i = 0; i < outlines.size(); ++i) {
            QPointF centre;
            for (std::size_t c = 0; c < 4; ++c) {
                EXPECT_EQ(outlines[i][c],
                          QPointF(direct.symbols[i].corners[c].x, direct.symbols[i].corners[c].y));
                EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(before.size())).contains(outlines[i][c]));
                centre += outlines[i][c] / 4;
            }
            EXPECT_GT(centre.y(), lastCentreY);
            lastCentreY = centre.y();
        }
        ExpectSamePixels(Canvas().Image(), before);

        // A press still reads one row of the photo exactly as before Ctrl+R.
        for (QPoint at : {QPoint(19, 20), QPoint(100, 200), QPoint(300, 150)}) {
            PressCanvas(at.x(), at.y());
            EXPECT_EQ(m_window.Label2->text(),
                      ToQString(ReadBarcode(Canvas(), at.x(), at.y(), 1, 3)));
        }
    }
}

TEST_F(RealPhotoReadTest, ADrawingReadsBackWhole) {
    ShowActive();
    QTest::keyClicks(m_window.Text1, "a1");
    ReadAndWait();
    EXPECT_EQ(m_window.Label2->text(), "A1");
    EXPECT_EQ(m_window.Picture1->Outlines().size(), 1u);
}

}  // namespace
}  // namespace tarvelon
