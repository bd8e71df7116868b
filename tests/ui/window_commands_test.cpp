// The commands around the window's original controls: the canvas's context menu, the
// shortcuts, accessible texts, drop and paste of pictures.
#include <QAccessible>
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "canvas/qt_text.h"
#include "support/window_fixture.h"
#include "ui/units.h"

namespace tarvelon {
namespace {

using testing::ExpectSamePixels;
using testing::SpeckledPicture;

// True as soon as one UTF-16 unit falls in the CJK Unified Ideographs block, U+4E00 to U+9FFF.
// Chinese punctuation such as U+3002 lies outside it and does not count. An empty string gives
// false, so expecting true also catches a text that was never set.
bool HasChinese(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    }
    return false;
}

class WindowCommandsTest : public testing::WindowTest {
  protected:
    // The window's state that a failed or ignored open must leave as it was.
    struct State {
        QImage image;
        QSize windowSize;
        QRect canvasBox;
        QString text;
        QString reading;
    };
    // Takes the frame's size but not its position, so a window that has merely moved still
    // compares equal. Call it after the window is shown and drawn on, since either step can change
    // what it records.
    State Snapshot() const {
        return {Canvas().Image(), m_window.frameGeometry().size(), m_window.Picture1->geometry(),
                m_window.Text1->text(), m_window.Label2->text()};
    }
    void ExpectUnchanged(const State& before) const {
        ExpectSamePixels(Canvas().Image(), before.image);
        EXPECT_EQ(m_window.frameGeometry().size(), before.windowSize);
        EXPECT_EQ(m_window.Picture1->geometry(), before.canvasBox);
        EXPECT_EQ(m_window.Text1->text(), before.text);
        EXPECT_EQ(m_window.Label2->text(), before.reading);
    }
    // The picture is on the canvas and the window sized around it, as the open button does.
    void ExpectOpened(const QImage& picture) const {
        ExpectSamePixels(Canvas().Image(), picture);
        // The canvas is 4 pixels larger than the picture both ways: a 120 x 40 picture needs a
        // canvas of 124 x 44.
        EXPECT_EQ(m_window.Picture1->size(), picture.size() + QSize(4, 4));
        // The frame is worked out in twips, 15 to the pixel, from the canvas size just checked.
        // For a canvas of 124 x 44 that gives 124 * 15 + 350 = 2210 across and 1770 + 44 * 15 +
        // 600 = 3030 down, each then turned into pixels by TwipsToPx.
        EXPECT_EQ(m_window.frameGeometry().size(),
                  QSize(TwipsToPx(m_window.Picture1->width() * 15 + 350),
                        TwipsToPx(1770 + m_window.Picture1->height() * 15 + 600)));
    }
    // A window state with something drawn and read, that a failed open must keep.
    void DrawAndRead() {
        QTest::keyClicks(m_window.Text1, "a1");
        PressCanvas(19, 20);
        ASSERT_EQ(m_window.Label2->text(), "A1");
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        // Through the window, as the platform delivers keys, so that shortcuts see them.
        QTest::keyClick(m_window.windowHandle(), Qt::Key(key), modifiers);
    }
};

TEST_F(WindowCommandsTest, CanvasContextMenuListsTheCommandsWithShortcuts) {
    struct Row {
        QAction* action;
        QString text;
        QKeySequence shortcut;
    };
    const Row rows[] = {
        {m_window.ActionNew, "新建", QKeySequence("Ctrl+N")},
        {m_window.ActionOpen, "打开条码图片...", QKeySequence("Ctrl+O")},
        {m_window.ActionPaste, "粘贴图片", QKeySequence("Ctrl+V")},
        {m_window.ActionReadAll, "读取整个图片", QKeySequence("Ctrl+R")},
        {m_window.ActionCopyResult, "复制结果", QKeySequence("Ctrl+Shift+C")},
        {m_window.ActionZoomIn, "放大", QKeySequence("Ctrl++")},
        {m_window.ActionZoomOut, "缩小", QKeySequence("Ctrl+-")},
        {m_window.ActionZoomReset, "实际大小 / 适合窗口", QKeySequence("Ctrl+0")},
        {m_window.ActionPrint, "打印...", QKeySequence("Ctrl+P")},
        {m_window.ActionSaveAs, "另存为...", QKeySequence("Ctrl+S")},
    };
    // Filled in the order of the table, because the list comparisons below check order and length
    // as well as membership: an extra entry or a swapped pair fails.
    QList<QAction*> expected;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        ASSERT_NE(row.action, nullptr);
        EXPECT_EQ(row.action->text(), row.text);
        EXPECT_EQ(row.action->shortcut(), row.shortcut);
        // Having the window as parent ties the action's lifetime to it.
        EXPECT_EQ(row.action->parent(), &m_window);
        expected << row.action;
    }
    // Last, the submenu of the Code 39 family.
    ASSERT_NE(m_window.VariantMenu, nullptr);
    EXPECT_EQ(m_window.VariantMenu->title(), "条码类型");
    // A submenu appears in its parent menu as its menuAction(), so that is the entry to compare.
    expected << m_window.VariantMenu->menuAction();
    EXPECT_EQ(m_window.CanvasMenu(), expected);

