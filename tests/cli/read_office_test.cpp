// Reading for scripts: --json, --check and --full-ascii on read and draw, and files of pages
// (TIFF, PDF), through the built binary.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>
#include <set>

#include "canvas/qt_text.h"
#include "support/grouped_pdf.h"
#include "support/run_program.h"
#include "support/work_dir.h"
#include "symbology/symbol_text.h"

namespace tarvelon {
namespace {

using testing::RunProgram;
using Result = testing::ProgramResult;

// No display at all and a platform that needs one, so a command that touched the display
// would fail; settings (NAME=value) on top of the inherited environment.
testing::RunOptions WithoutDisplay(const QByteArray& input = {},
                                   const QStringList& environment = {}) {
    testing::RunOptions options;
    options.input = input;
    options.environment = environment;
    options.withoutDisplay = true;
    return options;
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

class ReadOffice : public testing::WorkDirTest {
  protected:
    Result Run(const QStringList& args, const QByteArray& input = {}) {
        return RunProgram(QStringLiteral(TARVELON_BINARY), m_dir, args, WithoutDisplay(input));
    }
    Result Tool(const QString& tool, const QStringList& args) {
        return RunProgram(tool, m_dir, args, WithoutDisplay());
    }

    // Draws data into name; fails the test when draw refuses it.
    void Draw(const QString& name, const QString& data, const QStringList& options = {}) {
        const Result drawn =
            Run(QStringList{QStringLiteral("draw"), QStringLiteral("--no-print-optimize")} +
                options + QStringList{QStringLiteral("-o"), name, QStringLiteral("--"), data});
        ASSERT_EQ(drawn.status, 0) << drawn.err.toStdString();
    }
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

// zint's Full ASCII symbols (its EXCODE39), every ASCII character in chunks of 16: our decoder
// gives back zint's input, and zint chose the very symbol characters that our encoder
// chooses. Catches a pair of our table that an independent encoder does not share.
TEST_F(ReadOffice, ZintFullAsciiSymbolsDecodeToTheirInput) {
    for (int from = 0; from < 128; from += 16) {
        QString data, escaped;
        for (int c = from; c < from + 16; ++c) {
            data += QChar(c);
            escaped += c >= 32 && c < 127 && c != '\\'
                           ? QString(QChar(c))
                           : QStringLiteral("\\x%1").arg(c, 2, 16, QChar(u'0'));
        }
        SCOPED_TRACE(escaped.toStdString());
        for (const bool withCheck : {false, true}) {
            QStringList zint{QStringLiteral("-b"),
                             QStringLiteral("EXCODE39"),
                             QStringLiteral("--esc"),
                             QStringLiteral("-d"),
                             escaped,
                             QStringLiteral("-o"),
                             QStringLiteral("z.png")};
            if (withCheck) zint << QStringLiteral("--vers=1");
            const Result made = Tool(QStringLiteral("zint"), zint);
            ASSERT_EQ(made.status, 0) << made.err.toStdString();
            QStringList read{QStringLiteral("read"), QStringLiteral("--json"),
                             QStringLiteral("--full-ascii")};
            if (withCheck) read << QStringLiteral("--check");
            const Result json = Run(read + QStringList{QStringLiteral("z.png")});
            EXPECT_EQ(json.status, 0) << json.err.toStdString();
            const std::vector<QJsonObject> lines = JsonLines(json.out);
            ASSERT_EQ(lines.size(), 1u);
            const QJsonObject symbol = lines[0][u"symbols"].toArray().at(0).toObject();
            EXPECT_EQ(symbol[u"text"].toString(), data);
            EXPECT_EQ(symbol[u"check"].toString(),
                      withCheck ? QStringLiteral("valid") : QStringLiteral("none"));
            const QString raw = symbol[u"raw"].toString();
            EXPECT_EQ(withCheck ? raw.chopped(1) : raw,
                      ToQString(EncodeFullAscii(ToU16(data)).symbol));
        }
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

// A page of a test file: a picture, or a blank page of this size.
struct TestPage {
    QImage picture;
    QSize blankPx;
};

// A TIFF of 1-bit uncompressed pages (WhiteIsZero), written here so that a page can be larger
// than any tool would make without the memory for it: the limit must refuse it from its
// header. Pixels darker than half grey are black.
QByteArray BilevelTiff(const std::vector<TestPage>& pages) {
    QByteArray file("II*\0\0\0\0\0", 8);
    std::vector<quint32> ifdOffsets;
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    quint32* previousNext = nullptr;
    qsizetype previousNextAt = 4;
    for (const TestPage& page : pages) {
        const QSize size = page.picture.isNull() ? page.blankPx : page.picture.size();
        const qsizetype rowBytes = (size.width() + 7) / 8;
        const qsizetype dataAt = file.size();
        QByteArray data(rowBytes * size.height(), '\0');
        if (!page.picture.isNull()) {
            const QImage grey = page.picture.convertToFormat(QImage::Format_Grayscale8);
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    if (grey.constScanLine(y)[x] < 128)
                        data[y * rowBytes + x / 8] =
                            char(data[y * rowBytes + x / 8] | (0x80 >> (x % 8)));
                }
            }
        }
        file += data;
        if (file.size() % 2) file += '\0';
        const Entry entries[] = {
            {256, 4, 1, quint32(size.width())},
            {257, 4, 1, quint32(size.height())},
            {258, 3, 1, 1},
            {259, 3, 1, 1},
            {262, 3, 1, 0},
            {273, 4, 1, quint32(dataAt)},
            {277, 3, 1, 1},
            {278, 4, 1, quint32(size.height())},
            {279, 4, 1, quint32(data.size())},
        };
        const quint32 ifdAt = quint32(file.size());
        qToLittleEndian(ifdAt, file.data() + previousNextAt);
        QByteArray ifd(2 + 12 * int(std::size(entries)) + 4, '\0');
        qToLittleEndian(quint16(std::size(entries)), ifd.data());
        for (std::size_t i = 0; i < std::size(entries); ++i) {
            char* at = ifd.data() + 2 + 12 * i;
            qToLittleEndian(entries[i].tag, at);
            qToLittleEndian(entries[i].type, at + 2);
            qToLittleEndian(entries[i].count, at + 4);
            if (entries[i].type == 3)
                qToLittleEndian(quint16(entries[i].value), at + 8);
            else
                qToLittleEndian(entries[i].value, at + 8);
        }
        file += ifd;
        previousNextAt = file.size() - 4;
    }
    (void)previousNext;
    return file;
}

// A PDF whose pages hold the pictures' black pixels as filled rectangles on a 300 dpi grid,
// so that a page rendered at 300 dpi without anti-aliasing gives back the very pixels.
void WritePdf(const QString& path, const std::vector<TestPage>& pages) {
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QImage& picture = pages[i].picture;
        const QSize size = picture.isNull() ? pages[i].blankPx : picture.size();
        writer.setPageSize(QPageSize(QSizeF(size.width() / 300.0, size.height() / 300.0),
                                     QPageSize::Inch, QString(), QPageSize::ExactMatch));
        if (i == 0)
            ASSERT_TRUE(painter.begin(&writer));
        else
            ASSERT_TRUE(writer.newPage());
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width();) {
                if (qGray(picture.pixel(x, y)) >= 128) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < picture.width() && qGray(picture.pixel(end, y)) < 128) ++end;
                painter.fillRect(QRect(x, y, end - x, 1), Qt::black);
                x = end;
            }
        }
    }
    painter.end();
}

