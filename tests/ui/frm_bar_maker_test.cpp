/*
 * Drives the main window with synthetic key presses, clicks and canvas presses, then compares
 * pixels, geometry, labels and logged dialogs with worked-out values. Most tests share a fixture
 * that builds a fresh window, swaps its file and message dialogs for logging ones and keeps
 * picture files in a temporary folder; three tests build something of their own. The usual path
 * is: text typed into the box is drawn on the canvas, a press on the canvas reads it back, and the
 * result lands in a label. Expected bar widths come from an independent helper, and a run-length
 * scan of one canvas row supplies the actual ones. Tests that depend on focus or on the window
 * frame must show and activate the window first.
 */
#include "ui/frm_bar_maker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <vector>

#include "canvas/qt_text.h"
#include "reader/decode_row.h"
#include "support/symbol_elements.h"
#include "support/window_fixture.h"
#include "ui/dialogs.h"
#include "ui/picture_box.h"
#include "ui/units.h"

namespace tarvelon {
namespace {

using testing::ExpectSamePixels;

// Black runs and the white runs between them along one canvas row, from the first black
// pixel to the last: the element widths of a drawn symbol.
struct Runs {
    // Stays -1 when the row has no black pixel; widths is then empty.
    int first = -1;
    // Starts and ends with a black run and alternates in between, so its length is odd unless it
    // is empty.
    std::vector<int> widths;
};

// Scans left to right and keeps the column of the latest black pixel. Black at columns 20, 21 and
// 24 gives first = 20 and widths {2, 2, 1}: two black, two white, one black. White before the
// first bar and after the last is not recorded.
Runs BlackRuns(const QImageCanvas& canvas, int row) {
    Runs runs;
    int last = -1;
    for (int x = 0; x < canvas.SizePx().width(); ++x) {
        if (canvas.Point(x, row) != kBlack) continue;
        // This case must be tested first: with black at column 0, last is still -1, so x == last +
        // 1 would hold and back() would be called on an empty vector.
        if (runs.first < 0) {
            runs.first = x;
            runs.widths.push_back(1);
        } else if (x == last + 1) {
            ++runs.widths.back();
        } else {
            // The white gap is known only when the next bar begins, so its width goes in here,
            // just ahead of the new bar's first pixel.
            runs.widths.push_back(x - last - 1);
            runs.widths.push_back(1);
        }
        // Reached for black pixels alone, since the continue above skips the others; that is what
        // lets x - last - 1 count the white ones.
        last = x;
    }
    return runs;
}

// Compares with exact white, so a single pixel of another shade makes the canvas count as not
// blank. Printed text counts as well as bars.
bool IsBlank(const QImageCanvas& canvas) {
    for (int y = 0; y < canvas.SizePx().height(); ++y) {
        for (int x = 0; x < canvas.SizePx().width(); ++x) {
            if (canvas.Point(x, y) != kWhite) return false;
        }
    }
    return true;
}

class FrmBarMakerTest : public ::testing::Test {
  protected:
    // Both dialogs are replaced before a test body runs, so a click on a button that opens one is
    // logged and returns at once instead of waiting for a user.
    FrmBarMakerTest() {
        m_window.SetFileDialog(std::make_unique<testing::LoggedFileDialog>(m_dialogs));
        m_window.SetMessageBox(std::make_unique<testing::LoggedMessageBox>(m_dialogs));
    }