    // A right-click on the canvas (after its press has read the row) opens a menu of exactly
    // these actions; the menu shows each one's shortcut beside it.
    ShowActive();
    QList<QAction*> shown;
    // Queued before the event is sent, because the open menu runs its own event loop and sendEvent
    // does not return until it closes. The timer fires inside that loop, copies the actions and
    // closes the menu. If the active popup is not a menu, the list stays empty and the comparison
    // below fails.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = menu->actions();
            menu->close();
        }
    });
    const QPoint at = m_window.Picture1->contentsRect().center();
    // The event carries the same point twice, in canvas coordinates and in screen coordinates,
    // where the menu is to open.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_window.Picture1->mapToGlobal(at));
    QApplication::sendEvent(m_window.Picture1, &event);
    EXPECT_EQ(shown, expected);
    // The other controls keep the menus they had: none, or the text box's own.
    for (QWidget* control : m_window.findChildren<QWidget*>()) {
        if (control == m_window.Picture1) continue;
        EXPECT_NE(control->contextMenuPolicy(), Qt::ActionsContextMenu)
            << control->metaObject()->className();
    }
}

TEST_F(WindowCommandsTest, CtrlOOpensThePictureDialogFromAnyFocus) {
    ShowActive();
    const QString path = Save(SpeckledPicture({120, 40}), "speckled.png");
    // The name the logged file dialog hands back; it stays set, so the same picture is opened once
    // per focus.
    m_log.nextFileName = path;
    for (QWidget* focus :
         {static_cast<QWidget*>(m_window.Text1), static_cast<QWidget*>(m_window.Check1[1]),
          static_cast<QWidget*>(m_window.Picture1)}) {
        SCOPED_TRACE(focus->metaObject()->className());
        // Emptied each round so that the comparison with a one-entry list proves the key opened
        // the dialog exactly once for this focus.
        m_log.openTitles.clear();
        focus->setFocus();
        Key(Qt::Key_O);
        EXPECT_EQ(m_log.openTitles, QStringList{FrmBarMaker::kOpenTitle});
    }
    // Checked after three openings in a row, so it also shows that opening a picture over itself
    // does not make the canvas or the window grow. The expected pixels are read back from the
    // saved file.
    ExpectOpened(QImage(path));
    EXPECT_TRUE(m_log.messages.empty());
}

TEST_F(WindowCommandsTest, EveryControlHasAChineseAccessibleNameAndDescription) {
    QList<QWidget*> controls = m_window.findChildren<QWidget*>();
    // findChildren goes down through all levels but leaves out the window itself, so it is added
    // by hand.
    controls << &m_window;
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->metaObject()->className());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        // Asked through the accessibility interface, which is what a screen reader sees, and not
        // through the widget's own property.
        const QString name = accessible->text(QAccessible::Name);
        const QString description = accessible->text(QAccessible::Description);
        EXPECT_TRUE(HasChinese(name)) << name.toStdString();
        EXPECT_TRUE(HasChinese(description)) << description.toStdString();
    }
    // Names tell the controls apart.
    QStringList names;
    // Here the property itself is compared. Two controls with no name set would both give an empty
    // string, collapse into one entry and make the counts differ.
    for (QWidget* control : controls) names << control->accessibleName();
    names.removeDuplicates();
    EXPECT_EQ(names.size(), controls.size());
}