class ReadPages : public ReadOffice {
  protected:
    QImage Drawing(const QString& data, const QStringList& options = {}) {
        Draw(QStringLiteral("drawing.png"), data, options);
        return QImage(Path(QStringLiteral("drawing.png")));
    }

    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray Bytes(const QString& name) {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// A fax scan: 1-bit, CCITT Group 4, a symbol on pages 1 and 3 and none on 2. Catches reading
// only the first page, pages named or numbered wrongly, and --pages that is not applied.
TEST_F(ReadPages, EveryPageOfAFaxTiffIsRead) {
    QImage blank(600, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_TRUE(Drawing(QStringLiteral("PAGE-ONE")).save(Path(QStringLiteral("p1.png"))));
    ASSERT_TRUE(blank.save(Path(QStringLiteral("p2.png"))));
    ASSERT_TRUE(Drawing(QStringLiteral("PAGE-THREE")).save(Path(QStringLiteral("p3.png"))));
    const Result made =
        Tool(QStringLiteral("convert"),
             {QStringLiteral("p1.png"), QStringLiteral("p2.png"), QStringLiteral("p3.png"),
              QStringLiteral("-monochrome"), QStringLiteral("-compress"), QStringLiteral("Group4"),
              QStringLiteral("fax.tif")});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    const Result kind =
        Tool(QStringLiteral("identify"),
             {QStringLiteral("-format"), QStringLiteral("%C %z\n"), QStringLiteral("fax.tif")});
    EXPECT_EQ(kind.out, "Group4 1\nGroup4 1\nGroup4 1\n");

    const Result text = Run({QStringLiteral("read"), QStringLiteral("fax.tif")});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "fax.tif:1\tPAGE-ONE\nfax.tif:3\tPAGE-THREE\n");
    EXPECT_EQ(text.err, QStringLiteral("tarvelon: fax.tif:2: 错误: 条码区域空白\n"));

    const Result json =
        Run({QStringLiteral("read"), QStringLiteral("--json"), QStringLiteral("fax.tif")});
    const std::vector<QJsonObject> lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i][u"file"].toString(), QStringLiteral("fax.tif"));
        EXPECT_EQ(lines[i][u"page"].toInt(), i + 1);
        EXPECT_EQ(lines[i][u"symbols"].toArray().size(), i == 1 ? 0 : 1);
        EXPECT_EQ(lines[i].contains(u"error"), i == 1);
    }
    EXPECT_EQ(lines[2][u"symbols"].toArray().at(0).toObject()[u"text"].toString(),
              QStringLiteral("PAGE-THREE"));

    const Result third = Run({QStringLiteral("read"), QStringLiteral("--pages"),
                              QStringLiteral("3"), QStringLiteral("fax.tif")});
    EXPECT_EQ(third.status, 0);
    EXPECT_EQ(third.out, "fax.tif:3\tPAGE-THREE\n");
    const Result beyond = Run({QStringLiteral("read"), QStringLiteral("--pages"),
                               QStringLiteral("1,3-9"), QStringLiteral("fax.tif")});
    EXPECT_EQ(beyond.status, 2);
    EXPECT_EQ(beyond.out, "fax.tif:1\tPAGE-ONE\nfax.tif:3\tPAGE-THREE\n");
    EXPECT_TRUE(
        beyond.err.contains(QStringLiteral("cannot read 'fax.tif': no page 4 (it has 3 pages)")))
        << beyond.err.toStdString();
    // A picture of one page is page 1 of its own.
    const Result png = Run({QStringLiteral("read"), QStringLiteral("--pages"), QStringLiteral("2-"),
                            QStringLiteral("p1.png")});
    EXPECT_EQ(png.status, 2);
    EXPECT_TRUE(png.out.isEmpty());
    EXPECT_TRUE(png.err.contains(QStringLiteral("no page 2 (it has 1 page)")))
        << png.err.toStdString();
}