    // Keyboard focus and the frame's size are dependable only once the window system has activated
    // the window. A failed ASSERT leaves just this helper; the calling test goes on.
    void ShowActive() {
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // A reference to the live surface, not a snapshot: tests keep it and see later keystrokes
    // through it. Copy Image() where the state before an action must be compared.
    QImageCanvas& Canvas() { return m_window.Picture1->Surface(); }

    // A press at canvas pixel (x, y), measured inside the border.
    void PressCanvas(int x, int y, Qt::MouseButton button = Qt::LeftButton,
                     Qt::KeyboardModifiers modifiers = {}) {
        // The border is two pixels wide, so canvas pixel (19, 20) is widget position (21, 22).
        // There is no release event: the reading has to happen on the press itself.
        QTest::mousePress(m_window.Picture1, button, modifiers,
                          QPoint(x, y) + m_window.Picture1->contentsRect().topLeft());
    }

    // A picture of data drawn by the renderer itself from row topPx down, saved as a 24-bit
    // BMP file.
    QString SymbolBmp(const QString& name, QSize sizePx, std::u16string_view data, int topPx = 0) {
        // The canvas is shorter by topPx, so the shifted drawing ends exactly at the picture's
        // lower edge: {600, 260} with topPx 150 gives a canvas of 600 x 110 placed at row 150.
        QImageCanvas canvas(QSize(sizePx.width(), sizePx.height() - topPx));
        DrawBarcode(canvas, data, {1, 0, 0});
        QImage picture(sizePx, QImage::Format_RGB888);
        // A new QImage has undefined contents, and the rows above topPx are not painted later, so
        // they need the white fill.
        picture.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // save() reads the picture.
        QPainter(&picture).drawImage(0, topPx, canvas.Image());
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(picture.save(path, "BMP"));
        return path;
    }

    // A picture of one colour and no bars.
    QString PlainBmp(const QString& name, QSize sizePx, QColor colour) {
        QImage image(sizePx, QImage::Format_RGB888);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    // Writes raw bytes under a chosen name, for files that are not valid pictures. The QFile
    // closes on return, which flushes the bytes before the caller opens the path. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    void ClickOpen(const QString& fileName) {
        m_dialogs.nextFileName = fileName;
        QTest::mouseClick(m_window.Command2, Qt::LeftButton);
    }

    // Positions relative to each control's own parent, check boxes inside the frames included. The
    // canvas is left out because opening a picture resizes it. The vectors compare element by
    // element, so they also depend on the order of the children staying the same.
    std::vector<QRect> ControlGeometries() {
        std::vector<QRect> boxes;
        for (QWidget* w : m_window.findChildren<QWidget*>()) {
            if (w != m_window.Picture1) boxes.push_back(w->geometry());
        }
        return boxes;
    }

    // Declared before the window, which holds the stand-ins that refer to it.
    testing::DialogLog m_dialogs;
    FrmBarMaker m_window;
    // Destroyed before the window, being declared after it, and takes the files written by the
    // test with it.
    QTemporaryDir m_dir;
};

TEST_F(FrmBarMakerTest, ControlsStandWhereDesigned) {
    const FrmBarMaker& w = m_window;
    struct Row {
        const char* name;
        QWidget* control;
        QWidget* container;
        QString caption;
        QRect twips;  // left, top, width, height
    };
    // Fifteen twips make a pixel. Picture1's 6135 x 1000 twips come to 409 x 67 pixels (1000 / 15
    // = 66.67, rounded up), which is the 405 x 63 drawing area plus a border of two pixels on each
    // side.
    const Row rows[] = {
        {"Text1", w.Text1, &m_window, "", {1320, 135, 2415, 285}},
        {"Command1", w.Command1, &m_window, "复制到剪切板", {90, 2880, 1455, 375}},
        {"Label1(0)", w.Label1[0], &m_window, "输入条码数据:", {60, 195, 1455, 255}},
        {"Frame1(0)", w.Frame1[0], &m_window, "设置", {105, 495, 1755, 1215}},
        {"Check1(0)", w.Check1[0], w.Frame1[0], "印刷优化", {120, 360, 1515, 195}},
        {"Picture1", w.Picture1, &m_window, "", {120, 1770, 6135, 1000}},
        {"Check1(2)", w.Check1[2], w.Frame1[0], "添加校验字符", {120, 840, 1575, 195}},
        {"Check1(1)", w.Check1[1], w.Frame1[0], "添加标志", {120, 600, 1545, 195}},
        {"Frame1(1)", w.Frame1[1], &m_window, "读取到的条形码的值:", {2115, 750, 4095, 735}},
        {"Label2", w.Label2, w.Frame1[1], "", {225, 300, 3420, 240}},
        {"Command2", w.Command2, &m_window, "打开条码图片", {2100, 2880, 1365, 360}},
        {"Command3", w.Command3, &m_window, "退出(&Q)", {5190, 2895, 1065, 345}},
        {"Label3",
         w.Label3,
         &m_window,
         "识别条码时,请把鼠标移动到bmp图像的前面单击!",
         {4020, 240, 2235, 435}},
        {"Command4", w.Command4, &m_window, "关于", {3810, 2895, 1065, 345}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.control, nullptr);
        // Geometry is relative to the parent, so the same rectangle in another container would be
        // another place on the screen; the parent has to be checked too.
        EXPECT_EQ(row.control->parentWidget(), row.container);
        const QRect& t = row.twips;
        EXPECT_EQ(row.control->geometry(), TwipsRect(t.x(), t.y(), t.width(), t.height()));
        // QWidget has no common accessor for a caption, so each kind is tried in turn. The check
        // boxes are covered by QAbstractButton, and a control of none of these kinds keeps the
        // empty caption.
        QString caption;
        if (auto* label = qobject_cast<QLabel*>(row.control)) caption = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(row.control)) caption = button->text();
        if (auto* frame = qobject_cast<QGroupBox*>(row.control)) caption = frame->title();
        if (auto* edit = qobject_cast<QLineEdit*>(row.control)) caption = edit->text();
        EXPECT_EQ(caption, row.caption);
    }

