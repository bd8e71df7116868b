#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

#include "cli/cli_support.h"
#include "support/run_program.h"
#include "support/work_dir.h"

namespace tarvelon {
namespace {

using Result = testing::ProgramResult;

class DrawOutputs : public testing::WorkDirTest {
  protected:
    Result Run(const QStringList& args, const QByteArray& input = {},
               const QString& program = QStringLiteral(TARVELON_BINARY)) {
        testing::RunOptions options;
        options.input = input;
        return testing::RunProgram(program, m_dir, args, options);
    }
    QStringList Entries() const {
        return QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// Every format through standard output is the file -o FILE writes in it: --format used to
// be refused beside -o -, which wrote PNG alone.
TEST_F(DrawOutputs, EveryFormatToStandardOutput) {
    struct Case {
        const char* format;
        QStringList options;
    };
    const Case cases[] = {
        {"png", {}},
        {"bmp", {}},
        {"svg", {}},
        {"png", {"--module", "0.3"}},
        {"svg", {"--module", "0.3"}},
        {"pdf", {}},
        {"eps", {}},
        {"pdf", {"--variant", "code32"}},
    };
    for (const Case& c : cases) {
        const QString format = QString::fromLatin1(c.format);
        SCOPED_TRACE((format + u' ' + c.options.join(u' ')).toStdString());
        const QString data = c.options.contains("code32") ? "93102846" : "A1";
        const Result file = Run(QStringList{"draw"} << c.options << "-o"
                                                    << "f." + format << data);
        ASSERT_EQ(file.status, 0) << file.err.toStdString();
        const Result piped = Run(QStringList{"draw"} << c.options << "--format" << format << "-o"
                                                     << "-" << data);
        ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
        // A PDF says when it was made, to the second; the rest is the same.
        const auto timeless = [](const QByteArray& bytes) {
            return QString::fromLatin1(bytes).remove(
                QRegularExpression("/CreationDate \\(D:[0-9]{14}Z\\)"));
        };
        EXPECT_EQ(piped.out.size(), ReadFile("f." + format).size());
        EXPECT_TRUE(timeless(piped.out) == timeless(ReadFile("f." + format)));
    }
    // A file's name still sets its own format.
    const Result named = Run({"draw", "--format", "svg", "-o", "x.png", "A1"});
    EXPECT_EQ(named.status, 2);
    EXPECT_TRUE(named.err.contains("--format goes with --batch or -o -"))
        << named.err.toStdString();
}

// -oFILE and -o=FILE name the output as -o FILE does, on the quick path and the full one.
TEST_F(DrawOutputs, OutputJoinedToItsOption) {
    struct Case {
        const char* name;
        QStringList args;
        const char* file;
    };
    const Case cases[] = {
        {"-oFILE", {"-oa.png", "A1"}, "a.png"},
        {"-o=FILE", {"-o=b.png", "A1"}, "b.png"},
        {"-oFILE with text", {"--check", "-oc.png", "A1"}, "c.png"},
        {"-o=FILE in print geometry", {"--module", "0.3", "-o=d.pdf", "A1"}, "d.pdf"},
        {"-oDIR of a batch", {"-oout", "--batch", "-"}, "out/00001.png"},
    };
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = Run(QStringList{"draw"} << c.args, "A1\n");
        ASSERT_EQ(result.status, 0) << result.err.toStdString();
        const Result read = Run({"read", QString::fromLatin1(c.file)});
        EXPECT_TRUE(read.out.endsWith("A1\n") || read.out.endsWith("A1B\n"))
            << read.out.toStdString() << read.err.toStdString();
    }
    // Only -o takes its value joined; other letters are what they were.
    const Result unknown = Run({"draw", "-x1", "-o", "e.png", "A1"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains("unknown option '-x1'")) << unknown.err.toStdString();
}

TEST(Arguments, OnlyTheLettersGivenTakeAJoinedValue) {
    Arguments args({"-oFILE", "-o=x", "-o", "-hx", "--output=y"}, {"-o"});
    QStringList seen;
    while (!args.AtEnd()) {
        bool isOption = false;
        const QString arg = args.Next(&isOption);
        seen << arg;
        if (args.HasInlineValue()) {
            QString value;
            ASSERT_TRUE(args.Value(arg, &value));
            seen << u'=' + value;
        }
    }
    EXPECT_EQ(seen, (QStringList{"-o", "=FILE", "-o", "=x", "-o", "-hx", "--output", "=y"}));
}

// Where read finds each label of a sheet's first page: its text, and the middle of its bars
// in millimetres from the page's top-left corner.
struct Found {
    QString text;
    double xMm;
    double yMm;
};

std::vector<Found> LabelsOf(const QByteArray& json, int dpi) {
    std::vector<Found> labels;
    const QJsonObject page = QJsonDocument::fromJson(json.split('\n').value(0)).object();
    for (const QJsonValue& symbol : page[QStringLiteral("symbols")].toArray()) {
        double x = 0, y = 0;
        for (const QJsonValue& corner : symbol[QStringLiteral("corners")].toArray()) {
            x += corner.toArray()[0].toDouble() / 4;
            y += corner.toArray()[1].toDouble() / 4;
        }
        labels.push_back(
            {symbol[QStringLiteral("text")].toString(), x * 25.4 / dpi, y * 25.4 / dpi});
    }
    // Top to bottom, left to right: the order the cells are filled in.
    std::sort(labels.begin(), labels.end(), [](const Found& a, const Found& b) {
        return std::abs(a.yMm - b.yMm) > 5 ? a.yMm < b.yMm : a.xMm < b.xMm;
    });
    return labels;
}

// The labels land in the cells the layout options give: each label its copies in a row,
// the skipped cells empty, the margins per edge, the pitch between cells. The middles of
// the columns and the distance between rows are worked out by hand from the options.
TEST_F(DrawOutputs, SheetGeometry) {
    struct Case {
        const char* name;
        QStringList options;
        QStringList texts;            // in cell order, the cells skipped left out
        std::vector<double> columnX;  // the middle of each label's cell, across
        double rowMm;                 // from one row to the next
        int firstRow;                 // of the first label
    };
    const Case cases[] = {
        // 210 mm less 30 and 10 of margins and one gap of 10: two columns of 80 mm.
        {"four margins",
         {"--grid", "2x4", "--margins", "20,10,10,30", "--gap", "10"},
         {"A", "B", "C"},
         {70, 160, 70},
         (297.0 - 20 - 10 - 3 * 10) / 4 + 10,
         0},
        // Two columns of 94 mm; cells 3 to 8 of five rows.
        {"copies and skip",
         {"--grid", "2x5", "--copies", "2", "--skip", "3"},
         {"A", "A", "B", "B", "C", "C"},
         {153, 57, 153, 57, 153, 57},
         (297.0 - 20 - 4 * 2) / 5 + 2,
         1},
        // Cells 60 - 4 = 56 mm wide from the left margin: middles at 10 + 28 + 60 k.
        {"pitch",
         {"--grid", "3x4", "--pitch", "60x70", "--gap", "4"},
         {"A", "B", "C", "D"},
         {38, 98, 158, 38},
         70,
         0},
    };
    constexpr int kDpi = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_dir).remove("sheet.pdf");
        const Result sheet = Run(QStringList{"draw", "--module", "0.5", "--batch", "-", "--sheet",
                                             "A4", "-o", "sheet.pdf"}
                                     << c.options,
                                 "A\nB\nC\n" + QByteArray(c.texts.contains("D") ? "D\n" : ""));
        ASSERT_EQ(sheet.status, 0) << sheet.err.toStdString();
        const Result read =
            Run({"read", "--json", "--all", "--dpi", QString::number(kDpi), "sheet.pdf"});
        const std::vector<Found> labels = LabelsOf(read.out, kDpi);
        ASSERT_EQ(labels.size(), std::size_t(c.texts.size())) << read.out.toStdString();
        for (std::size_t i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(labels[i].text, c.texts[qsizetype(i)]);
            EXPECT_NEAR(labels[i].xMm, c.columnX[i], 1.0);
        }
        // Rows by the cells' order: a full row of columns, then the next.
        const int columns = c.options[1].section(u'x', 0, 0).toInt();
        const int skip = c.options.contains("--skip") ? 3 : 0;
        const int lastRow = (skip + int(labels.size()) - 1) / columns;
        const double top = labels.front().yMm - c.firstRow * c.rowMm;
        EXPECT_EQ(skip / columns, c.firstRow);
        // The reader finds the ends of the bars to a few of its pixels only.
        EXPECT_NEAR(labels.back().yMm - top, lastRow * c.rowMm, 2.0);
    }
}

// A sheet on which no label can be drawn used to be written blank, a sheet of labels wasted
// when printed; a skip of a page or more, and a pitch off the page, are refused up front.
TEST_F(DrawOutputs, SheetsThatWouldWasteLabelsAreNotWritten) {
    struct Case {
        const char* name;
        QStringList options;
        QByteArray list;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"every label refused",
         {},
         "X*Y\nb*\n",
         1,
         "standard input: no label could be drawn; nothing written to 'sheet.pdf'"},
        {"labels too large",
         {"--grid", "1x100", "--gap", "0"},
         "A\n",
         1,
         "no label could be drawn"},
        {"no lines", {}, "\n\n", 0, "no label could be drawn"},
        {"skip a page",
         {"--grid", "2x3", "--skip", "6"},
         "A\n",
         2,
         "--skip 6: a page of the 2x3 grid has 6 cells; skip from 0 to 5"},
        {"pitch off the page",
         {"--grid", "4x1", "--pitch", "60x20"},
         "A\n",
         2,
         "--grid 4x1 with --margins 10 and --pitch 60x20 and --gap 2 mm does not fit"},
        {"four margins, one bad",
         {"--margins", "10,10,x,10"},
         "A\n",
         2,
         "--margins '10,10,x,10': not one length or four (TOP,RIGHT,BOTTOM,LEFT)"},
        {"three margins", {"--margins", "1,2,3"}, "A\n", 2, "not one length or four"},
        {"no copies", {"--copies", "0"}, "A\n", 2, "--copies '0': not a whole number from 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = Run(
            QStringList{"draw", "--batch", "-", "--sheet", "A4", "-o", "sheet.pdf"} << c.options,
            c.list);
        EXPECT_EQ(result.status, c.status) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.message))) << result.err.toStdString();
        EXPECT_TRUE(Entries().isEmpty()) << Entries().join(u' ').toStdString();
    }
    for (const QStringList& option : {QStringList{"--copies", "2"}, QStringList{"--skip", "1"},
                                      QStringList{"--pitch", "9x9"}}) {
        const Result result = Run(QStringList{"draw"} << option << "-o"
                                                      << "a.png"
                                                      << "A");
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.err.contains(option[0] + QStringLiteral(" goes with --sheet")))
            << result.err.toStdString();
        EXPECT_TRUE(Entries().isEmpty());
    }
}

}  // namespace
}  // namespace tarvelon