// A page of 8200 x 8200 pixels is over 64 megapixels: refused from its header, without
// decoding it, while the pages around it are read.
TEST_F(ReadPages, TiffPageOverTheLimitIsRefusedAndTheOthersRead) {
    Write(QStringLiteral("big.tif"), BilevelTiff({{Drawing(QStringLiteral("FIRST")), {}},
                                                  {QImage(), QSize(8200, 8200)},
                                                  {Drawing(QStringLiteral("LAST")), {}}}));
    const Result read = Run({QStringLiteral("read"), QStringLiteral("big.tif")});
    EXPECT_EQ(read.status, 2);
    EXPECT_EQ(read.out, "big.tif:1\tFIRST\nbig.tif:3\tLAST\n");
    EXPECT_EQ(read.err, QStringLiteral("tarvelon: cannot read 'big.tif:2': picture too large "
                                       "(8200 x 8200, more than 64 megapixels)\n"));
}

// A TIFF cut short: libtiff would decode a page whose data is gone as white (a blank page
// to the reader) and stop counting at a directory past the end; the cut page is reported as
// cut, the pages before it are read.
TEST_F(ReadPages, TiffCutShortReportsTheCutPage) {
    const TestPage one{Drawing(QStringLiteral("WHOLE")), {}};
    const TestPage two{Drawing(QStringLiteral("CUT")), {}};
    const qsizetype onePage = BilevelTiff({one}).size();
    const QByteArray full = BilevelTiff({one, two, two});
    const std::pair<qsizetype, const char*> rows[] = {
        {onePage + 100, "cut.tif:1\tWHOLE\n"},                     // in page 2's data
        {full.size() - 20, "cut.tif:1\tWHOLE\ncut.tif:2\tCUT\n"},  // in page 3's directory
    };
    for (const auto& [length, out] : rows) {
        SCOPED_TRACE(length);
        Write(QStringLiteral("cut.tif"), full.left(length));
        const Result read = Run({QStringLiteral("read"), QStringLiteral("cut.tif")});
        EXPECT_EQ(read.status, 2);
        EXPECT_EQ(read.out, out);
        const int cutPage = int(QByteArray(out).count('\n')) + 1;
        EXPECT_EQ(read.err,
                  QStringLiteral("tarvelon: cannot read 'cut.tif:%1': corrupt or truncated "
                                 "picture (the file ends before this page's data)\n")
                      .arg(cutPage));
    }
    Write(QStringLiteral("head.tif"), full.left(8));
    const Result head = Run({QStringLiteral("read"), QStringLiteral("head.tif")});
    EXPECT_EQ(head.status, 2);
    EXPECT_TRUE(head.err.contains(QStringLiteral("'head.tif:1': corrupt or truncated")))
        << head.err.toStdString();
}