    EXPECT_EQ(m_window.windowTitle(), "Tarvelon");
    EXPECT_EQ(m_window.size(), QSize(420, 220));
    EXPECT_FALSE(m_window.windowIcon().isNull());
    EXPECT_TRUE(w.Check1[0]->isChecked());
    EXPECT_TRUE(w.Check1[1]->isChecked());
    EXPECT_FALSE(w.Check1[2]->isChecked());
    // The canvas: a two-pixel sunken border around the 405 x 63 white drawing area.
    EXPECT_EQ(w.Picture1->contentsRect(), QRect(2, 2, 405, 63));
    EXPECT_EQ(w.Picture1->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(w.Picture1->ScaleMode(), PictureBox::kScaleModePixels);
    EXPECT_TRUE(IsBlank(w.Picture1->Surface()));
    // The default QLineEdit limit of 32767 would cut a long paste short.
    EXPECT_GE(w.Text1->maxLength(), 100000);
}

// The wrapped height must lie between one and three line spacings of the label's own font, which
// means two lines and leaves room for margins whatever font the platform supplies.
TEST_F(FrmBarMakerTest, HintIsPureRedAndWrapsOverTwoLines) {
    const QLabel* hint = m_window.Label3;
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(hint->wordWrap());
    const int lineHeight = hint->fontMetrics().lineSpacing();
    EXPECT_GT(hint->heightForWidth(hint->width()), lineHeight);
    EXPECT_LT(hint->heightForWidth(hint->width()), 3 * lineHeight);
}

TEST_F(FrmBarMakerTest, StartsCentredOnTheScreen) {
    ShowActive();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Taken from the frame, title bar included, which is known only after the window has been
    // shown.
    const QPoint offset = m_window.frameGeometry().center() - screen.center();
    // Two pixels allow for halves lost in rounding; the rest is the height the frame adds. With a
    // frame 30 pixels taller than the contents, the limit is 32 pixels, horizontal and vertical
    // offsets added together.
    EXPECT_LE(offset.manhattanLength(),
              2 + m_window.frameGeometry().height() - m_window.geometry().height());
}

// Qt paints siblings in the order of children(), the last one in front. The canvas therefore has
// to come before the buttons and frames, or a large opened picture would cover them and take their
// clicks. The exact lists also fail when a widget is added or left out.
TEST_F(FrmBarMakerTest, StackingKeepsButtonsAndFramesInFront) {
    auto order = [](QWidget* parent) {
        std::vector<QWidget*> widgets;
        for (QObject* child : parent->children()) {
            if (auto* w = qobject_cast<QWidget*>(child)) widgets.push_back(w);
        }
        return widgets;
    };
    const FrmBarMaker& w = m_window;
    EXPECT_EQ(order(&m_window), (std::vector<QWidget*>{w.Label1[0], w.Label3, w.Picture1, w.Text1,
                                                       w.Command1, w.Frame1[0], w.Frame1[1],
                                                       w.Command2, w.Command3, w.Command4}));
    EXPECT_EQ(order(w.Frame1[0]), (std::vector<QWidget*>{w.Check1[0], w.Check1[2], w.Check1[1]}));
}

TEST_F(FrmBarMakerTest, OnlyTheCheckBoxesHaveTooltips) {
    const std::pair<QWidget*, QString> expected[] = {
        {m_window.Check1[0], "Increases spacing"},
        {m_window.Check1[1], "Human readable"},
        {m_window.Check1[2], "Not commonly used"},
    };
    for (const auto& [box, tip] : expected) EXPECT_EQ(box->toolTip(), tip);
    // The search goes down through nested widgets, so the frames' contents are included, not just
    // the window's direct children.
    for (QWidget* control : m_window.findChildren<QWidget*>()) {
        if (qobject_cast<QCheckBox*>(control)) continue;
        EXPECT_TRUE(control->toolTip().isEmpty()) << control->metaObject()->className();
    }
    EXPECT_TRUE(m_window.toolTip().isEmpty());
}

TEST_F(FrmBarMakerTest, TabVisitsTheControlsInDesignOrder) {
    ShowActive();
    ASSERT_EQ(QApplication::focusWidget(), m_window.Text1);
    const FrmBarMaker& w = m_window;
    // The order of the visits after Text1, which holds the focus at the start. It ends with Text1
    // again, so the loop also proves that Tab wraps round.
    const QWidget* expected[] = {w.Command1, w.Check1[0], w.Picture1, w.Check1[2], w.Check1[1],
                                 w.Command2, w.Command3,  w.Command4, w.Text1};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), next)
            << QApplication::focusWidget()->metaObject()->className();
    }
    // The forward round ended on the last entry, so the first Backtab must reach the one before
    // it: index 7 of nine, then down to 0. The cast to int lets i pass below zero and end the
    // loop.
    for (int i = int(std::size(expected)) - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), expected[i]) << "back to " << i;
    }
}

