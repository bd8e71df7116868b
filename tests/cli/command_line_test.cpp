/*
 * Drives the built binary through draw, read, --help and --version, and checks exit status, both
 * output streams and the files left in the work directory. A drawing is tested in two ways:
 * against a QImageCanvas that the test paints itself through DrawBarcode, and by giving the file
 * back to read, which must return the data in upper case plus any check character. Status 1 stands
 * for a refused line of a batch or a picture with no readable symbol, 2 for a command that could
 * not be carried out.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <cstring>
#include <set>

#include "canvas/qimage_canvas.h"
#include "canvas/qt_text.h"
#include "render/draw_barcode.h"
#include "support/run_program.h"
#include "support/work_dir.h"

namespace tarvelon {
namespace {

using Result = testing::ProgramResult;

// Tests name files by plain relative names on the command line and through Path in their own code;
// both mean the same place, as Run starts the program in m_dir.
class CommandLine : public testing::WorkDirTest {
  protected:
    // Runs the binary with no display at all and a platform that needs one, so a command that
    // touched the display would fail here.
    Result Run(const QStringList& args, const QByteArray& input = {},
               const QString& stdoutFile = {}, const QString& stdinFile = {}) {
        testing::RunOptions options;
        options.input = input;
        // The two file names let a test tie a stream of the program to a device, such as /dev/zero
        // for input without end or /dev/full for output that cannot be written.
        options.stdinFile = stdinFile;
        options.stdoutFile = stdoutFile;
        options.withoutDisplay = true;
        return testing::RunProgram(QStringLiteral(TARVELON_BINARY), m_dir, args, options);
    }

    // Every entry of the work directory, hidden ones (temporary files) included.
    std::set<QString> Files(const QString& sub = {}) const {
        // A set compares without regard to the order of listing. An empty sub means the work
        // directory itself.
        std::set<QString> names;
        for (const QString& name :
             QDir(sub.isEmpty() ? m_dir : Path(sub))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            names.insert(name);
        }
        return names;
    }

    // Replaces what the file held. The destructor of QFile closes and flushes it, so the program
    // sees all the bytes. A failed ASSERT_TRUE leaves this helper alone: the calling test is
    // marked failed but runs on.
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// The drawing starts at column 20, and each character takes 16 columns, or 21 with PrintOptimize.
// The terms at the end take off the gap after the last character, 1 column or 2, and one more to
// turn an end into the last column itself. symbolChars counts the start and stop characters too:
// for A1 with the defaults it is 4, giving 20 + 84 - 1 - 2 = 101.
int LastDrawnColumn(int symbolChars, const BarOptions& options) {
    return 20 + symbolChars * (16 + 5 * options.PrintOptimize) - options.PrintOptimize - 2;
}

// The program's defaults are print optimisation and text on, check character off, so just the
// departures from {1, 1, 0} need an option. The caller adds the output and the data after these.
QStringList OptionArgs(const BarOptions& options) {
    QStringList args{QStringLiteral("draw")};
    if (!options.PrintOptimize) args << QStringLiteral("--no-print-optimize");
    if (!options.HumanReadable) args << QStringLiteral("--no-text");
    if (options.CheckChar) args << QStringLiteral("--check");
    return args;
}

// One drawing, used by both the pixel test and the SVG test. The options are written in the order
// PrintOptimize, HumanReadable, CheckChar.
struct DrawCase {
    const char* name;
    QString data;
    BarOptions options;
    QString readBack;  // with the check character where there is one
};

// The check character is the sum of the character values modulo 43, with digits at 0 to 9, letters
// from 10 and "-" at 36. CODE-39 sums to 111, and 111 - 86 = 25 is P; ABC sums to 33, which is X.
const DrawCase kDrawCases[] = {
    {"defaults", QStringLiteral("A1"), {1, 1, 0}, QStringLiteral("A1")},
    {"lower_case_narrow_checked", QStringLiteral("code-39"), {0, 1, 1}, QStringLiteral("CODE-39P")},
    {"no_text", QStringLiteral("$5.00 /+%"), {1, 0, 0}, QStringLiteral("$5.00 /+%")},
    {"check_without_text", QStringLiteral("ABC"), {1, 0, 1}, QStringLiteral("ABCX")},
};

// The file holds exactly the canvas after DrawBarcode: the same pixels as a canvas of the
// file's size drawn here, at the width that the symbol's geometry fixes, tall enough for the
// printed line, and it reads back with and without a start point.
TEST_F(CommandLine, DrawWritesTheCanvasAndReadsBack) {
    for (const char* format : {"png", "bmp"}) {
        for (int scale : {1, 3}) {
            for (const DrawCase& row : kDrawCases) {
                SCOPED_TRACE(::testing::Message()
                             << row.name << " ." << format << " scale " << scale);
                const QString file = QStringLiteral("%1_%2.%3")
                                         .arg(QLatin1String(row.name))
                                         .arg(scale)
                                         .arg(QLatin1String(format));
                const Result drawn =
                    Run(OptionArgs(row.options) +
                        QStringList{QStringLiteral("--scale"), QString::number(scale),
                                    QStringLiteral("-o"), file, row.data});
                ASSERT_EQ(drawn.status, 0) << drawn.err.toStdString();
                EXPECT_TRUE(drawn.err.isEmpty()) << drawn.err.toStdString();
                EXPECT_TRUE(drawn.out.isEmpty());

                const QImage image(Path(file));
                ASSERT_FALSE(image.isNull());
                // The 2 are the start and stop characters, which the program adds to the data.
                const int symbolChars = int(row.data.size()) + 2 + row.options.CheckChar;
                // Last drawn column 101 plus 21 makes 122 columns for A1: 20 white ones at the
                // right, 102 to 121, to match the 20 at the left.
                const int widthPx = LastDrawnColumn(symbolChars, row.options) + 21;
                ASSERT_EQ(image.width(), widthPx * scale);
                // Checked before the division below, which would hide a remainder.
                ASSERT_EQ(image.height() % scale, 0);
                const int heightPx = image.height() / scale;

                // The expected canvas borrows the height of the file, so the pixel comparison says
                // nothing about the height; the two bounds after it do. The printed line must fit,
                // and the bars, whose last row is 57, or 49 with text, need 58 or 50 rows.
                QImageCanvas expected(QSize(widthPx, heightPx), scale);
                DrawBarcode(expected, ToU16(row.data), row.options, QtUpperCaseUnit);
                EXPECT_LE(expected.PrintedBounds().bottom(), heightPx);
                EXPECT_GE(heightPx, 58 - 8 * row.options.HumanReadable);
                // QImage equality includes the pixel format, and a loaded file may come in another
                // one, hence the conversion.
                EXPECT_TRUE(image.convertToFormat(QImage::Format_RGB32) == expected.Image())
                    << "pixels differ from the canvas";

                const Result found = Run({QStringLiteral("read"), file});
                EXPECT_EQ(found.status, 0) << found.err.toStdString();
                EXPECT_EQ(QString::fromUtf8(found.out), row.readBack + u'\n');
                // Column 19 is the last white one before the first bar, so the click at 19 * scale
                // lies just left of the symbol. Row 20 is not scaled, yet at scale 3 it falls in
                // canvas row 6, still among the bars.
                const Result clicked = Run({QStringLiteral("read"), QStringLiteral("--at"),
                                            QStringLiteral("%1,20").arg(19 * scale), file});
                EXPECT_EQ(clicked.status, 0) << clicked.err.toStdString();
                EXPECT_EQ(QString::fromUtf8(clicked.out), row.readBack + u'\n');
            }
        }
    }
}

struct SvgRect {
    int x, y, width, height;
};

// Finds rectangles that have exactly these four whole-number attributes in this order; one with a
// further attribute, such as a fill, is passed over and not taken for a bar. The pattern is
// static, so it is compiled once.
std::vector<SvgRect> BarRects(const QString& svg) {
    std::vector<SvgRect> rects;
    static const QRegularExpression rect(
        QStringLiteral("<rect x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"(\\d+)\"/>"));
    for (auto it = rect.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        rects.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                         m.captured(4).toInt()});
    }
    return rects;
}

// One rectangle per bar, over exactly the columns and rows that the canvas paints black.
TEST_F(CommandLine, SvgHasOneRectanglePerBarAtTheCanvasColumns) {
    for (const DrawCase& row : kDrawCases) {
        SCOPED_TRACE(row.name);
        const Result drawn =
            Run(OptionArgs(row.options) + QStringList{QStringLiteral("--scale"),
                                                      QStringLiteral("3"), QStringLiteral("-o"),
                                                      QStringLiteral("s.svg"), row.data});
        ASSERT_EQ(drawn.status, 0) << drawn.err.toStdString();
        const QString svg = QString::fromUtf8(ReadFile(QStringLiteral("s.svg")));
        const int symbolChars = int(row.data.size()) + 2 + row.options.CheckChar;
        const int widthPx = LastDrawnColumn(symbolChars, row.options) + 21;
        // The view box counts canvas columns and rows, while width and height count them times the
        // scale, so at scale 3 the 122 columns of A1 give width 366.
        const QRegularExpressionMatch size =
            QRegularExpression(
                QStringLiteral("width=\"(\\d+)\" height=\"(\\d+)\" viewBox=\"0 0 (\\d+) (\\d+)\""))
                .match(svg);
        ASSERT_TRUE(size.hasMatch());
        EXPECT_EQ(size.captured(3).toInt(), widthPx);
        EXPECT_EQ(size.captured(1).toInt(), 3 * widthPx);
        EXPECT_EQ(size.captured(2).toInt(), 3 * size.captured(4).toInt());

        QImageCanvas expected(QSize(widthPx, 63));
        DrawBarcode(expected, ToU16(row.data), row.options, QtUpperCaseUnit);
        std::vector<SvgRect> bars;
        // Rebuilds the bars from the canvas by walking row 1, the first row of bars. A black
        // column that touches the bar before it widens that bar, and one after a gap starts a new
        // bar: black at 20, 21 and 23 gives x 20 with width 2, then x 23 with width 1.
        for (int x = 0; x < widthPx; ++x) {
            if (expected.Point(x, 1) != kBlack) continue;
            if (!bars.empty() && bars.back().x + bars.back().width == x) {
                ++bars.back().width;
            } else {
                // A bar is 57 rows high, or 49 where HumanReadable gives up 8 of them to the
                // printed line.
                bars.push_back({x, 1, 1, 57 - 8 * row.options.HumanReadable});
            }
        }
        std::vector<SvgRect> rects = BarRects(svg);
        // Two empty lists would agree, so this rules out a test that passes without comparing a
        // bar.
        ASSERT_FALSE(rects.empty());
        ASSERT_EQ(rects.size(), bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(rects[i].x, bars[i].x) << "bar " << i;
            EXPECT_EQ(rects[i].width, bars[i].width) << "bar " << i;
            EXPECT_EQ(rects[i].y, 1) << "bar " << i;
            EXPECT_EQ(rects[i].height, bars[i].height) << "bar " << i;
        }
        // The check character is printed even when the text is off, so the row ABC with {1, 0, 1}
        // must still have a text element.
        const bool printsText = row.options.HumanReadable || row.options.CheckChar;
        EXPECT_EQ(svg.contains(QStringLiteral("<text ")), printsText);
        if (row.options.HumanReadable) {
            // None of the rows with text holds a character that XML would have to escape, so the
            // text can be searched for as it is. A new row with "&" or "<" would need escaping
            // here.
            EXPECT_TRUE(svg.contains(u'>' + row.data.toUpper() + u'<'));
        }
    }
}

TEST_F(CommandLine, StandardOutputGetsTheSamePngAsAFile) {
    ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("f.png"),
                   QStringLiteral("HELLO")})
                  .status,
              0);
    // An output name of "-" means standard output, and the format is then PNG, with no extension
    // to go by.
    const Result piped = Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("-"),
                              QStringLiteral("HELLO")});
    ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
    EXPECT_TRUE(piped.out.startsWith("\x89PNG"));
    EXPECT_EQ(piped.out, ReadFile(QStringLiteral("f.png")));
    EXPECT_EQ(Files(), (std::set<QString>{QStringLiteral("f.png")}));

    // Read from standard input, too.
    const Result read = Run({QStringLiteral("read"), QStringLiteral("-")}, piped.out);
    EXPECT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, "HELLO\n");
}

// Replacing goes through a temporary name; what is left is the new file alone.
TEST_F(CommandLine, DrawReplacesAnExistingFileWhole) {
    for (const char* data : {"FIRST", "SECOND"}) {
        ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("x.png"),
                       QLatin1String(data)})
                      .status,
                  0);
    }
    EXPECT_EQ(Run({QStringLiteral("read"), QStringLiteral("x.png")}).out, "SECOND\n");
    EXPECT_EQ(Files(), (std::set<QString>{QStringLiteral("x.png")}));
    QDir().mkpath(Path(QStringLiteral("out")));
    // --replace is needed for the second list: a batch into a folder that holds an earlier one is
    // refused without it. For the first list, with the folder still empty, it does no harm.
    for (const QByteArray& list : {QByteArray("OLD\n"), QByteArray("NEW\n")}) {
        ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("out"),
                       QStringLiteral("--batch"), QStringLiteral("-"), QStringLiteral("--replace")},
                      list)
                      .status,
                  0);
    }
    EXPECT_EQ(Run({QStringLiteral("read"), QStringLiteral("out/00001.png")}).out, "NEW\n");
    EXPECT_EQ(Files(QStringLiteral("out")),
              (std::set<QString>{QStringLiteral("00001.png"), QStringLiteral("index.tsv")}));
}

// Symbols wider than 32767 columns used to be refused, as if the pen were still 16-bit.
TEST_F(CommandLine, LongDataDrawsWholeAndReadsBack) {
    const QString data(1600, u'W');
    ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("long.png"), data})
                  .status,
              0);
    // LastDrawnColumn written out for 1600 letters plus start and stop, with PrintOptimize on, and
    // the 21 that complete the width: 20 + 33642 - 1 - 2 + 21 = 33680, past the 32767 that a
    // signed 16-bit number can hold.
    EXPECT_EQ(QImage(Path(QStringLiteral("long.png"))).width(), 20 + 1602 * 21 - 1 - 2 + 21);
    EXPECT_EQ(Run({QStringLiteral("read"), QStringLiteral("long.png")}).out, data.toUtf8() + "\n");
}

TEST_F(CommandLine, DoubleDashLetsDataBeginWithAMinus) {
    // Arguments after "--" are taken as data even when they look like options; reading back -42
    // proves that the minus was kept as part of the symbol.
    const Result drawn = Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("m.bmp"),
                              QStringLiteral("--"), QStringLiteral("-42")});
    ASSERT_EQ(drawn.status, 0) << drawn.err.toStdString();
    EXPECT_EQ(Run({QStringLiteral("read"), QStringLiteral("m.bmp")}).out, "-42\n");
    // A trailing "--" (as from xargs with no input) ends the options and is no argument; it
    // used to crash the reader of the arguments.
    const Result trailing =
        Run({QStringLiteral("read"), QStringLiteral("--at"), QStringLiteral("19,30"),
             QStringLiteral("m.bmp"), QStringLiteral("--")});
    EXPECT_EQ(trailing.status, 0) << trailing.err.toStdString();
    EXPECT_EQ(trailing.out, "-42\n");
    const Result drawTrailing =
        Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("t.bmp"),
             QStringLiteral("A1"), QStringLiteral("--")});
    EXPECT_EQ(drawTrailing.status, 0) << drawTrailing.err.toStdString();
    // Without "--" it is an unknown option, and nothing is written.
    const Result refused = Run({QStringLiteral("draw"), QStringLiteral("-o"),
                                QStringLiteral("n.bmp"), QStringLiteral("-42")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("unknown option '-42'")))
        << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("n.bmp"))));
}

// Line numbers name the files; CR LF and LF both end lines; an empty line keeps its number;
// a refused line is reported and the others are written exactly as a single draw writes them.
TEST_F(CommandLine, BatchWritesOneFilePerLineAndReportsRefusedLines) {
    // By number: 1 is A1 with CR LF, 2 is empty once its CR is taken off, 3 is b-2, 4 has a "*"
    // that cannot be drawn, and 5 ends with the file instead of a newline and still counts.
    WriteFile(QStringLiteral("list.txt"), "A1\r\n\r\nb-2\nX*Y\nLAST");
    QDir().mkpath(Path(QStringLiteral("out")));
    const Result batch =
        Run({QStringLiteral("draw"), QStringLiteral("--check"), QStringLiteral("-o"),
             QStringLiteral("out"), QStringLiteral("--batch"), QStringLiteral("list.txt")});
    // Status 1, not 2: the batch as a whole was carried out, and one of its lines was refused.
    EXPECT_EQ(batch.status, 1);
    EXPECT_TRUE(batch.err.contains(QStringLiteral("list.txt:4:"))) << batch.err.toStdString();
    EXPECT_TRUE(batch.err.contains(QStringLiteral("* 字符无效"))) << batch.err.toStdString();
    EXPECT_EQ(batch.err.count(u'\n'), 1) << batch.err.toStdString();
    // 00002 and 00004 are missing, for the empty and the refused line; their numbers are not given
    // to later lines.
    EXPECT_EQ(Files(QStringLiteral("out")),
              (std::set<QString>{QStringLiteral("00001.png"), QStringLiteral("00003.png"),
                                 QStringLiteral("00005.png"), QStringLiteral("index.tsv")}));
    const std::pair<const char*, const char*> lines[] = {
        {"00001.png", "A1"}, {"00003.png", "b-2"}, {"00005.png", "LAST"}};
    for (const auto& [file, data] : lines) {
        SCOPED_TRACE(file);
        // --check must be given here as it was for the batch, or the bytes would differ. one.png
        // lies outside out and is replaced on each turn.
        ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("--check"), QStringLiteral("-o"),
                       QStringLiteral("one.png"), QString::fromLatin1(data)})
                      .status,
                  0);
        EXPECT_EQ(ReadFile(QStringLiteral("out/") + QLatin1String(file)),
                  ReadFile(QStringLiteral("one.png")));
    }
    const Result read = Run(
        {QStringLiteral("read"), QStringLiteral("out/00001.png"), QStringLiteral("out/00003.png")});
    EXPECT_EQ(read.status, 0);
    // The last characters are the check characters: A1 sums to 10 + 1 = 11, which is B, and B-2 to
    // 11 + 36 + 2 = 49, where 49 - 43 = 6. With two files, each text has its path before it.
    EXPECT_EQ(QString::fromUtf8(read.out),
              QStringLiteral("out/00001.png\tA1B\nout/00003.png\tB-26\n"));
}

// Enough lines for several threads; each file must still be the one of its own line.
TEST_F(CommandLine, LargeBatchFromStandardInputMatchesItsLines) {
    QByteArray list;
    // Multiplying by 7919 gives each line its own number, unlike its line number, so a picture
    // stored under a wrong name shows when read. The largest, 700 * 7919 = 5543300, fits an int.
    for (int i = 1; i <= 700; ++i) list += QByteArray::number(i * 7919) + '\n';
    QDir().mkpath(Path(QStringLiteral("out")));
    const Result batch = Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("out"),
                              QStringLiteral("--batch"), QStringLiteral("-"),
                              QStringLiteral("--format"), QStringLiteral("bmp")},
                             list);
    ASSERT_EQ(batch.status, 0) << batch.err.toStdString();
    ASSERT_EQ(Files(QStringLiteral("out")).size(), 701u);  // and the index
    QStringList files;
    // Eight samples: 1, 100, 199 and so on to 694. The names pad the line number with zeros to
    // five digits, so 100 is 00100.bmp.
    for (int i = 1; i <= 700; i += 99)
        files << QStringLiteral("out/%1.bmp").arg(i, 5, 10, QChar(u'0'));
    const Result read = Run(QStringList{QStringLiteral("read")} + files);
    EXPECT_EQ(read.status, 0) << read.err.toStdString();
    QByteArray expected;
    for (int i = 1; i <= 700; i += 99) {
        expected +=
            QStringLiteral("out/%1.bmp\t%2\n").arg(i, 5, 10, QChar(u'0')).arg(i * 7919).toUtf8();
    }
    // One string comparison also checks that read reports the files in the order of its arguments.
    EXPECT_EQ(read.out, expected);
    for (int i : {1, 350, 700}) {
        SCOPED_TRACE(i);
        ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("one.bmp"),
                       QString::number(i * 7919)})
                      .status,
                  0);
        EXPECT_EQ(ReadFile(QStringLiteral("out/%1.bmp").arg(i, 5, 10, QChar(u'0'))),
                  ReadFile(QStringLiteral("one.bmp")));
    }
}

// The list is drawn a part at a time; across the parts every line keeps its number.
TEST_F(CommandLine, BatchLongerThanOnePartKeepsItsLineNumbers) {
    constexpr int kLines = 16500;
    // The refused lines stand at both ends and side by side at 16384 and 16385; the drawn lines
    // next to them, 2, 16383, 16386 and 16499, are the ones read back at the end.
    const std::set<int> refused = {1, 16384, 16385, 16500};
    QByteArray list;
    for (int i = 1; i <= kLines; ++i) {
        if (i % 1000 == 7)
            list += '\n';  // empty: skipped, and the numbering goes on
        else if (refused.count(i))
            list += "R*" + QByteArray::number(i) + '\n';
        else
            list += QByteArray::number(i) + '\n';
    }
    QDir().mkpath(Path(QStringLiteral("out")));
    const Result batch =
        Run({QStringLiteral("draw"), QStringLiteral("--no-text"), QStringLiteral("-o"),
             QStringLiteral("out"), QStringLiteral("--batch"), QStringLiteral("-")},
            list);
    EXPECT_EQ(batch.status, 1) << batch.err.toStdString();
    QString expectedErr;
    // The set runs in rising order, so the messages must come out by line number too, however the
    // work was shared out. arg fills both %1 in the text with the one number.
    for (int i : refused) {
        expectedErr +=
            QStringLiteral("tarvelon: standard input:%1: cannot draw 'R*%1': * 字符无效\n").arg(i);
    }
    EXPECT_EQ(batch.err, expectedErr);
    // The files of the lines drawn, and the index.
    EXPECT_EQ(Files(QStringLiteral("out")).size(), std::size_t(kLines - 17 - refused.size() + 1));
    for (int i : {2, 16383, 16386, 16499}) {
        SCOPED_TRACE(i);
        const QString file = QStringLiteral("out/%1.png").arg(i, 5, 10, QChar(u'0'));
        EXPECT_EQ(Run({QStringLiteral("read"), file}).out, QByteArray::number(i) + '\n');
    }
}

TEST_F(CommandLine, BatchSvg) {
    QDir().mkpath(Path(QStringLiteral("out")));
    const Result batch =
        Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("out"),
             QStringLiteral("--batch"), QStringLiteral("-"), QStringLiteral("--format=svg")},
            "A\nB\n");
    ASSERT_EQ(batch.status, 0) << batch.err.toStdString();
    EXPECT_EQ(Files(QStringLiteral("out")),
              (std::set<QString>{QStringLiteral("00001.svg"), QStringLiteral("00002.svg"),
                                 QStringLiteral("index.tsv")}));
    EXPECT_TRUE(ReadFile(QStringLiteral("out/00002.svg")).contains(">B</text>"));
}

// A symbol somewhere in a larger picture, away from the middle row, with marks beside it
// that are not symbols: the search still finds it.
TEST_F(CommandLine, ReadWithoutAStartPointFindsTheSymbol) {
    ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("--no-text"), QStringLiteral("-o"),
                   QStringLiteral("s.png"), QStringLiteral("FOUND")})
                  .status,
              0);
    const QImage symbol(Path(QStringLiteral("s.png")));
    // The symbol of FOUND is 185 columns wide, 20 + 7 * 21 - 3 + 21, so at x 50 it fits in 256,
    // which is also the longest side an ICO picture can have.
    QImage picture(256, 250, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The braces end the painter before the picture is saved below; a QPainter has to be
        // finished with an image before the image is used elsewhere.
        QPainter painter(&picture);
        painter.drawImage(50, 10, symbol);
        painter.fillRect(0, 0, 5, 250, Qt::black);      // a black edge at the left
        painter.fillRect(30, 0, 3, 250, Qt::black);     // a lone bar on every row
        // Row 125, the middle, meets this block and the two bars at the left, none of which
        // decodes.
        painter.fillRect(40, 120, 150, 10, Qt::black);  // a block across the middle
    }
    // ICO comes from an image plugin rather than from Qt's own code.
    for (const char* name : {"p.bmp", "p.ico"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(picture.save(Path(QLatin1String(name))));
        const Result found = Run({QStringLiteral("read"), QLatin1String(name)});
        EXPECT_EQ(found.status, 0) << found.err.toStdString();
        EXPECT_EQ(found.out, "FOUND\n");
    }
}

// A scratch can turn one row of a drawing into another valid symbol; the search used to print
// whatever the first row it tried decoded to.
TEST_F(CommandLine, ReadNeverTakesOneStrayRowForTheSymbol) {
    // Two texts of one length give pictures of one size, so a row of the second can stand in for
    // the same row of the first.
    for (const char* data : {"AB12", "AC12"}) {
        ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("--no-text"), QStringLiteral("-o"),
                       QLatin1String(data) + QStringLiteral(".png"), QLatin1String(data)})
                      .status,
                  0);
    }
    QImage picture(Path(QStringLiteral("AB12.png")));
    const QImage stray(Path(QStringLiteral("AC12.png")));
    ASSERT_EQ(picture.size(), stray.size());
    // Both pictures are brought to one format first: memcpy moves raw bytes, so the rows must have
    // the same length and layout.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    const QImage strayRgb = stray.convertToFormat(QImage::Format_RGB32);
    // The middle row, which the search tries first, reads AC12; every other row AB12.
    const int middle = picture.height() / 2;
    std::memcpy(picture.scanLine(middle), strayRgb.constScanLine(middle), std::size_t(picture.bytesPerLine()));
    ASSERT_TRUE(picture.save(Path(QStringLiteral("scratched.png"))));
    const Result read = Run({QStringLiteral("read"), QStringLiteral("scratched.png")});
    EXPECT_EQ(read.status, 0) << read.err.toStdString();
    // The drawings carry no check character, so nothing in the stray row itself marks it as wrong.
    EXPECT_EQ(read.out, "AB12\n");
}

// Everything draw writes reads back without a start point: every scale (the widest spaces
// outgrow the exact decoder's 22 pixels from scale 6), and as a lossy JPEG.
TEST_F(CommandLine, EveryDrawingReadsBackAtEveryScaleAndAsJpeg) {
    // Forty drawings: 20 scales, each with and without print optimisation, which changes the
    // columns per character from 21 to 16.
    for (int scale = 1; scale <= 20; ++scale) {
        for (const bool optimise : {true, false}) {
            SCOPED_TRACE(QStringLiteral("scale %1, print optimisation %2").arg(scale).arg(optimise).toStdString());
            QStringList args{QStringLiteral("draw"), QStringLiteral("--scale"), QString::number(scale),
                             QStringLiteral("-o"), QStringLiteral("s.png"), QStringLiteral("HELLO-42")};
            if (!optimise) args << QStringLiteral("--no-print-optimize");
            // Scales 3, 6, 9, 12, 15 and 18 also carry the check character. HELLO-42 sums to 139,
            // and 139 - 129 = 10 is A.
            if (scale % 3 == 0) args << QStringLiteral("--check");
            ASSERT_EQ(Run(args).status, 0);
            const QByteArray expected = scale % 3 == 0 ? "HELLO-42A\n" : "HELLO-42\n";
            const Result png = Run({QStringLiteral("read"), QStringLiteral("s.png")});
            EXPECT_EQ(png.out, expected) << png.err.toStdString();
            // The JPEG is made from the PNG by Qt, as draw itself refuses a .jpg name. Quality 50
            // disturbs the pixels around the edges of the bars.
            ASSERT_TRUE(QImage(Path(QStringLiteral("s.png"))).save(Path(QStringLiteral("s.jpg")), "JPEG", 50));
            const Result jpeg = Run({QStringLiteral("read"), QStringLiteral("s.jpg")});
            EXPECT_EQ(jpeg.out, expected) << jpeg.err.toStdString();
        }
    }
}

// --at is the window's click: the start column itself is not read, X and Y may be negative,
// and --tries goes to the reader, which clamps it to 1..12.
TEST_F(CommandLine, ReadAtAStartPoint) {
    ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("s.bmp"),
                   QStringLiteral("AT")})
                  .status,
              0);
    struct Case {
        const char* name;
        QStringList args;
        int status;
        const char* out;
        // Empty where the message is not checked, as in the rows that succeed.
        QString err;
    };
    const QString blank = QStringLiteral("s.bmp: 错误: 条码区域空白");
    // Tries go down one row at a time from the start row, and the bars begin at row 1. From row
    // -1, three tries cover -1, 0 and 1 and succeed, while two stop at 0. With the limit of 12, a
    // start at -10 just reaches row 1 and one at -11 ends at row 0. A negative count gives a
    // single try, on row 0. 9223372036854775808 is one more than a signed 64-bit integer holds. A
    // start on column 20 misses the first column of the first bar.
    const Case cases[] = {
        {"left of the first bar", {QStringLiteral("--at"), QStringLiteral("19,30")}, 0, "AT\n", {}},
        {"from column -1, reading column 0 on", {QStringLiteral("--at=-1,30")}, 0, "AT\n", {}},
        {"on the first bar",
         {QStringLiteral("--at"), QStringLiteral("20,30")},
         1,
         "",
         QStringLiteral("s.bmp: 错误: 条码校验")},
        {"left of the canvas", {QStringLiteral("--at"), QStringLiteral("-5,30")}, 1, "", blank},
        {"above the canvas", {QStringLiteral("--at"), QStringLiteral("19,-3")}, 1, "", blank},
        {"above, tries reach the bars",
         {QStringLiteral("--at"), QStringLiteral("19,-1"), QStringLiteral("--tries"),
          QStringLiteral("3")},
         0,
         "AT\n",
         {}},
        {"above, tries stop short",
         {QStringLiteral("--at"), QStringLiteral("19,-1"), QStringLiteral("--tries"),
          QStringLiteral("2")},
         1,
         "",
         blank},
        {"negative tries are one",
         {QStringLiteral("--at"), QStringLiteral("19,0"), QStringLiteral("--tries"),
          QStringLiteral("-5")},
         1,
         "",
         blank},
        {"tries above 12 are 12, reaching",
         {QStringLiteral("--at"), QStringLiteral("19,-10"), QStringLiteral("--tries"),
          QStringLiteral("100")},
         0,
         "AT\n",
         {}},
        {"tries beyond 64 bits are 12",
         {QStringLiteral("--at"), QStringLiteral("19,-10"), QStringLiteral("--tries"),
          QStringLiteral("9223372036854775808")},
         0,
         "AT\n",
         {}},
        {"tries above 12 are 12, short",
         {QStringLiteral("--at"), QStringLiteral("19,-11"), QStringLiteral("--tries"),
          QStringLiteral("100")},
         1,
         "",
         blank},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Result read = Run(QStringList{QStringLiteral("read")} + row.args +
                                QStringList{QStringLiteral("s.bmp")});
        EXPECT_EQ(read.status, row.status) << read.err.toStdString();
        EXPECT_EQ(read.out, row.out);
        if (!row.err.isEmpty()) {
            EXPECT_TRUE(read.err.contains(row.err)) << read.err.toStdString();
        }
    }
}

TEST_F(CommandLine, ReadSeveralFilesReportsEachFailureAndGoesOn) {
    ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("a.png"),
                   QStringLiteral("ONE")})
                  .status,
              0);
    QImage white(50, 50, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(Path(QStringLiteral("white.png"))));
    // The failing file comes first, so the line for a.png shows that read went on after it. The
    // name stands before the text because two files were given, though one alone was decoded.
    const Result undecoded =
        Run({QStringLiteral("read"), QStringLiteral("white.png"), QStringLiteral("a.png")});
    EXPECT_EQ(undecoded.status, 1);
    EXPECT_EQ(undecoded.out, "a.png\tONE\n");
    EXPECT_TRUE(undecoded.err.contains(QStringLiteral("white.png: 错误: 条码区域空白")))
        << undecoded.err.toStdString();
    const Result missing = Run({QStringLiteral("read"), QStringLiteral("a.png"),
                                QStringLiteral("gone.png"), QStringLiteral("white.png")});
    // A file that cannot be read outranks one without a symbol: white.png, which led to status 1
    // above, comes after gone.png here and does not lower the status.
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "a.png\tONE\n");
    EXPECT_TRUE(missing.err.contains(QStringLiteral("cannot read 'gone.png': no such file")))
        << missing.err.toStdString();
}

// Builds the 54 bytes of headers of a BMP with 24 bits a pixel and no pixel data after them. For
// an oversized picture, the refusal therefore has to come from these sizes alone.
QByteArray BmpHeader(qint32 width, qint32 height) {
    QByteArray bytes(54, '\0');
    // BMP stores its numbers low byte first whatever the machine, so they are written byte by
    // byte: 100000, which is 0x186A0, becomes A0 86 01 00.
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The offsets are those of the format: file size at 2, start of the pixels at 10, size of the
    // second header at 14, then width and height, planes at 26 and bits a pixel at 28.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    bytes[26] = 1;
    bytes[28] = 24;
    return bytes;
}

// Each bad input gets exit status 2 or 1, a message that names what was wrong, and no file
// is created or replaced: the old out.png survives every failed draw.
TEST_F(CommandLine, BadInputGetsAClearMessageAndChangesNoFile) {
    ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("good.png"),
                   QStringLiteral("OK")})
                  .status,
              0);
    const QByteArray png = ReadFile(QStringLiteral("good.png"));
    // Draw rows below name out.png as their output, and this text shows whether one of them wrote
    // to it.
    WriteFile(QStringLiteral("out.png"), "old contents");
    WriteFile(QStringLiteral("empty.png"), "");
    WriteFile(QStringLiteral("text.png"), "this is not a picture\n");
    WriteFile(QStringLiteral("truncated.png"), png.left(png.size() / 2));
    ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("good.bmp"),
                   QStringLiteral("OK")})
                  .status,
              0);
    // The first 1000 bytes keep the headers, so the file is still recognised as a BMP and fails on
    // its missing pixels.
    WriteFile(QStringLiteral("truncated.bmp"), ReadFile(QStringLiteral("good.bmp")).left(1000));
    WriteFile(QStringLiteral("huge.bmp"), BmpHeader(100000, 100000));
    WriteFile(QStringLiteral("list.txt"), "A\n");
    QDir().mkpath(Path(QStringLiteral("dir")));
    // A directory with a picture's extension gets past the check of the format, so the refusal
    // must come from its being a directory.
    QDir().mkpath(Path(QStringLiteral("dir.png")));
    // Taken after the last fixture is in place; a file made later would count as a change in each
    // row.
    const std::set<QString> before = Files();

    struct Case {
        const char* name;
        QStringList args;
        int status;
        QString message;
        QString stdoutFile = {};
        QString stdinFile = {};
    };
    const QString o = QStringLiteral("-o");
    // The one bad character is the last of 100000, so the data must be looked at to the end, while
    // the message shows no more than the first 60.
    const QString longData = QString(99999, u'A') + u'*';
    const Case cases[] = {
        {"no arguments after draw", {QStringLiteral("draw")}, 2, QStringLiteral("no output given")},
        {"unknown command",
         {QStringLiteral("paint")},
         2,
         QStringLiteral("unknown command 'paint'")},
        {"unknown option",
         {QStringLiteral("draw"), QStringLiteral("--bold"), o, QStringLiteral("out.png"),
          QStringLiteral("A")},
         2,
         QStringLiteral("unknown option '--bold'")},
        {"unknown read option",
         {QStringLiteral("read"), QStringLiteral("-x"), QStringLiteral("good.png")},
         2,
         QStringLiteral("unknown option '-x'")},
        {"flag with a value",
         {QStringLiteral("draw"), QStringLiteral("--check=1"), o, QStringLiteral("out.png"),
          QStringLiteral("A")},
         2,
         QStringLiteral("--check takes no value")},
        {"scale 0",
         {QStringLiteral("draw"), QStringLiteral("--scale"), QStringLiteral("0"), o,
          QStringLiteral("out.png"), QStringLiteral("A")},
         2,
         QStringLiteral("--scale '0': not a whole number from 1 to 20")},
        {"scale 21",
         {QStringLiteral("draw"), QStringLiteral("--scale=21"), o, QStringLiteral("out.png"),
          QStringLiteral("A")},
         2,
         QStringLiteral("--scale '21'")},
        {"scale not a number",
         {QStringLiteral("draw"), QStringLiteral("--scale"), QStringLiteral("2x"), o,
          QStringLiteral("out.png"), QStringLiteral("A")},
         2,
         QStringLiteral("--scale '2x'")},
        {"scale without value",
         {QStringLiteral("draw"), o, QStringLiteral("out.png"), QStringLiteral("A"),
          QStringLiteral("--scale")},
         2,
         QStringLiteral("--scale needs a value")},
        {"at with a letter",
         {QStringLiteral("read"), QStringLiteral("--at"), QStringLiteral("1,x"),
          QStringLiteral("good.png")},
         2,
         QStringLiteral("--at '1,x': not two whole numbers")},
        {"at with one number",
         {QStringLiteral("read"), QStringLiteral("--at"), QStringLiteral("1"),
          QStringLiteral("good.png")},
         2,
         QStringLiteral("--at '1'")},
        {"at out of range",
         {QStringLiteral("read"), QStringLiteral("--at"), QStringLiteral("1,99999999999"),
          QStringLiteral("good.png")},
         2,
         QStringLiteral("--at '1,99999999999'")},
        {"tries not a number",
         {QStringLiteral("read"), QStringLiteral("--at"), QStringLiteral("1,1"),
          QStringLiteral("--tries"), QStringLiteral("many"), QStringLiteral("good.png")},
         2,
         QStringLiteral("--tries 'many': not a whole number")},
        {"tries without at",
         {QStringLiteral("read"), QStringLiteral("--tries"), QStringLiteral("3"),
          QStringLiteral("good.png")},
         2,
         QStringLiteral("--tries goes with --at")},
        {"refused data",
         {QStringLiteral("draw"), o, QStringLiteral("out.png"), QStringLiteral("a*b")},
         2,
         QStringLiteral("cannot draw 'a*b': * 字符无效")},
        {"refused lower-case accent",
         {QStringLiteral("draw"), o, QStringLiteral("out.png"), QStringLiteral("é")},
         2,
         QStringLiteral("É 字符无效")},
        {"empty data",
         {QStringLiteral("draw"), o, QStringLiteral("out.png"), QString()},
         2,
         QStringLiteral("DATA is empty")},
        {"no data",
         {QStringLiteral("draw"), o, QStringLiteral("out.png")},
         2,
         QStringLiteral("no DATA given")},
        {"two data",
         {QStringLiteral("draw"), o, QStringLiteral("out.png"), QStringLiteral("A"),
          QStringLiteral("B")},
         2,
         QStringLiteral("more than one DATA")},
        {"too wide for a picture",
         {QStringLiteral("draw"), o, QStringLiteral("out.png"), QString(50000, u'A')},
         2,
         QStringLiteral("picture too large")},
        // libpng reads rows of a million pixels at most; wider PNG files used to be written.
        {"wider than a picture is read",
         {QStringLiteral("draw"), o, QStringLiteral("out.png"), QString(47616, u'A')},
         2,
         QStringLiteral("picture too large: 1000016 x 51 pixels, more than 64 megapixels or "
                        "1000000 pixels a side")},
        {"too large at this scale",
         {QStringLiteral("draw"), QStringLiteral("--scale"), QStringLiteral("20"), o,
          QStringLiteral("out.png"), QString(1000, u'A')},
         2,
         QStringLiteral("picture too large")},
        {"unknown extension",
         {QStringLiteral("draw"), o, QStringLiteral("out.jpg"), QStringLiteral("A")},
         2,
         QStringLiteral("cannot tell the format of 'out.jpg'")},
        {"format without batch",
         {QStringLiteral("draw"), QStringLiteral("--format"), QStringLiteral("svg"), o,
          QStringLiteral("out.png"), QStringLiteral("A")},
         2,
         QStringLiteral("--format goes with --batch")},
        {"unknown batch format",
         {QStringLiteral("draw"), QStringLiteral("--format"), QStringLiteral("gif"), o,
          QStringLiteral("dir"), QStringLiteral("--batch"), QStringLiteral("list.txt")},
         2,
         QStringLiteral("--format 'gif'")},
        {"output into a missing directory",
         {QStringLiteral("draw"), o, QStringLiteral("nowhere/out.png"), QStringLiteral("A")},
         2,
         QStringLiteral("cannot write 'nowhere/out.png': no such directory 'nowhere'")},
        {"output is a directory",
         {QStringLiteral("draw"), o, QStringLiteral("dir.png"), QStringLiteral("A")},
         2,
         QStringLiteral("cannot write 'dir.png': is a directory")},
        {"batch into a missing directory",
         {QStringLiteral("draw"), o, QStringLiteral("nowhere"), QStringLiteral("--batch"),
          QStringLiteral("list.txt")},
         2,
         QStringLiteral("cannot write to 'nowhere': no such directory")},
        {"batch into a file",
         {QStringLiteral("draw"), o, QStringLiteral("list.txt"), QStringLiteral("--batch"),
          QStringLiteral("list.txt")},
         2,
         QStringLiteral("cannot write to 'list.txt': not a directory")},
        {"batch into a directory that takes no files",
         {QStringLiteral("draw"), o, QStringLiteral("/proc"), QStringLiteral("--batch"),
          QStringLiteral("list.txt")},
         2,
         QStringLiteral("cannot write to '/proc': directory not writable")},
        {"batch list missing",
         {QStringLiteral("draw"), o, QStringLiteral("dir"), QStringLiteral("--batch"),
          QStringLiteral("nolist.txt")},
         2,
         QStringLiteral("cannot read 'nolist.txt': no such file")},
        {"batch with data",
         {QStringLiteral("draw"), o, QStringLiteral("dir"), QStringLiteral("--batch"),
          QStringLiteral("list.txt"), QStringLiteral("A")},
         2,
         QStringLiteral("given with --batch")},
        {"read nothing", {QStringLiteral("read")}, 2, QStringLiteral("no FILE given")},
        {"read nothing but --",
         {QStringLiteral("read"), QStringLiteral("--")},
         2,
         QStringLiteral("no FILE given")},
        // Long data used to be echoed whole, and its length reported before its characters.
        {"long refused data",
         {QStringLiteral("draw"), o, QStringLiteral("out.png"), longData},
         2,
         QStringLiteral("cannot draw '") + QString(60, u'A') +
             QStringLiteral("...' (100000 characters): * 字符无效")},
        {"control characters in data",
         {QStringLiteral("draw"), o, QStringLiteral("out.png"), QStringLiteral("A\nB\t\x1b")},
         2,
         QStringLiteral("cannot draw 'A\\nB\\t\\x1b': \\n 字符无效")},
        {"control characters in an option",
         {QStringLiteral("draw"), QStringLiteral("--scale"), QStringLiteral("1\r\n2"), o,
          QStringLiteral("out.png"), QStringLiteral("A")},
         2,
         QStringLiteral("--scale '1\\r\\n2'")},
        // Lists and pictures of no end used to fill memory until the program aborted.
        {"batch list with a line of no end",
         {QStringLiteral("draw"), o, QStringLiteral("dir"), QStringLiteral("--batch"),
          QStringLiteral("/dev/zero")},
         2,
         QStringLiteral("cannot read '/dev/zero': line 1 is longer than 1048576 bytes")},
        {"batch list on standard input with a line of no end",
         {QStringLiteral("draw"), o, QStringLiteral("dir"), QStringLiteral("--batch"),
          QStringLiteral("-")},
         2,
         QStringLiteral("cannot read standard input: line 1 is longer than 1048576 bytes"),
         {},
         QStringLiteral("/dev/zero")},
        {"picture on standard input of no end",
         {QStringLiteral("read"), QStringLiteral("-")},
         2,
         QStringLiteral("cannot read standard input: picture too large (more than 513 MB)"),
         {},
         QStringLiteral("/dev/zero")},
        {"read into a full disk",
         {QStringLiteral("read"), QStringLiteral("good.png")},
         2,
         QStringLiteral("cannot write standard output: No space left on device"),
         QStringLiteral("/dev/full")},
        {"read a missing file",
         {QStringLiteral("read"), QStringLiteral("gone.png")},
         2,
         QStringLiteral("cannot read 'gone.png': no such file")},
        {"read a directory",
         {QStringLiteral("read"), QStringLiteral("dir")},
         2,
         QStringLiteral("cannot read 'dir': is a directory")},
        {"read an empty file",
         {QStringLiteral("read"), QStringLiteral("empty.png")},
         2,
         QStringLiteral("cannot read 'empty.png': empty file")},
        {"read a text file",
         {QStringLiteral("read"), QStringLiteral("text.png")},
         2,
         QStringLiteral("cannot read 'text.png': not a picture")},
        {"read a truncated PNG",
         {QStringLiteral("read"), QStringLiteral("truncated.png")},
         2,
         QStringLiteral("cannot read 'truncated.png': corrupt or truncated picture")},
        {"read a truncated BMP",
         {QStringLiteral("read"), QStringLiteral("truncated.bmp")},
         2,
         QStringLiteral("cannot read 'truncated.bmp': corrupt or truncated picture")},
        {"read a picture over the limit",
         {QStringLiteral("read"), QStringLiteral("huge.bmp")},
         2,
         QStringLiteral("cannot read 'huge.bmp': picture too large")},
        {"read standard input twice",
         {QStringLiteral("read"), QStringLiteral("-"), QStringLiteral("-")},
         2,
         QStringLiteral("standard input")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Result result = Run(row.args, {}, row.stdoutFile, row.stdinFile);
        EXPECT_EQ(result.status, row.status) << result.err.toStdString();
        // One short line, and the pointer to --help after a usage error.
        EXPECT_LE(result.err.count(u'\n'), 2) << result.err.toStdString();
        // Long or odd data must not swell the message: even the row with 100000 characters has to
        // stay under 400.
        EXPECT_LT(result.err.size(), 400);
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("tarvelon: ")))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(row.message)) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        // Files compares names, so it would miss a file that was rewritten in place; the check of
        // the contents of out.png below covers that.
        EXPECT_EQ(Files(), before);
        // A refused batch must not leave an index in dir either.
        EXPECT_TRUE(Files(QStringLiteral("dir")).empty());
        EXPECT_EQ(ReadFile(QStringLiteral("out.png")), "old contents");
    }

    // Qt's own complaints about a broken file are not passed on: one line, ours.
    const Result truncated = Run({QStringLiteral("read"), QStringLiteral("truncated.png")});
    // A failed read is no usage error, so the pointer to --help is absent too.
    EXPECT_EQ(truncated.err.count(u'\n'), 1) << truncated.err.toStdString();
    // Run passes no input by default, so "-" meets an empty stream.
    const Result empty = Run({QStringLiteral("read"), QStringLiteral("-")});
    EXPECT_EQ(empty.status, 2);
    EXPECT_TRUE(empty.err.contains(QStringLiteral("cannot read standard input: empty input")))
        << empty.err.toStdString();
}

TEST_F(CommandLine, HelpDocumentsEveryOptionWithAnExample) {
    const Result help = Run({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    const QString text = QString::fromUtf8(help.out);
    // A new option has to be added to this list, or the test will not notice that its help is
    // missing.
    for (const char* option :
         {"--output", "--batch", "--format", "--no-print-optimize", "--no-text", "--check",
          "--scale", "--variant", "--at", "--tries", "--help", "--version", "--"}) {
        SCOPED_TRACE(option);
        EXPECT_TRUE(text.contains(QLatin1String(option)));
        if (QLatin1String(option) == QLatin1String("--help") ||
            QLatin1String(option) == QLatin1String("--version"))
            continue;
        // An example is an indented line that starts with tarvelon and has the option followed by
        // a space or "=". That ending matters for the bare "--", which would otherwise be found at
        // the front of --output.
        const QRegularExpression example(QStringLiteral("\\n +tarvelon [^\\n]*") +
                                         QRegularExpression::escape(QLatin1String(option)) +
                                         QStringLiteral("[ =]"));
        EXPECT_TRUE(example.match(text).hasMatch() ||
                    QLatin1String(option) == QLatin1String("--output"))
            << "no example";
    }
    // Help asked for after a command gives the same text as without one.
    EXPECT_EQ(Run({QStringLiteral("draw"), QStringLiteral("--help")}).out, help.out);
    const Result version = Run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    // The output has to be the program's name, three numbers with dots between them and a newline,
    // with nothing before the name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tarvelon \\d+\\.\\d+\\.\\d+\\n$"))
                    .match(QString::fromUtf8(version.out))
                    .hasMatch());
}

}  // namespace
}  // namespace tarvelon