// Pages rendered at 300 dpi by default: a symbol drawn at scale 2 on pages 1 and 3 reads
// back at its own pixels; at --dpi 150 it is half the size and its corners halve.
TEST_F(ReadPages, PdfPagesAreRenderedAndRead) {
    const QImage one =
        Drawing(QStringLiteral("PDF-ONE"), {QStringLiteral("--scale"), QStringLiteral("2")});
    const QImage three =
        Drawing(QStringLiteral("PDF-3"), {QStringLiteral("--scale"), QStringLiteral("2")});
    WritePdf(Path(QStringLiteral("doc.pdf")),
             {{one, {}}, {QImage(), QSize(900, 300)}, {three, {}}});

    const Result text = Run({QStringLiteral("read"), QStringLiteral("doc.pdf")});
    EXPECT_EQ(text.status, 1) << text.err.toStdString();
    EXPECT_EQ(text.out, "doc.pdf:1\tPDF-ONE\ndoc.pdf:3\tPDF-3\n");
    EXPECT_EQ(text.err, QStringLiteral("tarvelon: doc.pdf:2: 错误: 条码区域空白\n"));

    QJsonValue corners300, corners150;
    for (const int dpi : {300, 150}) {
        SCOPED_TRACE(dpi);
        const Result json =
            Run({QStringLiteral("read"), QStringLiteral("--json"), QStringLiteral("--dpi"),
                 QString::number(dpi), QStringLiteral("--pages"), QStringLiteral("1"),
                 QStringLiteral("doc.pdf")});
        EXPECT_EQ(json.status, 0) << json.err.toStdString();
        const std::vector<QJsonObject> lines = JsonLines(json.out);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0][u"page"].toInt(), 1);
        const QJsonObject symbol = lines[0][u"symbols"].toArray().at(0).toObject();
        EXPECT_EQ(symbol[u"text"].toString(), QStringLiteral("PDF-ONE"));
        (dpi == 300 ? corners300 : corners150) = symbol[u"corners"];
    }
    // The first bar at column 20 of the drawing, scale 2; the bars from row 1 to 49. Half the
    // resolution halves every corner, give or take the pixel that a rendered edge rounds to.
    EXPECT_EQ(corners300.toArray().at(0), QJsonValue(QJsonArray{40.0, 2.0}));
    EXPECT_EQ(corners300.toArray().at(2).toArray().at(1).toDouble(), 100.0);
    for (int i = 0; i < 4; ++i) {
        for (int xy = 0; xy < 2; ++xy) {
            SCOPED_TRACE(::testing::Message() << "corner " << i << " coordinate " << xy);
            EXPECT_NEAR(corners150.toArray().at(i).toArray().at(xy).toDouble(),
                        corners300.toArray().at(i).toArray().at(xy).toDouble() / 2, 1.0);
        }
    }

    // From standard input, the pages are pages of "-".
    const Result piped = Run({QStringLiteral("read"), QStringLiteral("--pages"),
                              QStringLiteral("3"), QStringLiteral("-")},
                             Bytes(QStringLiteral("doc.pdf")));
    EXPECT_EQ(piped.status, 0) << piped.err.toStdString();
    EXPECT_EQ(piped.out, "-:3\tPDF-3\n");
}

// Each broken PDF has its own message and status 2, and a JSON line with no page.
TEST_F(ReadPages, EncryptedDamagedTruncatedAndEmptyPdfsAreNamed) {
    WritePdf(Path(QStringLiteral("plain.pdf")), {{Drawing(QStringLiteral("OPEN")), {}}});
    const QByteArray plain = Bytes(QStringLiteral("plain.pdf"));
    ASSERT_FALSE(plain.isEmpty());
    const Result locked =
        Tool(QStringLiteral("qpdf"),
             {QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"),
              QStringLiteral("256"), QStringLiteral("--"), QStringLiteral("plain.pdf"),
              QStringLiteral("locked.pdf")});
    ASSERT_EQ(locked.status, 0) << locked.err.toStdString();
    // Encrypted with only an owner password: anyone may open it, so it reads.
    const Result ownerOnly = Tool(
        QStringLiteral("qpdf"),
        {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"), QStringLiteral("256"),
         QStringLiteral("--"), QStringLiteral("plain.pdf"), QStringLiteral("owner.pdf")});
    ASSERT_EQ(ownerOnly.status, 0) << ownerOnly.err.toStdString();
    Write(QStringLiteral("cut.pdf"), plain.left(plain.size() / 2));
    Write(QStringLiteral("damaged.pdf"), "%PDF-1.4\n" + QByteArray(4000, '\x7f') + "\n%%EOF\n");
    Write(QStringLiteral("empty.pdf"),
          "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
          "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
          "trailer << /Root 1 0 R >>\n%%EOF\n");

    const std::pair<const char*, const char*> rows[] = {
        {"locked.pdf", "encrypted PDF: it needs a password"},
        {"cut.pdf", "truncated PDF (it does not end in %%EOF)"},
        {"damaged.pdf", "damaged PDF"},
        {"empty.pdf", "PDF without pages"},
    };
    for (const auto& [name, reason] : rows) {
        SCOPED_TRACE(name);
        const QString message =
            QStringLiteral("cannot read '%1': %2").arg(QLatin1String(name), QLatin1String(reason));
        const Result text = Run({QStringLiteral("read"), QLatin1String(name)});
        EXPECT_EQ(text.status, 2);
        EXPECT_TRUE(text.out.isEmpty());
        EXPECT_EQ(text.err, QStringLiteral("tarvelon: ") + message + u'\n');
        const Result json =
            Run({QStringLiteral("read"), QStringLiteral("--json"), QLatin1String(name)});
        EXPECT_EQ(json.status, 2);
        const std::vector<QJsonObject> lines = JsonLines(json.out);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0][u"page"].isNull());
        EXPECT_EQ(lines[0][u"error"].toString(), message);
    }
    const Result open = Run({QStringLiteral("read"), QStringLiteral("owner.pdf")});
    EXPECT_EQ(open.status, 0) << open.err.toStdString();
    EXPECT_EQ(open.out, "owner.pdf:1\tOPEN\n");
}