TEST_F(FrmBarMakerTest, AltQExitsAndEnterOrEscPressNoButton) {
    ShowActive();
    // QSignalSpy can be neither copied nor moved, hence the pointers. They follow the order of the
    // buttons in the loop below, so spies[2] watches Command3.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QPushButton* b :
         {m_window.Command1, m_window.Command2, m_window.Command3, m_window.Command4}) {
        // In a QDialog, Enter presses a default or auto-default button, so both properties must be
        // off as well as no click being seen below.
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->autoDefault());
        spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
    }
    // Enter and Esc, from the text box and from a check box.
    for (QWidget* focus :
         {static_cast<QWidget*>(m_window.Text1), static_cast<QWidget*>(m_window.Check1[2])}) {
        focus->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            // Sent to the window, which passes the key on to the focus widget after the shortcut
            // map has had its chance.
            QTest::keyClick(m_window.windowHandle(), key);
        }
    }
    for (const auto& spy : spies) EXPECT_EQ(spy->count(), 0);
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_TRUE(m_dialogs.openTitles.empty());
    EXPECT_TRUE(m_dialogs.messages.empty());

    // Alt+Q presses Command3 from wherever the focus is. The key goes in through the window,
    // as the platform delivers it, so that Qt's shortcut map sees it.
    m_window.Check1[0]->setFocus();
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Q, Qt::AltModifier);
    // The access key animates the click: the button comes up, and clicks, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_window.isVisible(); }, 5000));
    // Exactly one click, so the window was closed through the button and the shortcut did not fire
    // twice.
    EXPECT_EQ(spies[2]->count(), 1);
}

TEST_F(FrmBarMakerTest, TypingLowerCaseA1DrawsTheTypicalSymbol) {
    QTest::keyClicks(m_window.Text1, "a");
    QTest::keyClicks(m_window.Text1, "1");
    ASSERT_EQ(m_window.Text1->text(), "a1");
    const QImageCanvas& canvas = Canvas();

    // 36 one-pixel lines in columns 20 to 101, rows 1 to 49, as *A1* with wider spaces.
    int lines = 0;
    for (int x = 0; x < canvas.SizePx().width(); ++x) {
        // Row 1 decides whether the column is a bar; the rows down to 49 must then agree, so a
        // broken or slanted bar fails. Row 0 is checked apart, as a white margin.
        const bool bar = canvas.Point(x, 1) == kBlack;
        lines += bar;
        for (int y = 1; y <= 49; ++y) {
            ASSERT_EQ(canvas.Point(x, y) == kBlack, bar) << x << "," << y;
        }
        ASSERT_EQ(canvas.Point(x, 0), kWhite) << x;
        if (bar) {
            EXPECT_TRUE(x >= 20 && x <= 101) << x;
        }
    }
    // A Code 39 character has five bars, here three narrow ones of 1 pixel and two wide ones of 3,
    // so 3 + 6 = 9 black columns. The four characters of *A1* make 36.
    EXPECT_EQ(lines, 36);
    const Runs runs = BlackRuns(canvas, 25);
    EXPECT_EQ(runs.first, 20);
    EXPECT_EQ(runs.widths, testing::SymbolElements(u"*A1*", 1));
    // The human-readable line, A1 in capitals, from column 49 at row 50.
    EXPECT_EQ(canvas.PrintedBounds().topLeft(), QPointF(49, 50));

    // Deleting both characters leaves a blank canvas.
    QTest::keyClick(m_window.Text1, Qt::Key_Backspace);
    // One character is left, so the symbol has to be drawn anew from the start and not merely
    // shortened; the old bars must be gone from the row.
    EXPECT_EQ(BlackRuns(canvas, 25).widths, testing::SymbolElements(u"*A*", 1));
    QTest::keyClick(m_window.Text1, Qt::Key_Backspace);
    EXPECT_TRUE(IsBlank(canvas));
}