TEST_F(WindowCommandsTest, ResultLabelIsHeardWithTheResult) {
    DrawAndRead();
    const QString name =
        QAccessible::queryAccessibleInterface(m_window.Label2)->text(QAccessible::Name);
    // The name must hold both the reading and some Chinese wording; the bare result would not tell
    // a listener what it is.
    EXPECT_TRUE(name.contains("A1")) << name.toStdString();
    EXPECT_TRUE(HasChinese(name)) << name.toStdString();
}

// Encodes in memory. PNG is lossless, so a picture decoded from these bytes can be compared pixel
// by pixel with the one passed in.
QByteArray PngBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Drop events as a drag from another program delivers them, to the window or to a control.
struct DropOutcome {
    bool enterAccepted = false;
    bool dropAccepted = false;
};
// Sends the enter event first, as a real drag does, because Qt passes a drop on to the widget that
// accepted the enter. Both events only borrow the data, so the caller must keep it alive until
// this returns. sendEvent is synchronous, which is why the accepted flags can be read straight
// after it.
DropOutcome Drop(QWidget* target, const QMimeData& data) {
    const QPoint at = target->rect().center();
    DropOutcome outcome;
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    outcome.enterAccepted = enter.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    outcome.dropAccepted = drop.isAccepted();
    return outcome;
}

// Builds what a file manager would drag: local file URLs in the order given. The paths are not
// checked, so tests can pass missing files and folders too.
std::unique_ptr<QMimeData> Files(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

TEST_F(WindowCommandsTest, DroppedPictureOpensAsTheOpenButtonWould) {
    const QImage picture = SpeckledPicture({150, 48});
    const QString good = Save(picture, "good.png");
    const QString notes = m_dir.filePath("notes.png");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just some text\n");
    }
    auto decoded = std::make_unique<QMimeData>();
    decoded->setImageData(picture);
    auto png = std::make_unique<QMimeData>();
    png->setData("image/png", PngBytes(picture));
    // A browser drags a picture as its address and as the picture itself.
    auto remoteAndPicture = std::make_unique<QMimeData>();
    remoteAndPicture->setUrls({QUrl("https://example.org/label.png")});
    remoteAndPicture->setImageData(picture);
    struct Row {
        const char* name;
        std::unique_ptr<QMimeData> data;
        bool ontoTextBox;
    };
    // Not const, since each row owns its data through a unique_ptr and takes it over by move.
    Row rows[] = {
        {"one file", Files({good}), false},
        {"several files, the first that loads", Files({m_dir.filePath("gone.png"), notes, good}),
         false},
        {"a file onto the text box", Files({good}), true},
        {"a decoded image", std::move(decoded), false},
        {"PNG bytes", std::move(png), false},
        {"a remote address with the picture", std::move(remoteAndPicture), false},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new window for each row, so that a picture opened by an earlier row cannot make a
        // later one pass. Its message box writes to the fixture's log, which is therefore cleared
        // as well.
        FrmBarMaker window;
        window.SetMessageBox(std::make_unique<testing::LoggedMessageBox>(m_log));
        m_log.messages.clear();
        QTest::keyClicks(window.Text1, "a1");
        const DropOutcome outcome = Drop(
            row.ontoTextBox ? static_cast<QWidget*>(window.Text1) : static_cast<QWidget*>(&window),
            *row.data);
        EXPECT_TRUE(outcome.enterAccepted);
        EXPECT_TRUE(outcome.dropAccepted);
        // In the row with several files, the missing one and the text file come before the good
        // one. Their failures must stay unreported once a later file loads.
        EXPECT_TRUE(m_log.messages.empty());
        ExpectSamePixels(window.Picture1->Image(), picture);
        EXPECT_EQ(window.Picture1->size(), picture.size() + QSize(4, 4));
        // The text box keeps its text: a file dropped on it is not its path typed in.
        EXPECT_EQ(window.Text1->text(), "a1");
    }
    EXPECT_TRUE(m_window.acceptDrops());
}

