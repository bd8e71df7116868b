#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <cmath>
#include <vector>

#include "canvas/print_file.h"
#include "render/print_geometry.h"
#include "support/image_runs.h"
#include "support/run_program.h"
#include "support/work_dir.h"

namespace tarvelon {
namespace {

using testing::RunProgram;
using testing::Runs;
using Result = testing::ProgramResult;

class PrintCommand : public testing::WorkDirTest {
  protected:
    Result Run(const QStringList& args, const QByteArray& input = {}) {
        testing::RunOptions options;
        options.input = input;
        return RunProgram(QStringLiteral(TARVELON_BINARY), m_dir, args, options);
    }
    // Another program (an oracle: pdfinfo, qpdf, gs), in the test's directory.
    Result RunTool(const QString& program, const QStringList& args) {
        return RunProgram(program, m_dir, args);
    }
    QStringList Entries() const {
        return QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// The PDF's page box, as Qt writes it and as the page box rewrite leaves it (padded with
// spaces before its closing bracket).
const QString kMediaBox = QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+) *\\]");

// What a file says about its own size: the PNG's pHYs, the SVG's width and height, the
// PDF's MediaBox, the EPS's HiResBoundingBox, all in millimetres.
QSizeF SvgSizeMm(const QByteArray& svg) {
    const QRegularExpression size(
        QStringLiteral("<svg [^>]*width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\""));
    const auto match = size.match(QString::fromUtf8(svg));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}
QSizeF BoxSizeMm(const QByteArray& bytes, const QString& pattern) {
    const auto match = QRegularExpression(pattern).match(QString::fromLatin1(bytes));
    if (!match.hasMatch()) return {};
    return QSizeF(match.captured(1).toDouble() * kMmPerInch / 72,
                  match.captured(2).toDouble() * kMmPerInch / 72);
}

// The measured narrow and wide bars and spaces of a print PNG match the module, ratio and
// reduction asked for to within a device pixel, and its pHYs gives its physical size. Catches
// a reduction rounded to whole pixels apart from the module (1.6 px off at 0.19 mm, 300 dpi),
// a picture drawn in the canvas's layout, widths rounded per element (two narrow widths in
// one symbol), a reduction applied to spaces the wrong way, and a missing or wrong pHYs.
TEST_F(PrintCommand, PngWidthsAndResolution) {
    struct Case {
        const char* name;
        QStringList args;
        double moduleMm, ratio, reductionMm;
        int dpi;
    };
    const Case cases[] = {
        {"default module, 300 dpi", {"--dpi", "300"}, 0.254, 3.0, 0.0, 300},
        {"10mil written in mils at 600 dpi",
         {"--module", "10mil", "--dpi", "600"},
         0.254,
         3.0,
         0.0,
         600},
        {"0.19 mm at 200 dpi", {"--module", "0.19", "--dpi", "200"}, 0.19, 3.0, 0.0, 200},
        {"ratio 2.5 with reduction",
         {"--module", "0.33", "--ratio", "2.5", "--bar-reduction", "0.1"},
         0.33,
         2.5,
         0.1,
         300},
        {"0.19 mm at 300 dpi, 40 % reduction",
         {"--module", "0.19", "--bar-reduction", "0.076"},
         0.19,
         3.0,
         0.076,
         300},
        {"1 mm at 600 dpi, ratio 2",
         {"--module", "1", "--ratio", "2", "--dpi", "600"},
         1.0,
         2.0,
         0.0,
         600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args{"draw", "--no-text"};
        args << c.args << "-o"
             << "label.png"
             << "0$A-Z";
        const Result result = Run(args);
        ASSERT_EQ(result.status, 0) << result.err.toStdString();
        QImage image;
        ASSERT_TRUE(image.load(Path("label.png")));
        EXPECT_NEAR(image.dotsPerMeterX(), c.dpi / 0.0254, 1.0);
        const std::vector<int> runs = Runs(image, image.height() / 2);
        ASSERT_EQ(runs.size(), 7u * 10u - 1u);
        const double perPx = c.dpi / kMmPerInch;
        const double narrow = c.moduleMm * perPx, wide = narrow * c.ratio;
        const double reduction = c.reductionMm * perPx;
        std::vector<int> widths[4];  // narrow bar, wide bar, narrow space, wide space
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const bool bar = i % 2 == 0;
            const double nominal = runs[i] + (bar ? reduction : -reduction);
            const bool isWide = std::abs(nominal - wide) < std::abs(nominal - narrow);
            widths[(bar ? 0 : 2) + (isWide ? 1 : 0)].push_back(runs[i]);
        }
        const double expected[4] = {narrow - reduction, wide - reduction, narrow + reduction,
                                    wide + reduction};
        for (int k = 0; k < 4; ++k) {
            ASSERT_FALSE(widths[k].empty()) << k;
            for (int w : widths[k]) {
                EXPECT_EQ(w, widths[k].front()) << "element kind " << k;
                EXPECT_LT(std::abs(w - expected[k]), 1.0) << "element kind " << k;
            }
        }
        PrintSettings settings;
        settings.moduleMm = c.moduleMm;
        settings.ratio = c.ratio;
        settings.barReductionMm = c.reductionMm;
        settings.humanReadable = false;
        const PrintLayout layout = LayoutPrintSymbol(u"0$A-Z", settings, RasterDevice(c.dpi));
        EXPECT_EQ(image.width(), layout.labelWidth);
        EXPECT_EQ(image.height(), layout.labelHeight);
        const double widthMm = image.width() / (image.dotsPerMeterX() / 1000.0);
        EXPECT_NEAR(widthMm, layout.labelWidth / perPx, 0.1);
    }
}

// Vector files state their physical size: SVG and EPS exactly (to 0.1 mm), PDF as the
// label grown to whole points (a PDF page is a whole number of points), never smaller.
TEST_F(PrintCommand, VectorPageSizes) {
    PrintSettings settings;
    settings.moduleMm = 0.4;
    settings.heightMm = 15;
    const PrintLayout layout = LayoutPrintSymbol(u"TARVELON", settings, kVectorDevice);
    const QStringList options{"draw", "--module", "0.4", "--height", "15", "-o"};

    ASSERT_EQ(Run(QStringList(options) << "label.svg"
                                       << "TARVELON")
                  .status,
              0);
    const QSizeF svg = SvgSizeMm(ReadFile("label.svg"));
    EXPECT_NEAR(svg.width(), layout.labelWidth, 0.1);
    EXPECT_NEAR(svg.height(), layout.labelHeight, 0.1);

    ASSERT_EQ(Run(QStringList(options) << "label.eps"
                                       << "TARVELON")
                  .status,
              0);
    const QSizeF eps = BoxSizeMm(ReadFile("label.eps"),
                                 QStringLiteral("%%HiResBoundingBox: 0 0 ([0-9.]+) ([0-9.]+)"));
    EXPECT_NEAR(eps.width(), layout.labelWidth, 0.1);
    EXPECT_NEAR(eps.height(), layout.labelHeight, 0.1);

    ASSERT_EQ(Run(QStringList(options) << "label.pdf"
                                       << "TARVELON")
                  .status,
              0);
    const QSizeF pdf = BoxSizeMm(ReadFile("label.pdf"), kMediaBox);
    EXPECT_NEAR(pdf.width(), layout.labelWidth, 0.1);
    EXPECT_NEAR(pdf.height(), layout.labelHeight, 0.1);
}

// A single label's PDF page is the label's size to 0.1 mm as poppler reads it, although Qt
// writes whole points (up to 0.35 mm more); the file stays sound (qpdf finds its objects
// where the cross-reference table says), and ghostscript renders a label on it that reads.
// Catches a page box left in whole points, one cut from the wrong corner (clipping the
// bars or the text), and objects moved by the rewrite.
TEST_F(PrintCommand, PdfPageIsTheLabel) {
    struct Case {
        const char* name;
        QStringList options;
        QString data;
        double moduleMm, heightMm, reductionMm;
        bool text;
    };
    const Case cases[] = {
        {"with text", {"--module", "0.4", "--height", "15"}, "TARVELON", 0.4, 15, 0, true},
        {"10 mil with reduction",
         {"--module", "10mil", "--bar-reduction", "0.05"},
         "A1-42",
         0.254,
         0,
         0.05,
         true},
        {"large module, no text", {"--module", "1", "--no-text"}, "Z9", 1.0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args{"draw"};
        args << c.options << "-o"
             << "label.pdf" << c.data;
        const Result drawn = Run(args);
        ASSERT_EQ(drawn.status, 0) << drawn.err.toStdString();
        PrintSettings settings;
        settings.moduleMm = c.moduleMm;
        settings.heightMm = c.heightMm;
        settings.barReductionMm = c.reductionMm;
        settings.humanReadable = c.text;
        const PrintLayout layout =
            LayoutPrintSymbol(c.data.toStdU16String(), settings, kVectorDevice);

        const Result info = RunTool("pdfinfo", {Path("label.pdf")});
        ASSERT_EQ(info.status, 0) << info.err.toStdString();
        const auto size =
            QRegularExpression(QStringLiteral("Page size: +([0-9.]+) x ([0-9.]+) pts"))
                .match(QString::fromUtf8(info.out));
        ASSERT_TRUE(size.hasMatch()) << info.out.toStdString();
        EXPECT_NEAR(size.captured(1).toDouble() * kMmPerInch / 72, layout.labelWidth, 0.1);
        EXPECT_NEAR(size.captured(2).toDouble() * kMmPerInch / 72, layout.labelHeight, 0.1);

        const Result check = RunTool("qpdf", {"--check", Path("label.pdf")});
        EXPECT_EQ(check.status, 0) << check.out.toStdString() << check.err.toStdString();

        const Result render =
            RunTool("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", "-r300",
                           "-o", Path("page.png"), Path("label.pdf")});
        ASSERT_EQ(render.status, 0) << render.err.toStdString();
        QImage page;
        ASSERT_TRUE(page.load(Path("page.png")));
        // The page is the label at 300 dpi, to a pixel.
        EXPECT_NEAR(page.width(), layout.labelWidth * 300 / kMmPerInch, 1.0);
        EXPECT_NEAR(page.height(), layout.labelHeight * 300 / kMmPerInch, 1.0);
        // White margins all round: nothing of the label is cut off by the page's edge.
        const std::vector<int> runs = Runs(page, int(layout.barsTop * 300 / kMmPerInch) + 2);
        EXPECT_EQ(runs.size(), 10u * (c.data.size() + 2) - 1);
        const Result read = Run({"read", Path("page.png")});
        EXPECT_EQ(read.status, 0) << read.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(read.out).trimmed(), c.data);
    }
}

// Qt writes one "/MediaBox [0 0 W H]" per page; the rewrite keeps the file's length so that
// the cross-reference offsets stay true, and refuses what it cannot rewrite so. Catches a
// box grown longer than the one it replaces, and a file with more pages than one box.
TEST(SetPdfMediaBox, RewritesInPlace) {
    struct Case {
        const char* name;
        QByteArray pdf;
        bool ok;
        QByteArray result;
    };
    const QByteArray head = "1 0 obj\n<< /Type /Page ";
    const QByteArray tail = " >>\nendobj\nxref\n";
    const Case cases[] = {
        {"Qt's whole points", head + "/MediaBox [0 0 203.000000 59.000000]" + tail, true,
         head + "/MediaBox [0 0 202.9606 58.3937    ]" + tail},
        {"no box", head + tail, false, head + tail},
        {"two boxes",
         head + "/MediaBox [0 0 203.000000 59.000000] /MediaBox [0 0 203.000000 59.000000]" + tail,
         false,
         head + "/MediaBox [0 0 203.000000 59.000000] /MediaBox [0 0 203.000000 59.000000]" + tail},
        {"no room for the new numbers", head + "/MediaBox [0 0 203 59]" + tail, false,
         head + "/MediaBox [0 0 203 59]" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray pdf = c.pdf;
        EXPECT_EQ(SetPdfMediaBox(&pdf, 202.96063, 58.39370), c.ok);
        EXPECT_EQ(pdf, c.result);
    }
}

// Every value out of range is refused before anything is written, with the option, the
// value and the range in the message.
TEST_F(PrintCommand, RefusedOptions) {
    struct Case {
        const char* name;
        QStringList args;
        QString message;  // a regular expression
    };
    const Case cases[] = {
        {"module too small", {"--module", "0.09"}, "--module '0.09': .*0.1 to 10 mm"},
        {"module too large", {"--module", "10.5"}, "--module '10.5': .*0.1 to 10 mm"},
        {"module in mils too small", {"--module", "3mil"}, "--module '3mil': .*0.1 to 10 mm"},
        {"module not a number", {"--module", "wide"}, "--module 'wide': .*0.1 to 10 mm"},
        {"ratio under 2", {"--ratio", "1.9"}, "--ratio '1.9': .*2 to 3"},
        {"ratio over 3", {"--ratio", "3.5"}, "--ratio '3.5': .*2 to 3"},
        {"ratio 2.0 on a small module",
         {"--module", "0.3", "--ratio", "2.0"},
         "--ratio '2': under 2.2 .*'0.3'.*2.2 to 3"},
        {"reduction over 40 %",
         {"--module", "0.25", "--bar-reduction", "0.11"},
         "--bar-reduction '0.11': more than 40 % .*0.25 mm.*0 to 0.1 mm"},
        {"negative reduction", {"--bar-reduction", "-0.01"}, "--bar-reduction '-0.01': "},
        {"dpi too low", {"--dpi", "71"}, "--dpi '71': .*72 to 4800"},
        {"dpi too high", {"--dpi", "4801"}, "--dpi '4801': .*72 to 4800"},
        {"height", {"--height", "0.5"}, "--height '0.5': .*1 to 1000 mm"},
        {"quiet zone under 10", {"--quiet-zone", "9"}, "--quiet-zone '9': .*10 to 100"},
        {"scale with print geometry", {"--module", "0.3", "--scale", "2"}, "--scale"},
        {"grid without sheet", {"--grid", "3x8"}, "--grid, --margins and --gap go with --sheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args{"draw"};
        args << c.args << "-o"
             << "label.png"
             << "A1";
        const Result result = Run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.err.contains(QRegularExpression(c.message))) << result.err.toStdString();
        EXPECT_TRUE(Entries().isEmpty()) << Entries().join(u' ').toStdString();
    }
}

TEST_F(PrintCommand, RefusedSheets) {
    QFile list(Path("list.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("A1\nB2\n");
    list.close();
    struct Case {
        const char* name;
        QStringList args;
        QString message;
    };
    const Case cases[] = {
        {"grid too dense for the page",
         {"--sheet", "A4", "--grid", "100x100", "--gap", "3"},
         "--grid 100x100 .* does not fit the A4 page \\(210 x 297 mm\\)"},
        {"margins and gaps too wide",
         {"--sheet", "letter", "--margins", "100", "--grid", "9x1"},
         "does not fit the letter page \\(215.9 x 279.4 mm\\)"},
        {"unknown page", {"--sheet", "A5"}, "--sheet 'A5': not A4 or letter"},
        {"grid not CxR", {"--sheet", "A4", "--grid", "3by8"}, "--grid '3by8': "},
        {"sheet to PNG", {"--sheet", "A4", "--format", "png"}, "--sheet writes one PDF file"},
        // The file name is right; the format asked for is not, and is named.
        {"sheet as SVG into a PDF name",
         {"--sheet", "A4", "--format", "svg"},
         "--sheet writes one PDF file: --format svg is not pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args{"draw", "--batch", "list.txt"};
        args << c.args << "-o"
             << "sheet.pdf";
        const Result result = Run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.err.contains(QRegularExpression(c.message))) << result.err.toStdString();
        EXPECT_EQ(Entries(), QStringList{"list.txt"});
    }
}

int PdfPages(const QByteArray& pdf) {
    return int(pdf.count("/Type /Page\n")) + int(pdf.count("/Type /Page\r")) +
           int(pdf.count("/Type /Page ")) + int(pdf.count("/Type /Page/"));
}

// 100 labels on A4 in a 3 x 8 grid fill four pages and a fifth with 4; a line that does
// not fit its cell is reported with both sizes and the others are still laid out.
TEST_F(PrintCommand, SheetPages) {
    QByteArray hundred;
    for (int i = 1; i <= 100; ++i) hundred += QByteArray::number(i) + '\n';
    Result result =
        Run({"draw", "--batch", "-", "--sheet", "A4", "--grid", "3x8", "-o", "sheet.pdf"}, hundred);
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(PdfPages(ReadFile("sheet.pdf")), 5);
    EXPECT_EQ(Entries(), QStringList{"sheet.pdf"});

    result = Run({"draw", "--batch", "-", "--sheet", "A4", "--grid", "2x2", "-o", "wide.pdf"},
                 "A1\n" + QByteArray(40, '7') + "\nB*\nC3\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(QRegularExpression(
        "standard input:2: cannot draw '7{40}': the label is [0-9.]+ x [0-9.]+ mm, larger than a "
        "cell of the 2x2 grid, 94.0 x 137.5 mm")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("standard input:3: cannot draw 'B*': * 字符无效"));
    EXPECT_EQ(PdfPages(ReadFile("wide.pdf")), 1);

    // A list whose name holds a marker of the message is named as it is.
    QFile list(Path("parts%2.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("A1\nB*\n");
    list.close();
    result = Run({"draw", "--batch", list.fileName(), "--sheet", "A4", "-o", "named.pdf"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains("parts%2.txt:2: cannot draw 'B*'")) << result.err.toStdString();
}

// Full ASCII in print geometry spells the data as the canvas does: each output holds the
// symbol characters of the Full ASCII spelling, bars and human-readable line alike, which is
// exactly the file drawn from those characters typed as plain data. Catches the data laid
// out unspelt (refused at "!"), a spelling applied to the bars but not to the line under
// them, and an output path (batch, sheet, a vector format) that skips the spelling.
TEST_F(PrintCommand, FullAsciiInEveryOutput) {
    const QString text = "Hello, 39!";
    const QString symbol = "H+E+L+L+O/L 39/A";
    const QByteArray text8 = text.toUtf8();
    struct Case {
        const char* name;
        QStringList args;  // after "draw --full-ascii --module 0.3"
        QByteArray input;  // standard input, for --batch -
        QStringList read;  // read back with read --full-ascii
        QByteArray expected;
        QString sameAs;  // a file that must equal the one drawn from the symbol characters
    };
    const Case cases[] = {
        {"png", {"-o", "label.png", text}, {}, {"label.png"}, text8 + "\n", "label.png"},
        {"svg", {"-o", "label.svg", text}, {}, {}, {}, "label.svg"},
        {"eps", {"-o", "label.eps", text}, {}, {}, {}, "label.eps"},
        {"pdf", {"-o", "label.pdf", text}, {}, {"label.pdf"}, "label.pdf:1\t" + text8 + "\n", {}},
        {"png batch",
         {"-o", "out", "--batch", "-"},
         text8 + "\n\na-b\n",
         {"out/00001.png", "out/00003.png"},
         "out/00001.png\t" + text8 + "\nout/00003.png\ta-b\n",
         "out/00001.png"},
        {"eps batch",
         {"--format", "eps", "-o", "out", "--batch", "-"},
         text8 + "\n",
         {},
         {},
         "out/00001.eps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Path("out")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Path("out")));
        const Result drawn =
            Run(QStringList{"draw", "--full-ascii", "--module", "0.3"} << c.args, c.input);
        ASSERT_EQ(drawn.status, 0) << drawn.err.toStdString();
        if (!c.read.isEmpty()) {
            const Result read = Run(QStringList{"read", "--full-ascii"} << c.read);
            ASSERT_EQ(read.status, 0) << read.err.toStdString();
            EXPECT_EQ(read.out, c.expected);
        }
        if (!c.sameAs.isEmpty()) {
            const QString plain = "plain." + c.sameAs.section(u'.', -1);
            ASSERT_EQ(Run({"draw", "--module", "0.3", "-o", plain, symbol}).status, 0);
            EXPECT_EQ(ReadFile(c.sameAs), ReadFile(plain));
        }
    }

    // Other readers return the symbol characters as they stand.
    const Result raw = Run({"read", "label.pdf"});
    EXPECT_EQ(raw.out, "label.pdf:1\t" + symbol.toUtf8() + "\n");

    // A sheet: every label on the page spelt, with and without a check character.
    for (const QStringList& extra : {QStringList{}, QStringList{"--check"}}) {
        SCOPED_TRACE(extra.join(u' ').toStdString());
        const Result sheet = Run(QStringList{"draw", "--full-ascii", "--batch", "-", "--sheet",
                                             "A4", "--grid", "2x8", "-o", "sheet.pdf"}
                                     << extra,
                                 text.toUtf8() + "\na-b\n");
        ASSERT_EQ(sheet.status, 0) << sheet.err.toStdString();
        const Result read =
            Run(QStringList{"read", "--all", "--full-ascii"} << extra << "sheet.pdf");
        ASSERT_EQ(read.status, 0) << read.err.toStdString();
        QStringList found = QString::fromUtf8(read.out).split(u'\n', Qt::SkipEmptyParts);
        found.sort();
        EXPECT_EQ(found, (QStringList{"sheet.pdf:1\t" + text, "sheet.pdf:1\ta-b"}));
    }
}

// Data that Full ASCII cannot spell is refused naming the character, with nothing written;
// in a batch or a sheet only that line is refused and the others are drawn.
TEST_F(PrintCommand, FullAsciiRefusesNonAscii) {
    for (const char* file : {"label.png", "label.svg", "label.pdf", "label.eps"}) {
        SCOPED_TRACE(file);
        const Result result =
            Run({"draw", "--full-ascii", "--module", "0.3", "-o", file, "caf\u00e9"});
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.err.contains("cannot draw 'caf\u00e9': '\u00e9' (U+00E9) is not ASCII"))
            << result.err.toStdString();
        EXPECT_TRUE(Entries().isEmpty()) << Entries().join(u' ').toStdString();
    }
    const QByteArray list = QString("ok\nn\u00e4\nfine\n").toUtf8();
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    const Result batch =
        Run({"draw", "--full-ascii", "--module", "0.3", "-o", "out", "--batch", "-"}, list);
    EXPECT_EQ(batch.status, 1);
    EXPECT_TRUE(batch.err.contains("standard input:2: cannot draw 'n\u00e4': '\u00e4' (U+00E4)"))
        << batch.err.toStdString();
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files),
              (QStringList{"00001.png", "00003.png", "index.tsv"}));

    const Result sheet =
        Run({"draw", "--full-ascii", "--batch", "-", "--sheet", "A4", "-o", "sheet.pdf"}, list);
    EXPECT_EQ(sheet.status, 1);
    EXPECT_TRUE(sheet.err.contains("standard input:2: cannot draw 'n\u00e4': '\u00e4' (U+00E4)"))
        << sheet.err.toStdString();
    const Result read = Run({"read", "--all", "--full-ascii", "sheet.pdf"});
    QStringList found = QString::fromUtf8(read.out).split(u'\n', Qt::SkipEmptyParts);
    found.sort();
    EXPECT_EQ(found, (QStringList{"sheet.pdf:1\tfine", "sheet.pdf:1\tok"}));
}

// A batch in print geometry writes the same file as a single draw of each line.
TEST_F(PrintCommand, BatchMatchesSingleDraws) {
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    const QStringList options{"--module", "0.3", "--dpi", "600"};
    const Result batch = Run(QStringList{"draw"} << options << "-o"
                                                 << "out"
                                                 << "--batch"
                                                 << "-",
                             "A1\n\nb-2\n");
    ASSERT_EQ(batch.status, 0) << batch.err.toStdString();
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files),
              (QStringList{"00001.png", "00003.png", "index.tsv"}));
    ASSERT_EQ(Run(QStringList{"draw"} << options << "-o"
                                      << "single.png"
                                      << "b-2")
                  .status,
              0);
    EXPECT_EQ(ReadFile("out/00003.png"), ReadFile("single.png"));

    const Result eps = Run(
        QStringList{"draw", "--format", "eps", "-o", "out", "--batch", "-", "--replace"}, "C3\n");
    ASSERT_EQ(eps.status, 0) << eps.err.toStdString();
    EXPECT_TRUE(ReadFile("out/00001.eps").startsWith("%!PS-Adobe-3.0 EPSF-3.0"));
}

}  // namespace
}  // namespace tarvelon