TEST_F(FrmBarMakerTest, EachCheckBoxRedrawsWithItsOption) {
    struct Row {
        const char* name;
        int index;
        std::u16string symbol;
        int p;
        int lastBarRow;
        bool printed;
    };
    // In the last row the check character is the sum of the Code 39 values modulo 43: A is 10 and
    // 1 is 1, so 11, which is B. Without the human-readable line the bars run on to row 57 instead
    // of stopping at 49. Row 25, scanned below, lies within the bars in each case.
    const Row rows[] = {
        {"print optimisation off", 0, u"*A1*", 0, 49, true},
        {"human-readable line off", 1, u"*A1*", 1, 57, false},
        {"check character on", 2, u"*A1B*", 1, 49, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new window for each row, so that one option at a time differs from the defaults.
        FrmBarMaker window;
        QTest::keyClicks(window.Text1, "a1");
        QCheckBox* box = window.Check1[row.index];
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton);
        // Without this check, a click that missed the box would show up below as a puzzling
        // drawing error.
        ASSERT_NE(box->isChecked(), before);

        const QImageCanvas& canvas = window.Picture1->Surface();
        EXPECT_EQ(BlackRuns(canvas, 25).widths, testing::SymbolElements(row.symbol, row.p));
        // Column 20 is the first bar's left edge, so this pixel and the one below it pin down
        // where the bars end.
        EXPECT_EQ(canvas.Point(20, row.lastBarRow), kBlack);
        EXPECT_EQ(canvas.Point(20, row.lastBarRow + 1), kWhite);
        EXPECT_EQ(!canvas.PrintedBounds().isEmpty(), row.printed);

        // A second click puts the option back and redraws the default symbol.
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(box->isChecked(), before);
        EXPECT_EQ(BlackRuns(canvas, 25).widths, testing::SymbolElements(u"*A1*", 1));
        // After the row with the longer bars, this pixel shows that rows 50 and on were erased as
        // well as redrawn. The printed line starts at column 49 and cannot hide it.
        EXPECT_EQ(canvas.Point(20, 50), kWhite);
    }
}

TEST_F(FrmBarMakerTest, CheckBoxClickOnEmptyTextOnlyClears) {
    // An opened picture lies under the text here, so clearing to plain white would be told apart
    // from clearing back to the picture.
    ClickOpen(SymbolBmp("symbol.bmp", {300, 70}, u"CODE39"));
    ASSERT_EQ(Canvas().SizePx(), QSize(300, 70));
    QTest::keyClicks(m_window.Text1, "*");  // an invalid character prints its error text
    ASSERT_FALSE(Canvas().PrintedBounds().isEmpty());
    m_window.Text1->clear();
    QTest::mouseClick(m_window.Check1[2], Qt::LeftButton);
    // Cleared back to the opened picture, with nothing printed over it.
    ExpectSamePixels(Canvas().Image(), Canvas().Picture());
    EXPECT_TRUE(Canvas().PrintedBounds().isEmpty());
}

TEST_F(FrmBarMakerTest, PressLeftOfTheBarsReadsWithAnyButton) {
    QTest::keyClicks(m_window.Text1, "a1");
    const std::pair<Qt::MouseButton, Qt::KeyboardModifiers> presses[] = {
        {Qt::LeftButton, {}},
        {Qt::RightButton, {}},
        {Qt::MiddleButton, {}},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier},
    };
    for (const auto& [button, modifiers] : presses) {
        SCOPED_TRACE(::testing::Message() << "button " << button << " modifiers " << modifiers);
        // Emptied before each press, so that the result of the press before cannot pass for a new
        // one.
        m_window.Label2->setText(QString());
        // Column 19 is the last white one before the symbol, whose first bar starts at column 20.
        PressCanvas(19, 20, button, modifiers);
        EXPECT_EQ(m_window.Label2->text(), "A1");
    }
}

TEST_F(FrmBarMakerTest, PressWhereNothingIsDrawnShowsTheReaderError) {
    PressCanvas(19, 20);
    EXPECT_EQ(m_window.Label2->text(), ToQString(kErrorBlank));
    QTest::keyClicks(m_window.Text1, "a1");
    // The bars end at column 101, so there is none at this column or to the right of it.
    PressCanvas(200, 20);  // right of the symbol
    EXPECT_TRUE(IsReadError(ToU16(m_window.Label2->text())))
        << m_window.Label2->text().toStdString();
}