// Poppler and its libraries load only for a PDF, in the renderer's process: the dynamic
// linker's own lists of what each process loads (LD_DEBUG=libs, one file a process) name no
// poppler for a PNG. Catches linking poppler into the program.
TEST_F(ReadPages, OnlyAPdfLoadsPoppler) {
    Draw(QStringLiteral("a.png"), QStringLiteral("A1"));
    WritePdf(Path(QStringLiteral("a.pdf")), {{QImage(Path(QStringLiteral("a.png"))), {}}});
    // What every process of one read loaded, by the lists the linker wrote.
    const auto loaded = [&](const QString& file) {
        const QString lists = Path(QStringLiteral("lists-") + file);
        EXPECT_TRUE(QDir().mkpath(lists));
        const QStringList debug{QStringLiteral("LD_DEBUG=libs"),
                                QStringLiteral("LD_DEBUG_OUTPUT=") + lists + QStringLiteral("/ld")};
        const Result read = RunProgram(QStringLiteral(TARVELON_BINARY), m_dir,
                                       {QStringLiteral("read"), file}, WithoutDisplay({}, debug));
        EXPECT_EQ(read.status, 0) << read.err.toStdString();
        QString all;
        for (const QFileInfo& list : QDir(lists).entryInfoList(QDir::Files)) {
            QFile in(list.filePath());
            if (in.open(QIODevice::ReadOnly)) all += QString::fromUtf8(in.readAll());
        }
        return all;
    };
    const QString png = loaded(QStringLiteral("a.png"));
    EXPECT_TRUE(png.contains(QStringLiteral("libc.so"))) << "LD_DEBUG gave no list";
    EXPECT_FALSE(png.contains(QStringLiteral("libpoppler")));
    // One PNG is read before any Qt library loads.
    EXPECT_FALSE(png.contains(QStringLiteral("libQt6")));
    const QString pdf = loaded(QStringLiteral("a.pdf"));
    EXPECT_TRUE(pdf.contains(QStringLiteral("libpoppler-cpp")));
    EXPECT_FALSE(pdf.contains(QStringLiteral("libQt6")));
}

// A sheet of labels that draw lays out as a PDF reads back whole: every label on its page,
// each inside the page.
TEST_F(ReadPages, LabelSheetPdfReadsBackEveryLabel) {
    QByteArray parts;
    for (int i = 1; i <= 30; ++i) parts += "LBL-" + QByteArray::number(i) + '\n';
    const Result drawn =
        Run({QStringLiteral("draw"), QStringLiteral("--batch"), QStringLiteral("-"),
             QStringLiteral("--sheet"), QStringLiteral("A4"), QStringLiteral("--grid"),
             QStringLiteral("3x8"), QStringLiteral("-o"), QStringLiteral("labels.pdf")},
            parts);
    ASSERT_EQ(drawn.status, 0) << drawn.err.toStdString();
    const Result json = Run({QStringLiteral("read"), QStringLiteral("--all"),
                             QStringLiteral("--json"), QStringLiteral("labels.pdf")});
    EXPECT_EQ(json.status, 0) << json.err.toStdString();
    const std::vector<QJsonObject> lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 2u);
    // A4 at 300 dpi.
    const double widthPx = 210 / 25.4 * 300, heightPx = 297 / 25.4 * 300;
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const QJsonObject& line = lines[page - 1];
        EXPECT_EQ(line[u"page"].toInt(), page);
        std::set<QString> texts, expected;
        for (int i = (page - 1) * 24 + 1; i <= std::min(30, page * 24); ++i)
            expected.insert(QStringLiteral("LBL-%1").arg(i));
        for (const QJsonValue& symbol : line[u"symbols"].toArray()) {
            texts.insert(symbol[u"text"].toString());
            for (const QJsonValue& corner : symbol[u"corners"].toArray()) {
                EXPECT_GE(corner[0].toDouble(), 0);
                EXPECT_LE(corner[0].toDouble(), widthPx);
                EXPECT_GE(corner[1].toDouble(), 0);
                EXPECT_LE(corner[1].toDouble(), heightPx);
            }
        }
        EXPECT_EQ(texts, expected);
    }
}

// At 1200 dpi a letter page is 10200 x 13200 pixels: refused before it is rendered.
TEST_F(ReadPages, PdfPageOverTheLimitIsRefusedBeforeRendering) {
    WritePdf(Path(QStringLiteral("letter.pdf")), {{QImage(), QSize(2550, 3300)}});
    const Result read = Run({QStringLiteral("read"), QStringLiteral("--dpi"),
                             QStringLiteral("1200"), QStringLiteral("letter.pdf")});
    EXPECT_EQ(read.status, 2);
    EXPECT_EQ(read.err, QStringLiteral("tarvelon: cannot read 'letter.pdf:1': picture too large "
                                       "(10200 x 13200 at 1200 dpi)\n"));
}

