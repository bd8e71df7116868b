#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QSettings>
#include <QTest>
#include <cmath>
#include <optional>
#include <vector>

#include "support/image_runs.h"
#include "support/window_fixture.h"
#include "ui/print_dialogs.h"

namespace tarvelon {
namespace {

using testing::Runs;

// What the stand-in print dialogs were asked, and what they answer.
struct PrintLog {
    std::optional<PrintChoice> answer;  // none: the choice dialog is cancelled
    std::vector<PrintChoice> asked;     // the choice each dialog started from
    QString printTo;                    // the preview "prints" a PDF here
    int previews = 0;
    QString savePath;
    QString saveFilter = QStringLiteral("PNG (*.png)");
    QStringList saveTitles;
    QStringList replaceAsked;  // the paths the replace question named
    bool replace = false;
};

class StandInPrintDialogs : public PrintDialogs {
  public:
    explicit StandInPrintDialogs(PrintLog& log) : m_log(log) {}
    bool AskPrintChoice(QWidget*, PrintChoice* choice) override {
        m_log.asked.push_back(*choice);
        if (!m_log.answer) return false;
        *choice = *m_log.answer;
        return true;
    }
    void ShowPrintPreview(QWidget*, const std::function<void(QPrinter*)>& paint) override {
        ++m_log.previews;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_log.printTo);
        paint(&printer);
    }
    QString AskSavePath(QWidget*, const QString& title, QString* chosenFilter) override {
        m_log.saveTitles << title;
        *chosenFilter = m_log.saveFilter;
        return m_log.savePath;
    }
    bool AskReplace(QWidget*, const QString& path) override {
        m_log.replaceAsked << path;
        return m_log.replace;
    }