TEST_F(FrmBarMakerTest, PressAnywhereOnTheCanvasBorderIncludedShowsAResult) {
    QTest::keyClicks(m_window.Text1, "a1");
    const QSize outer = m_window.Picture1->size();
    for (int y = 0; y < outer.height(); ++y) {
        for (int x = 0; x < outer.width(); ++x) {
            // A rim three pixels wide takes in the two-pixel border and the first canvas pixel
            // inside it.
            const bool border = x < 3 || y < 3 || x >= outer.width() - 3 || y >= outer.height() - 3;
            // The rim is pressed pixel by pixel, while the inside is sampled at each fifth column
            // and third row to keep the number of readings down.
            if (!border && (x % 5 || y % 3)) continue;
            // A marker in place of the last reading: a press that leaves the label alone is caught
            // by the check below.
            m_window.Label2->setText("-");
            QTest::mousePress(m_window.Picture1, Qt::LeftButton, {}, QPoint(x, y));
            const QString read = m_window.Label2->text();
            ASSERT_TRUE(read == "A1" || IsReadError(ToU16(read)))
                << x << "," << y << ": " << read.toStdString();
        }
    }
}

TEST_F(FrmBarMakerTest, OpenLoadsThePictureAndSizesTheWindowAroundIt) {
    ShowActive();
    QTest::keyClicks(m_window.Text1, "a1");
    PressCanvas(19, 20);
    ASSERT_EQ(m_window.Label2->text(), "A1");
    m_window.resize(600, 500);  // the user's own size is replaced
    const std::vector<QRect> controls = ControlGeometries();
    const QPoint canvasCorner = m_window.Picture1->pos();

    // The symbol starts at row 150, well below rows 1 to 49 where typed text draws its bars, so
    // the two can share the canvas and be read separately.
    const QString path = SymbolBmp("big.bmp", {600, 260}, u"OPEN39", 150);
    ClickOpen(path);
    EXPECT_EQ(m_dialogs.openTitles, QStringList{"请选择一个Bmp格式的图片"});
    EXPECT_TRUE(m_dialogs.messages.empty());

    const QImageCanvas& canvas = Canvas();
    EXPECT_EQ(canvas.SizePx(), QSize(600, 260));
    ExpectSamePixels(canvas.Image(), QImage(path));
    EXPECT_EQ(m_window.Picture1->geometry(), QRect(canvasCorner, QSize(604, 264)));
    EXPECT_EQ(m_window.Picture1->ScaleMode(), PictureBox::kScaleModePixels);
    // Outer width: canvas width + 350 twips; outer height: canvas top + height + 600 twips.
    EXPECT_EQ(m_window.frameGeometry().size(),
              QSize(TwipsToPx(604 * 15 + 350), TwipsToPx(1770 + 264 * 15 + 600)));
    EXPECT_EQ(m_window.Text1->text(), "a1");
    EXPECT_EQ(m_window.Label2->text(), "A1");
    EXPECT_EQ(ControlGeometries(), controls);

    // The grown canvas lies behind the buttons, which still take the press.
    const QPoint onCommand4 = m_window.Command4->geometry().center();
    // Makes sure the canvas really reaches under the button; otherwise the childAt check would
    // pass without testing the stacking.
    ASSERT_TRUE(m_window.Picture1->geometry().contains(onCommand4));
    EXPECT_EQ(m_window.childAt(onCommand4), m_window.Command4);

    // The opened symbol reads back, and typing draws over the picture, which stays.
    PressCanvas(19, 180);
    EXPECT_EQ(m_window.Label2->text(), "OPEN39");
    // Typed after a1, so the new symbol is A12. A press at row 30 meets its bars and one at row
    // 180 meets those of the picture.
    QTest::keyClicks(m_window.Text1, "2");
    EXPECT_EQ(canvas.SizePx(), QSize(600, 260));
    PressCanvas(19, 30);
    EXPECT_EQ(m_window.Label2->text(), "A12");
    PressCanvas(19, 180);
    EXPECT_EQ(m_window.Label2->text(), "OPEN39");

    // A smaller picture shrinks the canvas and the window again.
    ClickOpen(SymbolBmp("small.bmp", {150, 40}, u"S"));
    EXPECT_EQ(m_window.Picture1->geometry(), QRect(canvasCorner, QSize(154, 44)));
    // For the 154 x 44 canvas the width is 154 * 15 + 350 = 2660 twips, a little over 177 pixels,
    // and the height 1770 + 660 + 600 = 3030 twips, or 202 pixels.
    EXPECT_EQ(m_window.frameGeometry().size(),
              QSize(TwipsToPx(154 * 15 + 350), TwipsToPx(1770 + 44 * 15 + 600)));
}

