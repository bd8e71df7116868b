// Documents in the window: the pages of a PDF or a multi-page TIFF, one at a time with the
// page bar, read with Ctrl+R; documents that cannot be opened or a page that cannot be shown.
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QThreadPool>

#include "support/grouped_pdf.h"
#include "support/run_program.h"
#include "support/window_fixture.h"

namespace tarvelon {
namespace {

using testing::ExpectSamePixels;

// One page's symbol as the renderer draws it, without the text line.
QImage PagePicture(std::u16string_view data) {
    QImageCanvas canvas(QSize(300, 70));
    DrawBarcode(canvas, data, {1, 0, 0});
    return canvas.Image();
}

const std::u16string_view kPageData[] = {u"PAGE1", u"PAGE2", u"PAGE3"};

// A PDF of one page per picture, each drawn twice its size at 300 dpi; the page at
// hugePage (if any) is a metre square, which no picture of 300 dpi may be.
void WritePdf(const QString& path, int hugePage = -1) {
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const QPageSize small(QSizeF(200, 60), QPageSize::Point);
    const QPageSize huge(QSizeF(1000, 1000), QPageSize::Millimeter);
    writer.setPageSize(hugePage == 0 ? huge : small);
    QPainter painter(&writer);
    for (int page = 0; page < 3; ++page) {
        if (page > 0) {
            writer.setPageSize(page == hugePage ? huge : small);
            writer.newPage();
        }
        painter.drawImage(QRect(20, 20, 600, 140), PagePicture(kPageData[page]));
    }
}

class DocumentTest : public testing::WindowTest {
  protected:
    void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(m_window.windowHandle(), Qt::Key(key), modifiers);
    }
    // action turns the page; waits until the turn has ended (off the UI thread).
    template <typename Action>
    void Turn(Action action) {
        QSignalSpy shown(&m_window, &FrmBarMaker::PageShown);
        action();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 30000));
        EXPECT_FALSE(m_window.IsTurningPage());
    }
    // Ctrl+R on the page shown, and what Label2 shows then.
    QString ReadShownPage() {
        QSignalSpy shown(&m_window, &FrmBarMaker::WholePictureShown);
        Key(Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 30000));
        return m_window.Label2->text();
    }
    // A three-page TIFF by ImageMagick, or empty without it.
    QString WriteTiff() {
        const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        if (convert.isEmpty()) return {};
        QStringList args;
        for (int page = 0; page < 3; ++page)
            args << Save(PagePicture(kPageData[page]).scaled(600, 140),
                         QStringLiteral("p%1.png").arg(page));
        const QString path = m_dir.filePath("pages.tif");
        args << path;
        testing::RunProgram(convert, {}, args);
        return QFile::exists(path) ? path : QString();
    }
    QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString WriteBytes(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    struct State {
        QImage image;
        QSize windowSize;
        QString reading;
        int page;
    };
    State Snapshot() const {
        return {Canvas().Image(), m_window.size(), m_window.Label2->text(), m_window.CurrentPage()};
    }
    void ExpectUnchanged(const State& before) const {
        ExpectSamePixels(Canvas().Image(), before.image);
        EXPECT_EQ(m_window.size(), before.windowSize);
        EXPECT_EQ(m_window.Label2->text(), before.reading);
        EXPECT_EQ(m_window.CurrentPage(), before.page);
    }
};