TEST_F(ReadPages, DpiAndPagesOutsideTheirRangesAreUsageErrors) {
    const std::pair<const char*, const char*> rows[] = {
        {"--dpi", "71"},    {"--dpi", "1201"},  {"--dpi", "3OO"}, {"--pages", "0"},
        {"--pages", "3-1"}, {"--pages", "a"},   {"--pages", ""},  {"--pages", "1,,2"},
        {"--pages", "-3"},  {"--pages", "2-x"},
    };
    for (const auto& [option, value] : rows) {
        SCOPED_TRACE(::testing::Message() << option << " " << value);
        const Result read = Run({QStringLiteral("read"), QLatin1String(option),
                                 QLatin1String(value), QStringLiteral("x.png")});
        EXPECT_EQ(read.status, 2);
        EXPECT_TRUE(read.err.contains(QLatin1String(option))) << read.err.toStdString();
    }
}

// A range that names its last page is held to it whatever its size: the largest int used
// to be taken for "to the end" and pass in silence where a smaller number past the end was
// an error.
TEST_F(ReadPages, PagesPastTheEndAreAnErrorHoweverLarge) {
    Write(QStringLiteral("three.tif"), BilevelTiff({{Drawing(QStringLiteral("ONE")), {}},
                                                    {Drawing(QStringLiteral("TWO")), {}},
                                                    {Drawing(QStringLiteral("THREE")), {}}}));
    for (const char* range : {"2-99999999", "2-2147483647"}) {
        SCOPED_TRACE(range);
        const Result read = Run({QStringLiteral("read"), QStringLiteral("--pages"),
                                 QLatin1String(range), QStringLiteral("three.tif")});
        EXPECT_EQ(read.status, 2);
        EXPECT_EQ(read.out, "three.tif:2\tTWO\nthree.tif:3\tTHREE\n");
        EXPECT_EQ(read.err,
                  QStringLiteral("tarvelon: cannot read 'three.tif': no page 4 (it has 3 pages)\n"));
    }
    const Result over = Run({QStringLiteral("read"), QStringLiteral("--pages"),
                             QStringLiteral("2-2147483648"), QStringLiteral("three.tif")});
    EXPECT_EQ(over.status, 2);
    EXPECT_TRUE(over.err.contains(QStringLiteral("--pages"))) << over.err.toStdString();
}

// A chain of page directories whose last points back to the first ends where it comes back:
// it used to be followed to 65,536 pages, all but the first few reported corrupt.
TEST_F(ReadPages, TiffWhosePagesLoopEndsWhereTheLoopBegins) {
    QByteArray looped = BilevelTiff({{Drawing(QStringLiteral("ONE")), {}},
                                     {Drawing(QStringLiteral("TWO")), {}}});
    // The last directory is the file's end, its last four bytes the next directory's place.
    std::copy_n(looped.constData() + 4, 4, looped.data() + looped.size() - 4);
    Write(QStringLiteral("loop.tif"), looped);
    const Result read = Run({QStringLiteral("read"), QStringLiteral("loop.tif")});
    EXPECT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, "loop.tif:1\tONE\nloop.tif:2\tTWO\n");
}