  private:
    PrintLog& m_log;
};

class PrintTest : public testing::WindowTest {
  protected:
    PrintTest() {
        // The remembered choice goes to this test's own folder, not the user's settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("config"));
        m_window.SetPrintDialogs(std::make_unique<StandInPrintDialogs>(m_print));
        m_print.printTo = m_dir.filePath("printed.pdf");
    }
    void Type(const QString& text) { QTest::keyClicks(m_window.Text1, text); }
    void Press(Qt::Key key) {
        ShowActive();
        QTest::keyClick(m_window.Text1, key, Qt::ControlModifier);
    }
    QByteArray Read(const QString& name) {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    PrintLog m_print;
};

bool SameChoice(const PrintChoice& a, const PrintChoice& b) {
    return a.moduleMm == b.moduleMm && a.ratio == b.ratio && a.dpi == b.dpi;
}

// Ctrl+P asks for the module and ratio, starting from the defaults the first time, then
// previews the symbol; the choice is remembered for the next window. Catches a preview
// painted in the canvas's pixel layout and a choice that is not stored.
TEST_F(PrintTest, CtrlPPreviewsAndRemembersTheChoice) {
    Type("a1");
    m_print.answer = PrintChoice{0.5, 2.5, 600};
    Press(Qt::Key_P);
    ASSERT_EQ(m_print.asked.size(), 1u);
    EXPECT_TRUE(SameChoice(m_print.asked[0], PrintChoice{}));
    EXPECT_EQ(m_print.previews, 1);
    EXPECT_TRUE(Read("printed.pdf").startsWith("%PDF"));

    // The page at 600 dpi: bars of 0.5 mm (11.8 px) and 1.25 mm (29.5 px), within a pixel.
    QImage page(2000, 400, QImage::Format_RGB32);
    page.setDotsPerMeterX(int(std::lround(600 / 0.0254)));
    page.setDotsPerMeterY(page.dotsPerMeterX());
    page.fill(Qt::white);
    ASSERT_TRUE(m_window.PaintPrintPage(page, *m_print.answer));
    const std::vector<int> runs = Runs(page, 100);
    ASSERT_EQ(runs.size(), 4u * 10u - 1u);
    for (int w : runs) {
        const bool nearNarrow = std::abs(w - 11.8) <= 1.0;
        const bool nearWide = std::abs(w - 29.5) <= 1.0;
        EXPECT_TRUE(nearNarrow || nearWide) << w;
    }

    FrmBarMaker next;
    PrintLog nextLog;
    next.SetPrintDialogs(std::make_unique<StandInPrintDialogs>(nextLog));
    EXPECT_TRUE(SameChoice(FrmBarMaker::StoredPrintChoice(), *m_print.answer));
}

TEST_F(PrintTest, CancelledChoiceShowsNoPreview) {
    Type("A1");
    m_print.answer.reset();
    Press(Qt::Key_P);
    EXPECT_EQ(m_print.asked.size(), 1u);
    EXPECT_EQ(m_print.previews, 0);
    Press(Qt::Key_S);
    EXPECT_EQ(m_print.asked.size(), 2u);
    EXPECT_TRUE(m_print.saveTitles.isEmpty());
}

// Data the renderer refuses is reported, and no dialog opens.
TEST_F(PrintTest, RefusedDataIsReported) {
    struct Case {
        const char* name;
        QString data;
        QString message;
    };
    const Case cases[] = {
        {"invalid character", "a#", "没有可以打印的条码: # 字符无效"},
        {"no data", "", "没有可以打印的条码: 没有条码数据"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_window.Text1->setText(c.data);
        m_log.messages.clear();
        Press(Qt::Key_P);
        Press(Qt::Key_S);
        ASSERT_EQ(m_log.messages.size(), 2u);
        EXPECT_EQ(m_log.messages[0].text, c.message);
        EXPECT_TRUE(m_print.asked.empty());
    }
}

// Save as writes each format at true size; a name it cannot write is reported with the
// file's name, and nothing is left behind.
TEST_F(PrintTest, SaveAs) {
    Type("HELLO");
    m_print.answer = PrintChoice{0.254, 3.0, 300};
    struct Case {
        const char* name;
        QString file;
        bool saved;
        QByteArray starts;
    };
    const Case cases[] = {
        {"PNG", "label.png", true, "\x89PNG"},
        {"SVG", "label.svg", true, "<?xml"},
        {"PDF", "label.pdf", true, "%PDF"},
        {"unknown format", "label.bmp", false, {}},
        {"missing folder", "missing/label.png", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.messages.clear();
        m_print.savePath = m_dir.filePath(c.file);
        Press(Qt::Key_S);
        EXPECT_EQ(m_print.saveTitles.last(), FrmBarMaker::kSaveTitle);
        if (c.saved) {
            EXPECT_TRUE(m_log.messages.empty());
            EXPECT_TRUE(Read(c.file).startsWith(c.starts));
        } else {
            ASSERT_EQ(m_log.messages.size(), 1u);
            EXPECT_TRUE(m_log.messages[0].text.contains(m_print.savePath));
            EXPECT_FALSE(QFile::exists(m_print.savePath));
        }
    }
    // 10 mil at 300 dpi: 3-pixel narrow elements, and the file's resolution says 300 dpi.
    QImage png;
    ASSERT_TRUE(png.load(m_dir.filePath("label.png")));
    EXPECT_NEAR(png.dotsPerMeterX(), 300 / 0.0254, 1.0);
    const std::vector<int> runs = Runs(png, png.height() / 3);
    ASSERT_FALSE(runs.empty());
    for (int w : runs) EXPECT_TRUE(w == 3 || w == 9) << w;
    EXPECT_TRUE(Read("label.svg").contains("mm\" height=\""));
}

// A name without an extension takes the chosen filter's; an existing file is replaced only
// when the user says so. The "PNG" filter used to refuse a name without ".png".
TEST_F(PrintTest, SaveAsAddsTheFilterExtensionAndAsksBeforeReplacing) {
    Type("HELLO");
    m_print.answer = PrintChoice{0.254, 3.0, 300};
    struct Case {
        const char* name;
        QString typed, filter, written;
        QByteArray starts;
    };
    const Case cases[] = {
        {"PNG", "label", "PNG (*.png)", "label.png", "\x89PNG"},
        {"SVG", "drawing", "SVG (*.svg)", "drawing.svg", "<?xml"},
        {"PDF", "sheet", "PDF (*.pdf)", "sheet.pdf", "%PDF"},
        {"an extension of its own", "own.svg", "PNG (*.png)", "own.svg", "<?xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.messages.clear();
        m_print.savePath = m_dir.filePath(c.typed);
        m_print.saveFilter = c.filter;
        Press(Qt::Key_S);
        EXPECT_TRUE(m_log.messages.empty());
        EXPECT_TRUE(Read(c.written).startsWith(c.starts));
        EXPECT_TRUE(m_print.replaceAsked.isEmpty());
    }
    // Saving over label.png again: asked with the full name; "no" keeps the old file.
    QFile old(m_dir.filePath("label.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("old");
    old.close();
    m_print.savePath = m_dir.filePath("label");
    m_print.saveFilter = "PNG (*.png)";
    m_print.replace = false;
    Press(Qt::Key_S);
    EXPECT_EQ(m_print.replaceAsked, QStringList{m_dir.filePath("label.png")});
    EXPECT_EQ(Read("label.png"), "old");
    m_print.replace = true;
    Press(Qt::Key_S);
    EXPECT_EQ(m_print.replaceAsked.size(), 2);
    EXPECT_TRUE(Read("label.png").startsWith("\x89PNG"));
    EXPECT_TRUE(m_log.messages.empty());
}

}  // namespace
}  // namespace tarvelon
