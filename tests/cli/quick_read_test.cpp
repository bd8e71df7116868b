// The quick read path of `tarvelon read FILE`, which runs without Qt, against the full
// command line: the same output, messages and exit status, and the full command line for
// everything the quick path does not answer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "support/run_program.h"

namespace tarvelon {
namespace {

using testing::RunProgram;
using Result = testing::ProgramResult;

class QuickReadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The quick path's program alone, without the full command line beside it: whatever
        // it does not answer itself fails to start the full command line, and says so.
        const QString alone = m_dir.filePath(QStringLiteral("alone"));
        ASSERT_TRUE(QDir().mkpath(alone));
        m_alone = alone + QStringLiteral("/tarvelon");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVELON_BINARY), m_alone));
        const Result drawn =
            RunProgram(QStringLiteral(TARVELON_CLI_BINARY), m_dir.path(),
                       {QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("label.png"),
                        QStringLiteral("HELLO-1234")});
        ASSERT_EQ(drawn.status, 0) << drawn.errBytes.toStdString();
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    QString m_alone;
};

TEST_F(QuickReadTest, AnswersAsTheFullCommandLineDoes) {
    const QImage label(Path(QStringLiteral("label.png")));
    ASSERT_FALSE(label.isNull());
    ASSERT_TRUE(label.save(Path(QStringLiteral("label.jpg")), "JPEG", 90));
    ASSERT_TRUE(label.convertToFormat(QImage::Format_ARGB32)
                    .save(Path(QStringLiteral("label-alpha.png")), "PNG"));
    QImage white(300, 80, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(Path(QStringLiteral("white.png")), "PNG"));
    ASSERT_TRUE(white.save(Path(QStringLiteral("tab\there.png")), "PNG"));
    ASSERT_TRUE(white.save(Path(QStringLiteral("étiquette.png")), "PNG"));
    // Bars that start like a symbol and then stop making sense.
    QImage broken = label.copy(0, 0, label.width() * 2 / 3, label.height());
    ASSERT_TRUE(broken.save(Path(QStringLiteral("broken.png")), "PNG"));

    struct Case {
        const char* name;
        QString file;
        QString stdoutFile;
    };
    const Case cases[] = {
        {"a drawing, found by the exact search", QStringLiteral("label.png"), {}},
        {"a JPEG, found by the scan reader", QStringLiteral("label.jpg"), {}},
        {"transparency over white", QStringLiteral("label-alpha.png"), {}},
        {"nothing there", QStringLiteral("white.png"), {}},
        {"bars that do not read", QStringLiteral("broken.png"), {}},
        {"a control character in the name, escaped in the message",
         QStringLiteral("tab\there.png"),
         {}},
        {"a name beyond ASCII", QStringLiteral("étiquette.png"), {}},
        {"standard output full", QStringLiteral("label.png"), QStringLiteral("/dev/full")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList args = {QStringLiteral("read"), c.file};
        testing::RunOptions options;
        options.stdoutFile = c.stdoutFile;
        const Result quick = RunProgram(m_alone, m_dir.path(), args, options);
        const Result full =
            RunProgram(QStringLiteral(TARVELON_CLI_BINARY), m_dir.path(), args, options);
        ASSERT_NE(full.status, -1);
        EXPECT_FALSE(quick.errBytes.contains("cannot start the command line"))
            << "the quick path did not answer";
        EXPECT_EQ(quick.status, full.status);
        EXPECT_EQ(quick.out.toStdString(), full.out.toStdString());
        EXPECT_EQ(quick.errBytes.toStdString(), full.errBytes.toStdString());
        // And through the program as installed, whichever path answers.
        const Result installed =
            RunProgram(QStringLiteral(TARVELON_BINARY), m_dir.path(), args, options);
        EXPECT_EQ(installed.status, full.status);
        EXPECT_EQ(installed.out.toStdString(), full.out.toStdString());
        EXPECT_EQ(installed.errBytes.toStdString(), full.errBytes.toStdString());
    }
}

TEST_F(QuickReadTest, LeavesEverythingElseToTheFullCommandLine) {
    const QByteArray png = [&] {
        QFile file(Path(QStringLiteral("label.png")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(png.isEmpty());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("cut.png"), png.left(png.size() / 2));
    write(QStringLiteral("empty.png"), {});
    ASSERT_TRUE(
        QImage(Path(QStringLiteral("label.png"))).save(Path(QStringLiteral("label.ppm")), "PPM"));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("folder"))));

    struct Case {
        const char* name;
        QStringList args;
    };
    const Case cases[] = {
        {"a picture that does not load", {QStringLiteral("read"), QStringLiteral("cut.png")}},
        {"an empty file", {QStringLiteral("read"), QStringLiteral("empty.png")}},
        {"a missing file", {QStringLiteral("read"), QStringLiteral("gone.png")}},
        {"a folder", {QStringLiteral("read"), QStringLiteral("folder")}},
        {"a format read through Qt", {QStringLiteral("read"), QStringLiteral("label.ppm")}},
        {"standard input", {QStringLiteral("read"), QStringLiteral("-")}},
        {"an option",
         {QStringLiteral("read"), QStringLiteral("--all"), QStringLiteral("label.png")}},
        {"two files",
         {QStringLiteral("read"), QStringLiteral("label.png"), QStringLiteral("label.png")}},
        {"drawing a BMP",
         {QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("t.bmp"),
          QStringLiteral("A")}},
        {"the help", {QStringLiteral("--help")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result alone = RunProgram(m_alone, m_dir.path(), c.args);
        EXPECT_EQ(alone.status, 2);
        EXPECT_TRUE(alone.errBytes.startsWith("tarvelon: cannot start the command line"))
            << alone.errBytes.toStdString();
        EXPECT_TRUE(alone.out.isEmpty());
    }
}

// The full command line is a program of its own, which may be started without a verb: it
// must not take the first of no arguments.
TEST_F(QuickReadTest, FullCommandLineWithoutAVerbSaysWhatItNeeds) {
    const Result bare = RunProgram(QStringLiteral(TARVELON_CLI_BINARY), m_dir.path(), {});
    EXPECT_EQ(bare.status, 2);
    EXPECT_TRUE(bare.errBytes.startsWith("tarvelon: no command given: use draw or read"))
        << bare.errBytes.toStdString();
}

}  // namespace
}  // namespace tarvelon
