// Reading for scripts: --json, --check and --full-ascii on read and draw, and files of pages
// (TIFF, PDF), through the built binary.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace tarvelon {
namespace {

struct Result {
    int status = -1;  // -1: crashed or did not finish
    QByteArray out;
    QString err;
};

Result RunProgram(const QString& program, const QString& workDir, const QStringList& args,
                  const QByteArray& input = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir);
    process.start(program, args);
    if (!process.waitForStarted(30000)) return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    Result result;
    result.out = process.readAllStandardOutput();
    result.err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit) result.status = process.exitCode();
    return result;
}

// Every output line parsed by Qt's JSON parser, which shares nothing with the writer.
std::vector<QJsonObject> JsonLines(const QByteArray& out) {
    std::vector<QJsonObject> lines;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(document.isObject()) << line.toStdString();
        lines.push_back(document.object());
    }
    return lines;
}

class ReadOffice : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = QStringLiteral(TARVELON_TEST_WORK_DIR "/%1.%2")
                    .arg(QString::fromLatin1(info->test_suite_name()),
                         QString::fromLatin1(info->name()));
        QDir(m_dir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_dir));
    }

    Result Run(const QStringList& args, const QByteArray& input = {}) {
        return RunProgram(QStringLiteral(TARVELON_BINARY), m_dir, args, input);
    }
    Result Tool(const QString& tool, const QStringList& args) {
        return RunProgram(tool, m_dir, args);
    }
    QString Path(const QString& name) const { return m_dir + u'/' + name; }

    // Draws data into name; fails the test when draw refuses it.
    void Draw(const QString& name, const QString& data, const QStringList& options = {}) {
        const Result drawn =
            Run(QStringList{QStringLiteral("draw"), QStringLiteral("--no-print-optimize")} +
                options + QStringList{QStringLiteral("-o"), name, QStringLiteral("--"), data});
        ASSERT_EQ(drawn.status, 0) << drawn.err.toStdString();
    }

    QString m_dir;
};

// Every ASCII character, drawn in Full ASCII and read back: catches a pair that the encoder
// and the decoder map differently, and a control character that the JSON writer does not
// escape. NUL cannot be a program argument, so it comes from a batch line.
TEST_F(ReadOffice, EveryAsciiCharacterRoundTripsThroughFullAscii) {
    QString all;
    for (char16_t c = 1; c < 128; ++c) all += QChar(c);
    Draw(QStringLiteral("all.png"), all, {QStringLiteral("--full-ascii")});
    ASSERT_TRUE(QDir(m_dir).mkpath(QStringLiteral("nul")));
    const Result batch =
        Run({QStringLiteral("draw"), QStringLiteral("--full-ascii"), QStringLiteral("-o"),
             QStringLiteral("nul"), QStringLiteral("--batch"), QStringLiteral("-")},
            QByteArray("a\0b\n", 4));
    ASSERT_EQ(batch.status, 0) << batch.err.toStdString();

    const Result read =
        Run({QStringLiteral("read"), QStringLiteral("--json"), QStringLiteral("--full-ascii"),
             QStringLiteral("all.png"), QStringLiteral("nul/00001.png")});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    const std::vector<QJsonObject> lines = JsonLines(read.out);
    ASSERT_EQ(lines.size(), 2u);
    const QJsonObject symbol = lines[0][u"symbols"].toArray().at(0).toObject();
    EXPECT_EQ(symbol[u"text"].toString(), all);
    EXPECT_TRUE(symbol[u"full_ascii"].toBool());
    EXPECT_EQ(lines[1][u"symbols"].toArray().at(0).toObject()[u"text"].toString(),
              QString(QChar(u'a')) + QChar(0) + QChar(u'b'));

    // Without --full-ascii the pairs come back raw, as other readers return them.
    Draw(QStringLiteral("hello.png"), QStringLiteral("Hello!"), {QStringLiteral("--full-ascii")});
    const Result raw = Run({QStringLiteral("read"), QStringLiteral("hello.png")});
    EXPECT_EQ(raw.out, "H+E+L+L+O/A\n");
    const Result decoded =
        Run({QStringLiteral("read"), QStringLiteral("--full-ascii"), QStringLiteral("hello.png")});
    EXPECT_EQ(decoded.out, "Hello!\n");
}