TEST_F(WindowCommandsTest, DropThatFailsIsReportedAndChangesNothing) {
    DrawAndRead();
    // Taken once, after the drawing and reading, and compared after every row: damage done by one
    // failed drop would show in the following rows too.
    const State before = Snapshot();
    const QString notes = m_dir.filePath("notes.bmp");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just some text\n");
    }
    const QString gone = m_dir.filePath("gone.png");
    auto corrupt = std::make_unique<QMimeData>();
    QByteArray cut = PngBytes(SpeckledPicture({64, 64}));
    // Cuts the second half away. The PNG signature at the front survives, so the data still looks
    // like a PNG but its picture is incomplete.
    cut.chop(cut.size() / 2);
    corrupt->setData("image/png", cut);
    struct Row {
        const char* name;
        std::unique_ptr<QMimeData> data;
        QStringList mentions;  // each failure, in the one message
    };
    Row rows[] = {
        {"not a picture", Files({notes}), {QDir::toNativeSeparators(notes), "不是图片"}},
        {"two files, neither loads",
         Files({gone, notes}),
         {QDir::toNativeSeparators(gone), "不存在", QDir::toNativeSeparators(notes), "不是图片"}},
        {"PNG bytes cut short", std::move(corrupt), {FrmBarMaker::kDroppedPicture, "损坏"}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_log.messages.clear();
        Drop(&m_window, *row.data);
        // Exactly one message even when two files fail; the row's mentions then require both paths
        // and both reasons in that single text.
        ASSERT_EQ(m_log.messages.size(), 1u);
        const QString& text = m_log.messages[0].text;
        for (const QString& part : row.mentions) {
            EXPECT_TRUE(text.contains(part)) << text.toStdString();
        }
        ExpectUnchanged(before);
    }
    // One file's failure reads exactly as the open button reports it.
    m_log.messages.clear();
    Drop(&m_window, *Files({notes}));
    // The button gets the same file as the drop before it, so message 0 comes from the drop and
    // message 1 from the button, and the two texts can be compared whole.
    m_log.nextFileName = notes;
    QTest::mouseClick(m_window.Command2, Qt::LeftButton);
    ASSERT_EQ(m_log.messages.size(), 2u);
    EXPECT_EQ(m_log.messages[0].text, m_log.messages[1].text);
}

TEST_F(WindowCommandsTest, DropOfTextOrAFolderIsRefusedSilently) {
    DrawAndRead();
    const State before = Snapshot();
    auto text = std::make_unique<QMimeData>();
    text->setText("HELLO");
    struct Row {
        const char* name;
        std::unique_ptr<QMimeData> data;
    };
    Row rows[] = {
        {"text", std::move(text)},
        {"a folder", Files({m_dir.path()})},
        {"a remote address", nullptr},
    };
    // The third row starts with a null pointer and is filled here, before the loop dereferences
    // it. Unlike the browser's drag in the test of accepted drops, it carries a web address alone,
    // with no picture beside it, and must be refused.
    rows[2].data = std::make_unique<QMimeData>();
    rows[2].data->setUrls({QUrl("https://example.org/label.png")});
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DropOutcome outcome = Drop(&m_window, *row.data);
        EXPECT_FALSE(outcome.enterAccepted);
        EXPECT_FALSE(outcome.dropAccepted);
        // Refusal shows in the two accepted flags alone. A message is for something that was taken
        // as a picture and then failed to load.
        EXPECT_TRUE(m_log.messages.empty());
        ExpectUnchanged(before);
    }
    // Text dropped on the text box still goes in as text.
    auto more = std::make_unique<QMimeData>();
    more->setText("B2");
    // Position 2 is the end of the "a1" typed by DrawAndRead. The check below asks for "B2"
    // anywhere in the text, because the drop lands at the middle of the box and its place in the
    // text may differ.
    m_window.Text1->setCursorPosition(2);
    Drop(m_window.Text1, *more);
    EXPECT_TRUE(m_window.Text1->text().contains("B2")) << m_window.Text1->text().toStdString();
}