// A page whose directory libtiff refuses is reported alone and the others read, the same on
// one core as on many and from standard input as from the file: on one core the pages after
// it used to be lost with it.
TEST_F(ReadPages, CorruptTiffPageIsReportedAloneOnAnyNumberOfCores) {
    QByteArray damaged = BilevelTiff({{Drawing(QStringLiteral("ONE")), {}},
                                      {Drawing(QStringLiteral("TWO")), {}},
                                      {Drawing(QStringLiteral("THREE")), {}}});
    // Page 1's width entry made an unknown tag: its directory lacks a required field.
    const quint32 first = qFromLittleEndian<quint32>(damaged.constData() + 4);
    ASSERT_EQ(qFromLittleEndian<quint16>(damaged.constData() + first + 2), 256);
    qToLittleEndian(quint16(50000), damaged.data() + first + 2);
    Write(QStringLiteral("damaged.tif"), damaged);
    const QByteArray out = "damaged.tif:2\tTWO\ndamaged.tif:3\tTHREE\n";
    const QString err = QStringLiteral(
        "tarvelon: cannot read 'damaged.tif:1': corrupt or truncated picture (Unable to read "
        "image data)\n");
    struct Way {
        const char* name;
        QString program;
        QStringList args;
        QByteArray input;
    };
    const QString tarvelon = QStringLiteral(TARVELON_BINARY);
    const Way ways[] = {
        {"all cores", tarvelon, {QStringLiteral("read"), QStringLiteral("damaged.tif")}, {}},
        {"one core",
         QStringLiteral("taskset"),
         {QStringLiteral("-c"), QStringLiteral("0"), tarvelon, QStringLiteral("read"),
          QStringLiteral("damaged.tif")},
         {}},
        {"standard input, one core",
         QStringLiteral("taskset"),
         {QStringLiteral("-c"), QStringLiteral("0"), tarvelon, QStringLiteral("read"),
          QStringLiteral("-")},
         damaged},
        {"the full command line, one core",
         QStringLiteral("taskset"),
         {QStringLiteral("-c"), QStringLiteral("0"), QStringLiteral(TARVELON_CLI_BINARY),
          QStringLiteral("read"), QStringLiteral("damaged.tif")},
         {}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const Result read = RunProgram(way.program, m_dir, way.args, WithoutDisplay(way.input));
        EXPECT_EQ(read.status, 2);
        const bool fromInput = !way.input.isEmpty();
        EXPECT_EQ(read.out, fromInput ? QByteArray(out).replace("damaged.tif", "-") : out);
        EXPECT_EQ(read.err, fromInput ? QString(err).replace(QStringLiteral("damaged.tif"),
                                                             QStringLiteral("-"))
                                      : err);
    }
}

// A hundred pages of 64 megapixels each in a few megabytes (every page's directory names the
// same white strip): the file's pages may decode to 1,024 megapixels in all, counted in page
// order, and a page past that is refused with the figure, whichever pages are chosen.
TEST_F(ReadPages, TiffPagesPastTheFilesPixelBudgetAreRefused) {
    constexpr int kSide = 8192, kPages = 100;
    constexpr quint32 kRowBytes = kSide / 8;
    QByteArray file("II*\0\0\0\0\0", 8);
    const quint32 dataAt = 8;
    file += QByteArray(qsizetype(kRowBytes) * kSide, '\0');  // WhiteIsZero: all white
    qsizetype nextAt = 4;
    for (int page = 0; page < kPages; ++page) {
        const quint16 tags[][2] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3},
                                   {273, 4}, {277, 3}, {278, 4}, {279, 4}};
        const quint32 values[] = {kSide, kSide, 1, 1, 0, dataAt, 1, kSide, kRowBytes * kSide};
        qToLittleEndian(quint32(file.size()), file.data() + nextAt);
        QByteArray ifd(2 + 12 * 9 + 4, '\0');
        qToLittleEndian(quint16(9), ifd.data());
        for (int i = 0; i < 9; ++i) {
            char* at = ifd.data() + 2 + 12 * i;
            qToLittleEndian(tags[i][0], at);
            qToLittleEndian(tags[i][1], at + 2);
            qToLittleEndian(quint32(1), at + 4);
            if (tags[i][1] == 3)
                qToLittleEndian(quint16(values[i]), at + 8);
            else
                qToLittleEndian(values[i], at + 8);
        }
        file += ifd;
        nextAt = file.size() - 4;
    }
    Write(QStringLiteral("bomb.tif"), file);
    const Result read = Run({QStringLiteral("read"), QStringLiteral("--pages"),
                             QStringLiteral("16-17,100"), QStringLiteral("bomb.tif")});
    EXPECT_EQ(read.status, 2);
    EXPECT_EQ(read.out, "");
    EXPECT_EQ(read.err,
              QStringLiteral("tarvelon: bomb.tif:16: 错误: 条码区域空白\n"
                             "tarvelon: cannot read 'bomb.tif:17': picture too large (the file's "
                             "pages up to this one hold 1088 megapixels, more than the 1024 "
                             "read from one file)\n"
                             "tarvelon: cannot read 'bomb.tif:100': picture too large (the "
                             "file's pages up to this one hold 6400 megapixels, more than the "
                             "1024 read from one file)\n"));
}

// A page that takes more memory to render than pages usually do (transparency groups of the
// whole page, a bitmap each, around the symbol) is rendered again with all the room a page
// may have, and reads, the same on one core and on many, alone and among pages that need no
// more. (The groups move the symbol's edges by a pixel.)
TEST_F(ReadPages, PdfPageOverWhatPagesUsuallyTakeReadsAsAnyPage) {
    const QImage drawing =
        Drawing(QStringLiteral("GROUPS-39"), {QStringLiteral("--scale"), QStringLiteral("3")});
    QList<QRect> bars;
    for (int y = 0; y < drawing.height(); ++y) {
        for (int x = 0; x < drawing.width();) {
            int end = x;
            while (end < drawing.width() && qGray(drawing.pixel(end, y)) < 128) ++end;
            if (end > x) bars << QRect(400 + x, 600 + y, end - x, 1);
            x = std::max(end, x + 1);
        }
    }
    ASSERT_FALSE(bars.isEmpty());
    Write(QStringLiteral("plain.pdf"), testing::GroupedPdf(bars, 0));
    Write(QStringLiteral("grouped.pdf"), testing::GroupedPdf(bars, 2));
    const auto symbols = [&](const QString& file, bool oneCore) {
        QStringList args{QStringLiteral(TARVELON_BINARY), QStringLiteral("read"),
                         QStringLiteral("--json"), file};
        if (oneCore) args = QStringList{QStringLiteral("-c"), QStringLiteral("0")} + args;
        const Result read =
            RunProgram(oneCore ? QStringLiteral("taskset") : args.takeFirst(), m_dir, args,
                       WithoutDisplay());
        EXPECT_EQ(read.status, 0) << read.err.toStdString();
        EXPECT_EQ(read.err, "");
        QJsonArray all;
        for (const QJsonObject& line : JsonLines(read.out)) all.append(line[u"symbols"]);
        return all;
    };
    const QJsonArray grouped = symbols(QStringLiteral("grouped.pdf"), false);
    ASSERT_EQ(grouped.size(), 1);
    EXPECT_EQ(grouped.at(0).toArray().at(0).toObject()[u"text"].toString(),
              QStringLiteral("GROUPS-39"));
    EXPECT_EQ(symbols(QStringLiteral("grouped.pdf"), true), grouped) << "on one core";
    // Among pages that need no more: the pages of three files read at once.
    const Result three = Run({QStringLiteral("read"), QStringLiteral("plain.pdf"),
                              QStringLiteral("grouped.pdf"), QStringLiteral("plain.pdf")});
    EXPECT_EQ(three.status, 0) << three.err.toStdString();
    EXPECT_EQ(three.out, "plain.pdf:1\tGROUPS-39\ngrouped.pdf:1\tGROUPS-39\nplain.pdf:1\tGROUPS-39\n");
}