// The refusal names the character, whole even when it takes two code units, and no file is
// written; in a batch only that line is refused.
TEST_F(ReadOffice, FullAsciiDrawRefusesNonAsciiNamingTheCharacter) {
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("caf\u00e9"), QStringLiteral("'\u00e9' (U+00E9)")},
        {QStringLiteral("A\u4e2d"), QStringLiteral("'\u4e2d' (U+4E2D)")},
        {QString::fromUtf8("ok\xf0\x9f\x98\x80"),
         QString::fromUtf8("'\xf0\x9f\x98\x80' (U+1F600)")},
    };
    for (const auto& [data, named] : rows) {
        SCOPED_TRACE(data.toStdString());
        const Result drawn = Run({QStringLiteral("draw"), QStringLiteral("--full-ascii"),
                                  QStringLiteral("-o"), QStringLiteral("x.png"), data});
        EXPECT_EQ(drawn.status, 2);
        EXPECT_TRUE(drawn.err.contains(named)) << drawn.err.toStdString();
        EXPECT_TRUE(drawn.err.contains(QStringLiteral("not ASCII"))) << drawn.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.png"))));
    }
    ASSERT_TRUE(QDir(m_dir).mkpath(QStringLiteral("out")));
    const Result batch =
        Run({QStringLiteral("draw"), QStringLiteral("--full-ascii"), QStringLiteral("-o"),
             QStringLiteral("out"), QStringLiteral("--batch"), QStringLiteral("-")},
            QStringLiteral("ok\nn\u00e4\nfine\n").toUtf8());
    EXPECT_EQ(batch.status, 1);
    EXPECT_TRUE(batch.err.contains(QStringLiteral("standard input:2:"))) << batch.err.toStdString();
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("out/00001.png"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("out/00002.png"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("out/00003.png"))));
}

struct CheckCase {
    const char* name;
    QString data;  // drawn as given, without a check character of its own
    QStringList drawOptions;
    QStringList readOptions;
    int status;
    QByteArray out;     // text output
    const char* check;  // the check state in the JSON line
    QString text;       // the text in the JSON line
};

TEST_F(ReadOffice, CheckCharacterRightIsStrippedWrongIsNotReported) {
    const CheckCase rows[] = {
        {"right",
         QStringLiteral("ABC"),
         {QStringLiteral("--check")},
         {QStringLiteral("--check")},
         0,
         "ABC\n",
         "valid",
         QStringLiteral("ABC")},
        {"wrong",
         QStringLiteral("ABCY"),
         {},
         {QStringLiteral("--check")},
         1,
         "",
         "invalid",
         QStringLiteral("ABCY")},
        {"unchecked_keeps_it",
         QStringLiteral("ABC"),
         {QStringLiteral("--check")},
         {},
         0,
         "ABCX\n",
         "none",
         QStringLiteral("ABCX")},
        // Verified over the raw pairs +A+B, then decoded.
        {"check_then_full_ascii",
         QStringLiteral("ab"),
         {QStringLiteral("--check"), QStringLiteral("--full-ascii")},
         {QStringLiteral("--check"), QStringLiteral("--full-ascii")},
         0,
         "ab\n",
         "valid",
         QStringLiteral("ab")},
        // A check character computed over the decoded text would be wrong here.
        {"check_over_decoded_is_wrong",
         QStringLiteral("+A+BI"),
         {},
         {QStringLiteral("--check"), QStringLiteral("--full-ascii")},
         1,
         "",
         "invalid",
         QStringLiteral("+A+BI")},
    };
    for (const CheckCase& row : rows) {
        SCOPED_TRACE(row.name);
        Draw(QStringLiteral("c.png"), row.data, row.drawOptions);
        const Result text = Run(QStringList{QStringLiteral("read")} + row.readOptions +
                                QStringList{QStringLiteral("c.png")});
        EXPECT_EQ(text.status, row.status) << text.err.toStdString();
        EXPECT_EQ(text.out, row.out);
        if (row.status != 0) {
            EXPECT_TRUE(text.err.contains(QStringLiteral("c.png: 错误: 条码校验")))
                << text.err.toStdString();
        }

        const Result json = Run(QStringList{QStringLiteral("read"), QStringLiteral("--json")} +
                                row.readOptions + QStringList{QStringLiteral("c.png")});
        EXPECT_EQ(json.status, row.status);
        const std::vector<QJsonObject> lines = JsonLines(json.out);
        ASSERT_EQ(lines.size(), 1u);
        const QJsonArray symbols = lines[0][u"symbols"].toArray();
        ASSERT_EQ(symbols.size(), 1);
        EXPECT_EQ(symbols[0].toObject()[u"check"].toString(), QLatin1String(row.check));
        EXPECT_EQ(symbols[0].toObject()[u"text"].toString(), row.text);
        EXPECT_EQ(lines[0].contains(u"error"), row.status != 0);
    }
}

