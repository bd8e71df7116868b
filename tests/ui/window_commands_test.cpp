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
        EXPECT_EQ(m_window.Picture1->size(), picture.size() + QSize(4, 4));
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
        {m_window.ActionOpen, "打开条码图片...", QKeySequence("Ctrl+O")},
        {m_window.ActionPaste, "粘贴图片", QKeySequence("Ctrl+V")},
        {m_window.ActionReadAll, "读取整个图片", QKeySequence("Ctrl+R")},
    };
    QList<QAction*> expected;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        ASSERT_NE(row.action, nullptr);
        EXPECT_EQ(row.action->text(), row.text);
        EXPECT_EQ(row.action->shortcut(), row.shortcut);
        EXPECT_EQ(row.action->parent(), &m_window);
        expected << row.action;
    }
    EXPECT_EQ(m_window.CanvasMenu(), expected);

    // A right-click on the canvas (after its press has read the row) opens a menu of exactly
    // these actions; the menu shows each one's shortcut beside it.
    ShowActive();
    QList<QAction*> shown;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = menu->actions();
            menu->close();
        }
    });
    const QPoint at = m_window.Picture1->contentsRect().center();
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
    m_log.nextFileName = path;
    for (QWidget* focus :
         {static_cast<QWidget*>(m_window.Text1), static_cast<QWidget*>(m_window.Check1[1]),
          static_cast<QWidget*>(m_window.Picture1)}) {
        SCOPED_TRACE(focus->metaObject()->className());
        m_log.openTitles.clear();
        focus->setFocus();
        Key(Qt::Key_O);
        EXPECT_EQ(m_log.openTitles, QStringList{FrmBarMaker::kOpenTitle});
    }
    ExpectOpened(QImage(path));
    EXPECT_TRUE(m_log.messages.empty());
}

TEST_F(WindowCommandsTest, EveryControlHasAChineseAccessibleNameAndDescription) {
    QList<QWidget*> controls = m_window.findChildren<QWidget*>();
    controls << &m_window;
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->metaObject()->className());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        const QString name = accessible->text(QAccessible::Name);
        const QString description = accessible->text(QAccessible::Description);
        EXPECT_TRUE(HasChinese(name)) << name.toStdString();
        EXPECT_TRUE(HasChinese(description)) << description.toStdString();
    }
    // Names tell the controls apart.
    QStringList names;
    for (QWidget* control : controls) names << control->accessibleName();
    names.removeDuplicates();
    EXPECT_EQ(names.size(), controls.size());
}

TEST_F(WindowCommandsTest, ResultLabelIsHeardWithTheResult) {
    DrawAndRead();
    const QString name =
        QAccessible::queryAccessibleInterface(m_window.Label2)->text(QAccessible::Name);
    EXPECT_TRUE(name.contains("A1")) << name.toStdString();
    EXPECT_TRUE(HasChinese(name)) << name.toStdString();
}

}  // namespace
}  // namespace tarvelon