TEST_F(FrmBarMakerTest, CancelChangesNothing) {
    // A tinted picture of unusual size comes first, so a cancel that reset the canvas to its white
    // default would be noticed.
    ClickOpen(PlainBmp("first.bmp", {200, 70}, QColor(230, 240, 250)));
    ASSERT_EQ(Canvas().SizePx(), QSize(200, 70));
    QTest::keyClicks(m_window.Text1, "a1");
    PressCanvas(19, 20);
    const QImage image = Canvas().Image();
    const QSize windowSize = m_window.frameGeometry().size();
    const QRect canvasBox = m_window.Picture1->geometry();

    ClickOpen(QString());
    // Two titles: the dialog was shown both for the picture and for the cancelled click.
    EXPECT_EQ(m_dialogs.openTitles.size(), 2);
    EXPECT_TRUE(m_dialogs.messages.empty());
    ExpectSamePixels(Canvas().Image(), image);
    EXPECT_EQ(m_window.frameGeometry().size(), windowSize);
    EXPECT_EQ(m_window.Picture1->geometry(), canvasBox);
    EXPECT_EQ(m_window.Text1->text(), "a1");
    EXPECT_EQ(m_window.Label2->text(), "A1");
}

TEST_F(FrmBarMakerTest, PictureThatCannotBeLoadedIsReportedAndChangesNothing) {
    QTest::keyClicks(m_window.Text1, "a1");
    PressCanvas(19, 20);
    const QImage image = Canvas().Image();
    const QSize windowSize = m_window.frameGeometry().size();
    const QRect canvasBox = m_window.Picture1->geometry();

    QByteArray truncated;
    {
        QBuffer buffer(&truncated);
        buffer.open(QIODevice::WriteOnly);
        QImage(64, 64, QImage::Format_RGB888).save(&buffer, "BMP");
    }
    // The file is 54 bytes of header and 64 rows of 192 bytes. Cutting 1000 bytes leaves the
    // header whole and takes rather more than five rows, so it is still recognised as a BMP but
    // its pixels run out.
    truncated.chop(1000);
    struct Row {
        const char* name;
        QString path;
        QString reason;
    };
    const Row rows[] = {
        {"missing", m_dir.filePath("missing.bmp"), "不存在"},
        {"directory", m_dir.path(), "文件夹"},
        {"not a picture", WriteFile("notes.bmp", "just some text\n"), "不是图片"},
        {"truncated", WriteFile("cut.bmp", truncated), "损坏"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Emptied for each row, so the count of one below belongs to this click.
        m_dialogs.messages.clear();
        ClickOpen(row.path);
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        const QString& text = m_dialogs.messages[0].text;
        // The message shows the path as the platform writes it, with backslashes on Windows, so
        // the path has to be converted before the search.
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(row.path))) << text.toStdString();
        EXPECT_TRUE(text.contains(row.reason)) << text.toStdString();
        ExpectSamePixels(Canvas().Image(), image);
        EXPECT_EQ(m_window.frameGeometry().size(), windowSize);
        EXPECT_EQ(m_window.Picture1->geometry(), canvasBox);
        EXPECT_EQ(m_window.Picture1->ScaleMode(), PictureBox::kScaleModePixels);
        EXPECT_EQ(m_window.Text1->text(), "a1");
        EXPECT_EQ(m_window.Label2->text(), "A1");
    }
    // The public method reports the same way, and says it failed.
    EXPECT_FALSE(m_window.OpenPicture(m_dir.filePath("missing.bmp")));
}

TEST_F(FrmBarMakerTest, CopyPutsTheCanvasImageOnTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    struct Row {
        const char* name;
        QString text;
    };
    for (const Row& row : {Row{"blank canvas", ""}, Row{"drawn symbol", "a1"}}) {
        SCOPED_TRACE(row.name);
        m_window.Text1->setText(row.text);
        // Text is put there first, so the hasText check proves that the copy replaced the
        // clipboard's contents and did not add to them.
        clipboard->setText("what was there before");
        QTest::mouseClick(m_window.Command1, Qt::LeftButton);
        const QMimeData* data = clipboard->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_FALSE(data->hasText());
        ExpectSamePixels(clipboard->image(), Canvas().Image());
    }
}