TEST_F(WindowCommandsTest, CtrlVOpensAClipboardPictureUnlessTheTextBoxTakesText) {
    ShowActive();
    const QImage picture = SpeckledPicture({140, 44});
    enum Clipboard { Picture, Text, Both };
    struct Row {
        const char* name;
        Clipboard clipboard;
        bool focusInTextBox;
        bool opens;
        QString text;  // Text1 afterwards
    };
    // The rule behind the rows: with the focus in the text box, any text on the clipboard is
    // pasted there, even beside a picture. Otherwise a picture opens, and text alone does nothing.
    const Row rows[] = {
        {"picture, focus on a check box", Picture, false, true, "a1"},
        {"picture, focus in the text box", Picture, true, true, "a1"},
        {"picture and text, focus in the text box", Both, true, false, "a1B2"},
        {"picture and text, focus on a check box", Both, false, true, "a1"},
        {"text, focus in the text box", Text, true, false, "a1B2"},
        {"text, focus on a check box", Text, false, false, "a1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrmBarMaker window;
        window.SetMessageBox(std::make_unique<testing::LoggedMessageBox>(m_log));
        window.show();
        window.activateWindow();
        // Shortcuts belong to the active window, so the key must not be sent before the window has
        // become active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClicks(window.Text1, "a1");
        // Taken after typing, so it holds the drawing of "a1" that a paste with no effect must
        // leave in place.
        const QImage drawing = window.Picture1->Image();
        auto data = std::make_unique<QMimeData>();
        // Both passes this test and the next, so its data carries the picture and the text
        // together.
        if (row.clipboard != Text) data->setImageData(picture);
        if (row.clipboard != Picture) data->setText("B2");
        // The clipboard takes ownership of the data, hence release().
        QGuiApplication::clipboard()->setMimeData(data.release());
        QWidget* focus = row.focusInTextBox ? static_cast<QWidget*>(window.Text1)
                                            : static_cast<QWidget*>(window.Check1[0]);
        focus->setFocus();
        QTest::keyClick(window.windowHandle(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(window.Text1->text(), row.text);
        // A redraw after pasted text draws over whatever the canvas showed.
        if (row.opens) {
            ExpectSamePixels(window.Picture1->Image(), picture);
        } else if (row.text == "a1") {
            ExpectSamePixels(window.Picture1->Image(), drawing);
        }
        EXPECT_TRUE(m_log.messages.empty());
    }
}

TEST_F(WindowCommandsTest, ClipboardPictureTooLargeIsReportedAndChangesNothing) {
    ShowActive();
    // The order matters: the window is shown first, since the key needs its native window, then
    // drawn on, and recorded last.
    DrawAndRead();
    const State before = Snapshot();
    // One pixel wide but taller than any side the loader accepts: 4 MB, not gigabytes.
    QImage tall(1, kMaxPictureSidePx + 1, QImage::Format_RGB32);
    // QImage reports a failed allocation by being null, which would put no picture on the
    // clipboard and test something else.
    ASSERT_FALSE(tall.isNull());
    // A new QImage has undefined pixels until it is filled.
    tall.fill(Qt::white);
    QGuiApplication::clipboard()->setImage(tall);
    m_window.Check1[0]->setFocus();
    Key(Qt::Key_V);
    ASSERT_EQ(m_log.messages.size(), 1u);
    const QString& text = m_log.messages[0].text;
    EXPECT_TRUE(text.contains(FrmBarMaker::kClipboardPicture)) << text.toStdString();
    EXPECT_TRUE(text.contains("图片太大")) << text.toStdString();
    ExpectUnchanged(before);
}

}  // namespace
}  // namespace tarvelon