TEST_F(DocumentTest, PagesOfAPdfAndATiffShowOneAtATimeAndRead) {
    ShowActive();
    const QString pdf = m_dir.filePath("pages.pdf");
    WritePdf(pdf);
    QStringList documents{pdf};
    const QString tiff = WriteTiff();
    if (!tiff.isEmpty()) documents << tiff;
    for (const QString& path : documents) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(m_window.OpenPicture(path));
        EXPECT_TRUE(m_log.messages.empty());
        ASSERT_EQ(m_window.PageCount(), 3);
        ASSERT_NE(m_window.PageBar, nullptr);
        EXPECT_TRUE(m_window.PageBar->isVisible());
        EXPECT_EQ(m_window.PageSpin->value(), 1);
        EXPECT_EQ(m_window.PageCountLabel->text(), "/ 3");
        // Under the canvas, inside the window, clear of the buttons.
        EXPECT_GT(m_window.PageBar->y(), m_window.Picture1->geometry().bottom());
        EXPECT_TRUE(m_window.rect().contains(m_window.PageBar->geometry()));
        EXPECT_FALSE(m_window.PageBar->geometry().intersects(m_window.Command1->geometry()));
        EXPECT_EQ(ReadShownPage(), "PAGE1");

        Turn([&] { Key(Qt::Key_PageDown); });
        EXPECT_EQ(m_window.CurrentPage(), 1);
        EXPECT_EQ(m_window.PageSpin->value(), 2);
        EXPECT_EQ(ReadShownPage(), "PAGE2");
        // The spin box, typed into, goes to the page.
        m_window.PageSpin->setFocus();
        m_window.PageSpin->selectAll();
        QTest::keyClicks(m_window.PageSpin, "3");
        Turn([&] { QTest::keyClick(m_window.PageSpin, Qt::Key_Return); });
        EXPECT_EQ(m_window.CurrentPage(), 2);
        EXPECT_EQ(ReadShownPage(), "PAGE3");
        Key(Qt::Key_PageDown);  // the last page stays
        EXPECT_FALSE(m_window.IsTurningPage());
        EXPECT_EQ(m_window.CurrentPage(), 2);
        Turn([&] { Key(Qt::Key_PageUp); });
        EXPECT_EQ(m_window.CurrentPage(), 1);
        EXPECT_EQ(ReadShownPage(), "PAGE2");
        EXPECT_TRUE(m_log.messages.empty());
    }
    // A picture, or Ctrl+N, puts the document away with its bar.
    ASSERT_TRUE(m_window.OpenPicture(Save(testing::SpeckledPicture({100, 40}), "plain.png")));
    EXPECT_EQ(m_window.PageCount(), 0);
    EXPECT_FALSE(m_window.PageBar->isVisible());
    ASSERT_TRUE(m_window.OpenPicture(pdf));
    Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(m_window.PageCount(), 0);
    EXPECT_FALSE(m_window.PageBar->isVisible());
    EXPECT_EQ(Canvas().SizePx(), QSize(405, 63));
}

// Turns asked for while a page renders end at the latest of them.
TEST_F(DocumentTest, QuickTurnsEndAtTheLatestPage) {
    ShowActive();
    const QString pdf = m_dir.filePath("pages.pdf");
    WritePdf(pdf);
    ASSERT_TRUE(m_window.OpenPicture(pdf));
    QSignalSpy shown(&m_window, &FrmBarMaker::PageShown);
    // Two turns within one event: the second is asked for while the first renders.
    ASSERT_TRUE(m_window.ShowPage(1));
    EXPECT_TRUE(m_window.IsTurningPage());
    ASSERT_TRUE(m_window.ShowPage(2));
    EXPECT_FALSE(m_window.ShowPage(3));  // no such page
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 30000));
    EXPECT_EQ(m_window.CurrentPage(), 2);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(m_window.PageSpin->value(), 3);
    EXPECT_EQ(ReadShownPage(), "PAGE3");
    // A picture opened while a page renders puts the document and its page away.
    ASSERT_TRUE(m_window.ShowPage(0));
    ASSERT_TRUE(m_window.OpenPicture(Save(testing::SpeckledPicture({80, 30}), "plain.png")));
    EXPECT_FALSE(m_window.IsTurningPage());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(Canvas().SizePx(), QSize(80, 30));
    EXPECT_EQ(m_window.PageCount(), 0);
}

TEST_F(DocumentTest, PastedOrDroppedPdfOpensAsADocument) {
    ShowActive();
    const QString pdf = m_dir.filePath("pages.pdf");
    WritePdf(pdf);
    auto data = std::make_unique<QMimeData>();
    data->setData("application/pdf", Bytes(pdf));
    QGuiApplication::clipboard()->setMimeData(data.release());
    m_window.Text1->setFocus();
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(m_log.messages.empty());
    EXPECT_EQ(m_window.PageCount(), 3);
    EXPECT_EQ(ReadShownPage(), "PAGE1");
}

TEST_F(DocumentTest, DocumentThatCannotBeReadIsReportedAndChangesNothing) {
    ShowActive();
    QTest::keyClicks(m_window.Text1, "a1");
    QTest::mousePress(m_window.Picture1, Qt::LeftButton, {},
                      QPoint(19, 20) + m_window.Picture1->contentsRect().topLeft());
    ASSERT_EQ(m_window.Label2->text(), "A1");
    const State before = Snapshot();
    const QString pdf = m_dir.filePath("pages.pdf");
    WritePdf(pdf);
    const QByteArray whole = Bytes(pdf);
    struct Row {
        const char* name;
        QString path;
        QString mentions;
    };
    std::vector<Row> rows = {
        {"cut short", WriteBytes("cut.pdf", whole.left(whole.size() / 2)), "truncated"},
        {"not a PDF inside", WriteBytes("fake.pdf", "%PDF-1.4\nnothing\n%%EOF\n"), "damaged"},
        {"first page too large", QString(), "图片太大"},
    };
    const QString huge = m_dir.filePath("huge.pdf");
    WritePdf(huge, 0);
    rows[2].path = huge;
#if !defined(__SANITIZE_ADDRESS__)
    // A page that poppler would draw blank, short of the bitmaps of a dozen transparency
    // groups it could not allocate within all the memory a page may take. (A sanitized
    // renderer cannot tell a failed allocation.)
    rows.push_back({"first page over its memory",
                    WriteBytes("groups.pdf", testing::GroupedPdf({{300, 400, 12, 600}}, 12)),
                    "224 MB"});
#endif
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_log.messages.clear();
        EXPECT_FALSE(m_window.OpenPicture(row.path));
        ASSERT_EQ(m_log.messages.size(), 1u);
        const QString& text = m_log.messages[0].text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(row.path))) << text.toStdString();
        EXPECT_TRUE(text.contains(row.mentions)) << text.toStdString();
        ExpectUnchanged(before);
        EXPECT_EQ(m_window.PageCount(), 0);
    }
}

