// Writing onto a full disk: a small tmpfs of the test's own, mounted in a private mount
// namespace. What the messages say and what is on the disk agree.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

#include "support/run_program.h"

namespace tarvelon {
namespace {

// The line numbers that "LIST: not written: lines 3, 7-9 and every line from 12 on" names,
// up to last.
std::set<int> NotWritten(const QString& err, int last) {
    std::set<int> numbers;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("not written: (.*)")).match(err);
    if (!match.hasMatch()) return numbers;
    QString text = match.captured(1).trimmed();
    text.remove(QRegularExpression(QStringLiteral("^lines? ")));
    for (const QString& item : text.split(QRegularExpression(QStringLiteral(", | and ")))) {
        const QRegularExpressionMatch rest =
            QRegularExpression(QStringLiteral("^every line from (\\d+) on$")).match(item);
        const QStringList range = item.split(u'-');
        const int from = rest.hasMatch() ? rest.captured(1).toInt() : range[0].toInt();
        const int to = rest.hasMatch() ? last : range.back().toInt();
        EXPECT_GT(from, 0) << item.toStdString();
        for (int n = from; n <= to; ++n) numbers.insert(n);
    }
    return numbers;
}

// Used to go wrong: a batch of several threads stopped at the first file that did not fit
// and named that line alone, while other threads had dropped lines before it (59 PNG files, 8
// EPS and 3 PDF missing in one run). A sheet said "Unknown error".
TEST(FullDisk, EveryLineNotWrittenIsNamedAndTheReasonIsTheSystems) {
    if (!testing::PrivateMountsWork()) GTEST_SKIP() << "no private mount namespaces here";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kLines = 2000;
    QByteArray list;
    for (int i = 1; i <= kLines; ++i) list += "A" + QByteArray::number(i) + '\n';
    QFile file(dir.filePath(QStringLiteral("list.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(list);
    file.close();
    struct Case {
        const char* name;
        QStringList options;
        int diskKb;
        const char* extension;  // of the files of a batch; nullptr: one sheet
    };
    const Case cases[] = {
        {"PNG", {QStringLiteral("--no-text")}, 1024, "png"},
        {"PNG with text", {}, 2048, "png"},
        {"EPS", {QStringLiteral("--format"), QStringLiteral("eps")}, 256, "eps"},
        {"PDF", {QStringLiteral("--format"), QStringLiteral("pdf")}, 256, "pdf"},
        {"a sheet", {QStringLiteral("--sheet"), QStringLiteral("a4")}, 64, nullptr},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString disk = dir.filePath(QStringLiteral("disk-%1").arg(++run));
        const QString listing = dir.filePath(QStringLiteral("listing-%1").arg(run));
        ASSERT_TRUE(QDir().mkpath(disk));
        QStringList args{QStringLiteral("draw"), QStringLiteral("--batch"),
                         QStringLiteral("list.txt"), QStringLiteral("-o")};
        args << (c.extension ? disk : disk + QStringLiteral("/sheet.pdf")) << c.options;
        testing::RunOptions options;
        options.environment = {QStringLiteral("TARVELON_BATCH_THREADS=8")};
        const testing::ProgramResult result = testing::RunOnSmallDisk(
            disk, c.diskKb, {}, QStringLiteral("ls -A \"$1\" > '%1'").arg(listing),
            QStringLiteral(TARVELON_BINARY), dir.path(), args, options);
        EXPECT_EQ(result.status, 2) << result.errBytes.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral(": No space left on device")))
            << result.errBytes.toStdString();
        EXPECT_FALSE(result.err.contains(QStringLiteral("Unknown error")));
        QFile names(listing);
        ASSERT_TRUE(names.open(QIODevice::ReadOnly));
        const QStringList onDisk =
            QString::fromUtf8(names.readAll()).split(u'\n', Qt::SkipEmptyParts);
        if (!c.extension) {
            EXPECT_TRUE(onDisk.isEmpty()) << onDisk.join(u' ').toStdString();
            continue;
        }
        const std::set<int> notWritten = NotWritten(result.err, kLines);
        EXPECT_FALSE(notWritten.empty()) << result.errBytes.toStdString();
        std::set<int> written;
        for (const QString& name : onDisk) {
            // The index, when the disk still had room for it, says the same as the message.
            if (name == u"index.tsv") continue;
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("^(\\d{5})\\.") + c.extension + u'$')
                    .match(name);
            EXPECT_TRUE(match.hasMatch()) << name.toStdString();  // no temporary file either
            if (match.hasMatch()) written.insert(match.captured(1).toInt());
        }
        EXPECT_FALSE(written.empty());
        for (int n = 1; n <= kLines; ++n) {
            if (written.count(n) == notWritten.count(n)) {
                ADD_FAILURE() << "line " << n << (written.count(n) ? " written and named"
                                                                    : " neither written nor named");
                break;
            }
        }
    }
}

}  // namespace
}  // namespace tarvelon