// PDF pages that would take the renderer seconds or gigabytes: a content stream that
// inflates to a gigabyte (12.7 s before it was refused), and four pages sharing one stream of
// graphics states saved 300,000 deep (6.6 GB on all cores, 1.7 GB on one). Each page is
// refused as too complex, with the budget it went over, on one core and on many; the renderer
// is a process of its own, started again for the next page.
TEST_F(ReadPages, PdfPagesOverTheirBudgetAreRefusedAsTooComplex) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized renderer's memory is the sanitizer's, not the budget's";
#endif
    const QString bombs = QStringLiteral(TARVELON_BOMBS_DIR);
    struct Row {
        const char* file;
        int pages;
        QString reason;
    };
    const Row rows[] = {
        {"inflating-1gb.pdf", 1, QStringLiteral("page too complex (more than 1.5 s to render)")},
        {"nested-300000.pdf", 4, QStringLiteral("page too complex (more than 224 MB to render)")},
    };
    for (const Row& row : rows) {
        const QString path = bombs + u'/' + QLatin1String(row.file);
        ASSERT_TRUE(QFileInfo::exists(path)) << "run ctest -R cli.make_bombs";
        QString expected;
        for (int page = 1; page <= row.pages; ++page) {
            expected += QStringLiteral("tarvelon: cannot read '%1:%2': %3\n")
                            .arg(path).arg(page).arg(row.reason);
        }
        for (bool oneCore : {false, true}) {
            SCOPED_TRACE(::testing::Message() << row.file << (oneCore ? ", one core" : ""));
            QStringList args{QStringLiteral("read"), path};
            QString program = QStringLiteral(TARVELON_BINARY);
            if (oneCore) {
                args.prepend(program);
                args = QStringList{QStringLiteral("-c"), QStringLiteral("0")} + args;
                program = QStringLiteral("taskset");
            }
            const Result read = RunProgram(program, m_dir, args, WithoutDisplay());
            EXPECT_EQ(read.status, 2);
            EXPECT_EQ(read.out, "");
            EXPECT_EQ(read.err, expected);
        }
    }
}

// A PDF whose text names a font it does not hold: poppler looks the font up through
// fontconfig, which keeps what it found until the process ends (the sanitizer suite knows).
TEST_F(ReadPages, PdfWithoutItsFontsReads) {
    const QString path = QStringLiteral(TARVELON_BOMBS_DIR "/unembedded-font.pdf");
    ASSERT_TRUE(QFileInfo::exists(path)) << "run ctest -R cli.make_bombs";
    const Result read = Run({QStringLiteral("read"), QStringLiteral("--json"), path});
    EXPECT_EQ(read.status, 1);
    const std::vector<QJsonObject> lines = JsonLines(read.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][u"page"].toInt(), 1);
    EXPECT_TRUE(lines[0][u"symbols"].toArray().isEmpty());
    EXPECT_FALSE(read.err.contains(QStringLiteral("cannot read"))) << read.err.toStdString();
    // Only the reader speaks: no report of the renderer's (a sanitizer's leak report, say).
    for (const QString& line : read.err.split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(QStringLiteral("tarvelon: "))) << line.toStdString();
}

// WebP, lossless, as phones and web pages hand it over.
TEST_F(ReadPages, WebpReads) {
    ASSERT_TRUE(Drawing(QStringLiteral("WEB-P")).save(Path(QStringLiteral("w.webp")), "webp", 100));
    const Result read = Run({QStringLiteral("read"), QStringLiteral("w.webp")});
    EXPECT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, "WEB-P\n");
}

}  // namespace
}  // namespace tarvelon
