// The window in English: every caption, tooltip, menu entry and message in English, each
// caption within its control at the design geometry.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include "lang/qt_catalogue.h"
#include "support/window_fixture.h"

namespace tarvelon {
namespace {

// The window's language for these tests, installed before each window is made; Chinese, the
// default, again afterwards.
class EnglishWindowTest : public testing::WindowTest {
  protected:
    // Runs once, before the first fixture object and its window are built, so captions set while
    // the window is constructed are already looked up in English.
    static void SetUpTestSuite() { ASSERT_TRUE(InstallTranslator(Language::English)); }
    static void TearDownTestSuite() { InstallTranslator(Language::Chinese); }
};

// Covers U+3000 up to U+FFEF, a wider range than the ideographs alone: a left-over full-width
// colon, U+FF1A, is enough to fail a caption. An empty string gives false.
bool HasChinese(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x3000 && c.unicode() < 0xFFF0) return true;
    return false;
}

// An ampersand in a button's caption marks its access key and is not drawn, so "&Copy" has to be
// measured as "Copy".
QString WithoutAccessKey(QString text) { return text.remove(u'&'); }

TEST_F(EnglishWindowTest, EveryCaptionIsEnglishAndFitsItsControl) {
    FrmBarMaker& window = m_window;
    window.show();
    int checked = 0;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        // Asks whether the control would show along with the window, so controls hidden on purpose
        // are not measured.
        if (!control->isVisibleTo(&window)) continue;
        const QFontMetrics metrics = control->fontMetrics();
        QString text;
        // Width is what limits a caption; the branch for wrapped labels switches this to height.
        int room = control->width();
        int needed = 0;
        if (auto* check = qobject_cast<QCheckBox*>(control)) {
            text = check->text();
            const QStyle* style = check->style();
            // A check box needs its indicator, the gap and its text side by side. With an
            // indicator of 13, a gap of 6 and a text of 40 pixels, the control must be at least 59
            // wide.
            needed = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check) +
                     style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check) +
                     metrics.horizontalAdvance(text);
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            text = button->text();
            needed = metrics.horizontalAdvance(WithoutAccessKey(text)) +
                     2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
            text = frame->title();
            needed = metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth();
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            text = label->text();
            if (label->wordWrap()) {
                // Wrapped: all its lines within its height.
                const QRect box = metrics.boundingRect(QRect(0, 0, label->width(), 10000),
                                                       Qt::TextWordWrap, text);
                room = label->height();
                needed = box.height();
                // Wrapping does not split a word, so one that is too long makes the box wider than
                // the label even when the height fits.
                EXPECT_LE(box.width(), label->width()) << text.toStdString();
            } else {
                needed = metrics.horizontalAdvance(text);
            }
        } else {
            continue;
        }
        if (text.isEmpty()) continue;
        SCOPED_TRACE(text.toStdString());
        ++checked;
        EXPECT_FALSE(HasChinese(text));
        EXPECT_LE(needed, room) << "needs " << needed << " px, has " << room;
    }
    // Keeps the test from passing on an almost empty loop, for example if the controls were hidden
    // or had lost their captions.
    EXPECT_GE(checked, 10);
}

TEST_F(EnglishWindowTest, TooltipsMenusAndAccessibleTextsAreEnglish) {
    FrmBarMaker& window = m_window;
    // Exact texts come first because the checks below look for Chinese and would also pass on
    // empty strings.
    EXPECT_EQ(window.Command1->text(), QStringLiteral("Copy"));
    EXPECT_EQ(window.Check1[0]->toolTip(), QStringLiteral("Increases spacing"));
    for (QWidget* control : window.findChildren<QWidget*>()) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_FALSE(HasChinese(control->toolTip())) << control->toolTip().toStdString();
        EXPECT_FALSE(HasChinese(control->accessibleName()))
            << control->accessibleName().toStdString();
        EXPECT_FALSE(HasChinese(control->accessibleDescription()))
            << control->accessibleDescription().toStdString();
    }
    for (const QAction* action : window.actions()) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_FALSE(action->text().isEmpty());
        EXPECT_FALSE(HasChinese(action->text()));
    }
    EXPECT_FALSE(HasChinese(FrmBarMaker::AboutText()));
    // The constant is the text to look up; WindowText gives its wording in the installed language.
    EXPECT_EQ(WindowText(FrmBarMaker::kOpenTitle), QStringLiteral("Choose a BMP picture"));
}

TEST_F(EnglishWindowTest, ResultsAndMessagesAreEnglish) {
    // A press on the blank canvas: the reader's finding, in English.
    PressCanvas(10, 10);
    // Retries while events are processed, so the reading may arrive some time after the press.
    QTRY_COMPARE(m_window.Label2->text(), QStringLiteral("error: no barcode here"));
    // No such file exists, so the open must end in an error message, whose language is then
    // checked.
    m_log.nextFileName = QStringLiteral("/no/such/picture.bmp");
    QTest::mouseClick(m_window.Command2, Qt::LeftButton);
    EXPECT_EQ(m_log.openTitles, QStringList{QStringLiteral("Choose a BMP picture")});
    ASSERT_EQ(m_log.messages.size(), 1u);
    EXPECT_FALSE(HasChinese(m_log.messages[0].text)) << m_log.messages[0].text.toStdString();
}

}  // namespace
}  // namespace tarvelon