// A symbol that is no Full ASCII sequence comes back raw, and JSON says so.
TEST_F(ReadOffice, NotFullAsciiIsReportedRaw) {
    Draw(QStringLiteral("p.png"), QStringLiteral("12+1"));
    const Result text =
        Run({QStringLiteral("read"), QStringLiteral("--full-ascii"), QStringLiteral("p.png")});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "12+1\n");
    const Result json = Run({QStringLiteral("read"), QStringLiteral("--json"),
                             QStringLiteral("--full-ascii"), QStringLiteral("p.png")});
    const std::vector<QJsonObject> lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 1u);
    const QJsonObject symbol = lines[0][u"symbols"].toArray().at(0).toObject();
    EXPECT_EQ(symbol[u"text"].toString(), QStringLiteral("12+1"));
    EXPECT_EQ(symbol[u"full_ascii"], QJsonValue(false));
}

// Field by field: the drawing's own geometry (first bar at column 20, bars on rows 1 to 49
// with the text line, the last bar's right edge at the last drawn column plus one), a file
// name that needs escaping, and a failed file in the same run.
TEST_F(ReadOffice, JsonLineHoldsEveryFieldOfTheDrawing) {
    const QString name = QStringLiteral("a \"q\" \u00e9\ttab.png");
    Draw(name, QStringLiteral("A1"), {QStringLiteral("--scale"), QStringLiteral("2")});
    const Result json = Run(
        {QStringLiteral("read"), QStringLiteral("--json"), name, QStringLiteral("missing.png")});
    EXPECT_EQ(json.status, 2);
    EXPECT_EQ(json.out.count('\n'), 2);
    const std::vector<QJsonObject> lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0][u"file"].toString(), name);
    EXPECT_EQ(lines[0][u"page"].toInt(), 1);
    EXPECT_FALSE(lines[0].contains(u"error"));
    const QJsonArray symbols = lines[0][u"symbols"].toArray();
    ASSERT_EQ(symbols.size(), 1);
    const QJsonObject symbol = symbols[0].toObject();
    EXPECT_EQ(symbol[u"text"].toString(), QStringLiteral("A1"));
    EXPECT_EQ(symbol[u"raw"].toString(), QStringLiteral("A1"));
    EXPECT_EQ(symbol[u"check"].toString(), QStringLiteral("none"));
    EXPECT_FALSE(symbol.contains(u"full_ascii"));
    EXPECT_EQ(symbol[u"angle"].toDouble(), 0.0);
    // Four symbol characters of 16 columns, less the last gap, from column 20; scale 2.
    const double left = 2 * 20, right = 2 * (20 + 4 * 16 - 1), top = 2 * 1, bottom = 2 * 50;
    const double expected[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const QJsonArray corners = symbol[u"corners"].toArray();
    ASSERT_EQ(corners.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(corners[i].toArray().at(0).toDouble(), expected[i][0]);
        EXPECT_EQ(corners[i].toArray().at(1).toDouble(), expected[i][1]);
    }
    EXPECT_EQ(symbol[u"lines_agreed"].toInt(), 2 * 49);

    EXPECT_EQ(lines[1][u"file"].toString(), QStringLiteral("missing.png"));
    EXPECT_TRUE(lines[1][u"page"].isNull());
    EXPECT_TRUE(lines[1][u"symbols"].toArray().isEmpty());
    EXPECT_EQ(lines[1][u"error"].toString(),
              QStringLiteral("cannot read 'missing.png': no such file"));

    // A click position finds the same place.
    const Result at = Run({QStringLiteral("read"), QStringLiteral("--json"), QStringLiteral("--at"),
                           QStringLiteral("30,40"), name});
    const std::vector<QJsonObject> atLines = JsonLines(at.out);
    ASSERT_EQ(atLines.size(), 1u);
    EXPECT_EQ(atLines[0][u"symbols"].toArray().at(0).toObject()[u"corners"], symbol[u"corners"]);
}

}  // namespace
}  // namespace tarvelon