// An encrypted PDF asks for its password, in a dialog that hides what is typed; a wrong one
// asks again, a cancel keeps the picture shown before and shows no failure, and either
// password opens it.
TEST_F(DocumentTest, EncryptedPdfAsksForItsPassword) {
    ShowActive();
    QTest::keyClicks(m_window.Text1, "a1");
    QTest::mousePress(m_window.Picture1, Qt::LeftButton, {},
                      QPoint(19, 20) + m_window.Picture1->contentsRect().topLeft());
    ASSERT_EQ(m_window.Label2->text(), "A1");
    const State before = Snapshot();
    const QString pdf = m_dir.filePath("pages.pdf");
    WritePdf(pdf);
    const QString locked = m_dir.filePath("locked.pdf");
    const testing::ProgramResult encrypt = testing::RunProgram(
        QStringLiteral("qpdf"), {}, {"--encrypt", "user-pw", "owner-pw", "256", "--", pdf, locked});
    ASSERT_EQ(encrypt.status, 0) << encrypt.err.toStdString();
    const QString name = QDir::toNativeSeparators(locked);

    struct Row {
        const char* name;
        std::vector<std::optional<QString>> answers;
        bool opens;
    };
    // The refusals first: each leaves the picture before in place.
    const Row rows[] = {
        {"cancelled at once", {std::nullopt}, false},
        {"wrong, then cancelled", {"guess-pw", std::nullopt}, false},
        {"nothing typed, wrong, then cancelled", {"", "guess-pw", std::nullopt}, false},
        {"wrong, then the owner's", {"guess-pw", "owner-pw"}, true},
        {"the user's", {"user-pw"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_log.messages.clear();
        m_log.passwordLabels.clear();
        m_log.passwordTitles.clear();
        m_log.passwords.assign(row.answers.begin(), row.answers.end());
        EXPECT_EQ(m_window.OpenPicture(locked), row.opens);
        EXPECT_TRUE(m_log.messages.empty());
        EXPECT_TRUE(m_log.passwords.empty());
        ASSERT_EQ(m_log.passwordLabels.size(), qsizetype(row.answers.size()));
        for (qsizetype i = 0; i < m_log.passwordLabels.size(); ++i) {
            const QString& label = m_log.passwordLabels[i];
            EXPECT_TRUE(label.contains(name)) << label.toStdString();
            EXPECT_EQ(label.contains(QStringLiteral("密码不正确")), i > 0) << label.toStdString();
            EXPECT_FALSE(label.contains(QStringLiteral("-pw"))) << label.toStdString();
            EXPECT_EQ(m_log.passwordTitles[i], QStringLiteral("输入密码"));
        }
        if (row.opens) {
            EXPECT_EQ(m_window.PageCount(), 3);
            EXPECT_EQ(ReadShownPage(), "PAGE1");
        } else {
            ExpectUnchanged(before);
            EXPECT_EQ(m_window.PageCount(), 0);
        }
    }
}

TEST_F(DocumentTest, PageThatCannotBeShownIsReportedAndThePageShownStays) {
    ShowActive();
    const QString pdf = m_dir.filePath("huge-second.pdf");
    WritePdf(pdf, 1);
    ASSERT_TRUE(m_window.OpenPicture(pdf));
    ASSERT_EQ(m_window.PageCount(), 3);
    ASSERT_EQ(ReadShownPage(), "PAGE1");
    const State before = Snapshot();
    Turn([&] { Key(Qt::Key_PageDown); });
    ASSERT_EQ(m_log.messages.size(), 1u);
    const QString& text = m_log.messages[0].text;
    EXPECT_TRUE(text.contains("第 2 页")) << text.toStdString();
    EXPECT_TRUE(text.contains("图片太大")) << text.toStdString();
    ExpectUnchanged(before);
    EXPECT_EQ(m_window.PageSpin->value(), 1);
    // The spin box can still reach the page after it.
    Turn([&] { m_window.PageSpin->setValue(3); });
    EXPECT_EQ(m_window.CurrentPage(), 2);
    EXPECT_EQ(ReadShownPage(), "PAGE3");
}

}  // namespace
}  // namespace tarvelon