TEST_F(FrmBarMakerTest, AboutShowsNameAndHomePage) {
    QTest::mouseClick(m_window.Command4, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, "关于程序");
    // CR LF is what the window hands to the message box; turning it into plain line breaks is the
    // real box's work, tested in QtMessageBoxTest.
    EXPECT_EQ(m_dialogs.messages[0].text, "Tarvelon\r\n\r\n网址：" TARVELON_HOME_PAGE);
}

// Data far too long for any canvas says so on the canvas, as an invalid character does:
// a symbol cut off at the canvas's edge used to be drawn and copied as if whole.
TEST_F(FrmBarMakerTest, LongPasteRedrawsAtOnce) {
    struct Row {
        const char* name;
        QString data;
        bool bars;  // otherwise a text at the top left
    };
    // Both rows are 100000 characters long, the second with its one invalid character at the very
    // end, so the whole text has to be looked at before it can be refused.
    const Row rows[] = {
        {"valid but too long for any canvas", QString(100000, QChar('7')), false},
        {"invalid at the end", QString(99999, QChar('7')) + "#", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrmBarMaker window;
        QGuiApplication::clipboard()->setText(row.data);
        window.Text1->setFocus();
        QTest::keyClick(window.Text1, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(window.Text1->text().size(), 100000);
        const QImageCanvas& canvas = window.Picture1->Surface();
        // Column 20, row 1 is the top left pixel of the first bar in a drawn symbol, so it tells
        // bars from a message.
        EXPECT_EQ(canvas.Point(20, 1) == kBlack, row.bars);
        if (!row.bars) {
            EXPECT_FALSE(canvas.PrintedBounds().isEmpty());
            // A message starts in the canvas's corner, unlike the human-readable line of a symbol,
            // which stands below the bars.
            EXPECT_EQ(canvas.PrintedBounds().topLeft(), QPointF(0, 0));
        }
        // Still responsive: a press reads, and one more keystroke redraws.
        QTest::mousePress(window.Picture1, Qt::LeftButton, {}, QPoint(21, 22));
        EXPECT_FALSE(window.Label2->text().isEmpty());
        // The cursor is at the end after the paste, where Delete would remove nothing; Home takes
        // it to the first character.
        QTest::keyClick(window.Text1, Qt::Key_Home);
        QTest::keyClick(window.Text1, Qt::Key_Delete);
        EXPECT_EQ(window.Text1->text().size(), 99999);
    }
}

TEST_F(FrmBarMakerTest, ResizingTheWindowMovesNothing) {
    ShowActive();
    const std::vector<QRect> controls = ControlGeometries();
    const QRect canvasBox = m_window.Picture1->geometry();
    // One size larger than the contents, one too small to hold them, then the starting size again.
    for (QSize size : {QSize(900, 700), QSize(200, 100), QSize(420, 220)}) {
        m_window.resize(size);
        // The window system may carry out a resize of a shown window later, so the geometry is
        // compared only once the new size has arrived.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.size() == size; }, 5000));
        EXPECT_EQ(ControlGeometries(), controls);
        EXPECT_EQ(m_window.Picture1->geometry(), canvasBox);
    }
}

// The real message box: modal, no icon, one OK button, CR LF shown as plain line breaks.
TEST(QtMessageBoxTest, ShowsTitleTextAndOneOkButton) {
    QString title, text;
    // Starts with a value the test does not expect, like the zero buttons below, so the checks
    // fail if the timer's code never sees a box.
    QMessageBox::Icon icon = QMessageBox::Warning;
    int buttons = 0;
    // Has to be scheduled before Show, which blocks in an event loop of its own; the timer fires
    // inside that loop, while the box is up.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = int(box->buttons().size());
        // Comes last because it ends the modal loop. The values are copied out first, as the box
        // need not outlive Show.
        box->button(QMessageBox::Ok)->click();
    });
    QtMessageBox().Show(nullptr, FrmBarMaker::AboutText(), FrmBarMaker::kAboutTitle);
    EXPECT_EQ(title, "关于程序");
    // Each CR LF pair of the text passed in has become a single LF.
    EXPECT_EQ(text, "Tarvelon\n\n网址：" TARVELON_HOME_PAGE);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(buttons, 1);
}

}  // namespace
}  // namespace tarvelon
