// The command line in both languages: each failure's message in English under an English
// locale, the seed's texts under the C locale, and its code in --json; both the quick path
// (tarvelon) and the full command line (tarvelon-cli) answer alike.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/run_program.h"
#include "support/work_dir.h"

namespace tarvelon {
namespace {

using testing::RunOptions;
using testing::RunProgram;
using Result = testing::ProgramResult;

// Runs that pass no environment at all are compared with the seed's texts, so a test gets English
// only by handing this list to RunProgram or by giving --lang.
const QStringList kEnglish = {QStringLiteral("LANG=en_US.UTF-8")};

// Each test starts from the same small set of pictures and broken files, made anew in SetUp, and
// names them relative to m_dir, the directory the programs run in.
class LanguagesTest : public testing::WorkDirTest {
  protected:
    // The order matters: label.png and label.pdf are drawn first because the cut, shortened and
    // encrypted files are derived from them. An ASSERT that fails inside Draw or Write ends only
    // that helper, so the null check on label is what stops SetUp before an unusable picture is
    // cropped.
    void SetUp() override {
        WorkDirTest::SetUp();
        Draw({QStringLiteral("-o"), QStringLiteral("label.png"), QStringLiteral("HELLO-1234")});
        Draw({QStringLiteral("-o"), QStringLiteral("label.pdf"), QStringLiteral("A1")});
        const QImage label(Path(QStringLiteral("label.png")));
        ASSERT_FALSE(label.isNull());
        // Plain white serves twice: saved as it is, it is the picture without a barcode, and a
        // copy of it becomes the background of bar.png.
        QImage white(300, 80, QImage::Format_RGB32);
        white.fill(Qt::white);
        ASSERT_TRUE(white.save(Path(QStringLiteral("white.png")), "PNG"));
        // The stop character cut off: the bars make no whole characters.
        ASSERT_TRUE(label.copy(0, 0, label.width() - 30, label.height())
                        .save(Path(QStringLiteral("cut.png")), "PNG"));
        // The row with --at 40,25 reads this picture from a point past its start character, so a
        // change to the default scale or margins of draw can move that point onto something else.
        Draw({QStringLiteral("-o"), QStringLiteral("a1.png"), QStringLiteral("A1")});
        QImage bar = white.copy();
        // One black bar over the full height at x = 20, 21 and 22. The row with --at 5,20
        // therefore starts in white, 15 pixels to the left of it, and meets nothing but this bar.
        for (int y = 0; y < bar.height(); ++y)
            for (int x = 20; x < 23; ++x) bar.setPixel(x, y, qRgb(0, 0, 0));
        ASSERT_TRUE(bar.save(Path(QStringLiteral("bar.png")), "PNG"));
        Write(QStringLiteral("notes.txt"), "not a picture\n");
        // Opening for writing creates the file even though no byte follows. That keeps "empty
        // file" apart from "no such file", for which missing.png is never created.
        Write(QStringLiteral("empty.png"), "");
        QFile png(Path(QStringLiteral("label.png")));
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        // The first half keeps the PNG signature, so the file is still recognised as a picture and
        // fails for ending early, not for being something else as notes.txt is.
        Write(QStringLiteral("short.png"), png.read(png.size() / 2));
        // The arguments are the user password, the owner password and the key length in bits, and
        // "--" closes the encryption options. The user password must not be empty, or the PDF
        // would open without asking for one. The qpdf program has to be installed for any test of
        // this fixture to pass.
        const Result encrypted =
            RunProgram(QStringLiteral("qpdf"), m_dir,
                       {QStringLiteral("--encrypt"), QStringLiteral("user"),
                        QStringLiteral("owner"), QStringLiteral("256"), QStringLiteral("--"),
                        QStringLiteral("label.pdf"), QStringLiteral("locked.pdf")});
        ASSERT_EQ(encrypted.status, 0) << encrypted.errBytes.toStdString();
    }
    // Takes the arguments by value because it puts the verb in front of them. It requires status
    // 0, so it suits only drawings that must succeed; tests of refusals call RunProgram
    // themselves.
    void Draw(QStringList args) {
        args.prepend(QStringLiteral("draw"));
        const Result drawn = RunProgram(QStringLiteral(TARVELON_BINARY), m_dir, args);
        ASSERT_EQ(drawn.status, 0) << drawn.errBytes.toStdString();
    }
    // The file is closed when the QFile goes out of scope, so the bytes are on disk before a
    // program run afterwards reads them. An existing file of that name is replaced.
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
};

// Each row runs four times per program: plain under English and under the default environment,
// then with --json under both. The text may differ between languages, but the exit status and the
// error code may not.
TEST_F(LanguagesTest, EachFailureHasItsMessageInEitherLanguageAndItsCode) {
    struct Row {
        const char* name;
        QStringList args;
        // In these rows 1 means that the picture was read but gave no valid barcode, and 2 that
        // the file or the page asked for could not be read.
        int status;
        // The code separates failures that the seed's text does not: the cut-off stop character
        // and the wrong check character both say 条码校验, yet one is element-count and the other
        // check-character-wrong.
        const char* code;
        // A null here skips the comparison of both texts, so seed is then unused; the status and
        // the code are still checked.
        const char* english;  // standard error under an English locale
        const char* seed;     // standard error under the C locale, as it has always been
    };
    // The args leave out the verb, which the loop adds. The --check row relies on HELLO-1234 not
    // ending in its own check character: the Code 39 values of HELLO-123 add up to
    // 17+14+21+21+24+36+1+2+3 = 139, and 139 mod 43 is 10, which is A and not the 4 that stands
    // there.
    const Row rows[] = {
        {"nothing like bars",
         {"white.png"},
         1,
         "no-symbol",
         "tarvelon: white.png: error: no barcode here\n",
         "tarvelon: white.png: 错误: 条码区域空白\n"},
        {"stop character cut off",
         {"cut.png"},
         1,
         "element-count",
         "tarvelon: cut.png: error: no stop character (the bars make no whole characters)\n",
         "tarvelon: cut.png: 错误: 条码校验\n"},
        // Read from a start point, as a click on the canvas reads: a lone bar, and a start
        // past the start character.
        {"one width of each",
         {"--at", "5,20", "bar.png"},
         1,
         "unrecognised",
         "tarvelon: bar.png: error: barcode not recognised\n",
         "tarvelon: bar.png: 错误: 条码不能识别\n"},
        {"no start character",
         {"--at", "40,25", "a1.png"},
         1,
         "start-without-stop",
         "tarvelon: a1.png: error: no start or stop character\n",
         "tarvelon: a1.png: 错误: 条码无效\n"},
        {"wrong check character",
         {"--check", "label.png"},
         1,
         "check-character-wrong",
         "tarvelon: label.png: error: wrong check character\n",
         "tarvelon: label.png: 错误: 条码校验\n"},
        {"not a picture",
         {"notes.txt"},
         2,
         "not-a-picture",
         "tarvelon: cannot read 'notes.txt': not a picture\n",
         "tarvelon: cannot read 'notes.txt': not a picture\n"},
        {"no such file",
         {"missing.png"},
         2,
         "no-such-file",
         "tarvelon: cannot read 'missing.png': no such file\n",
         "tarvelon: cannot read 'missing.png': no such file\n"},
        {"empty file",
         {"empty.png"},
         2,
         "empty-file",
         "tarvelon: cannot read 'empty.png': empty file\n",
         "tarvelon: cannot read 'empty.png': empty file\n"},
        {"cut short", {"short.png"}, 2, "truncated", nullptr, nullptr},
        {"no such page",
         {"--pages", "2", "label.png"},
         2,
         "no-such-page",
         "tarvelon: cannot read 'label.png': no page 2 (it has 1 page)\n",
         "tarvelon: cannot read 'label.png': no page 2 (it has 1 page)\n"},
        {"encrypted",
         {"locked.pdf"},
         2,
         "encrypted",
         "tarvelon: cannot read 'locked.pdf': encrypted PDF: it needs a password\n",
         "tarvelon: cannot read 'locked.pdf': encrypted PDF: it needs a password\n"},
    };
    for (const char* program : {TARVELON_BINARY, TARVELON_CLI_BINARY}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(program) + ": " + row.name);
            QStringList args = row.args;
            args.prepend(QStringLiteral("read"));
            const Result english = RunProgram(QString::fromUtf8(program), m_dir, args,
                                              RunOptions{.environment = kEnglish});
            const Result seed = RunProgram(QString::fromUtf8(program), m_dir, args);
            EXPECT_EQ(english.status, row.status);
            EXPECT_EQ(seed.status, row.status);
            if (row.english) {
                EXPECT_EQ(english.errBytes.toStdString(), row.english);
                EXPECT_EQ(seed.errBytes.toStdString(), row.seed);
            }
            // Index 1 is just after the verb, so "read --at 5,20 bar.png" becomes "read --json
            // --at 5,20 bar.png" and the option's value stays next to its option.
            args.insert(1, QStringLiteral("--json"));
            for (const QStringList& environment : {kEnglish, QStringList()}) {
                const Result json = RunProgram(QString::fromUtf8(program), m_dir, args,
                                               RunOptions{.environment = environment});
                // Output that is not exactly one JSON value parses to a null document and so to an
                // empty object. The code then compares as an empty string and the row fails
                // without a crash.
                const QJsonObject line = QJsonDocument::fromJson(json.out).object();
                EXPECT_EQ(line[u"error_code"].toString().toStdString(), row.code);
                // The message stays where a reader of the earlier lines finds it.
                EXPECT_FALSE(line[u"error"].toString().isEmpty());
            }
        }
    }
}

// Here the args hold the whole command line, verb included, because --lang is tried both before
// and after the verb.
TEST_F(LanguagesTest, LangOptionOverridesTheLocaleAndRefusesOtherLanguages) {
    struct Row {
        const char* name;
        QStringList args;
        QStringList environment;
        int status;
        const char* err;
    };
    // Between them the rows fix the precedence: --lang beats the locale in either direction, and
    // LANGUAGE beats LANG. With LANGUAGE=en_GB:zh the first entry decides and its region does not
    // matter, so the answer is English although LANG is Chinese.
    const Row rows[] = {
        {"English asked under C",
         {"--lang", "en", "read", "white.png"},
         {},
         1,
         "tarvelon: white.png: error: no barcode here\n"},
        {"after the verb",
         {"read", "--lang=en", "white.png"},
         {},
         1,
         "tarvelon: white.png: error: no barcode here\n"},
        {"Chinese asked under English",
         {"read", "--lang", "zh", "white.png"},
         kEnglish,
         1,
         "tarvelon: white.png: 错误: 条码区域空白\n"},
        {"Chinese locale",
         {"read", "white.png"},
         {"LANG=zh_CN.UTF-8"},
         1,
         "tarvelon: white.png: 错误: 条码区域空白\n"},
        {"LANGUAGE before LANG",
         {"read", "white.png"},
         {"LANG=zh_CN.UTF-8", "LANGUAGE=en_GB:zh"},
         1,
         "tarvelon: white.png: error: no barcode here\n"},
        {"another language",
         {"read", "--lang", "fr", "white.png"},
         {},
         2,
         "tarvelon: --lang 'fr': not zh or en\nTry 'tarvelon --help' for more information.\n"},
    };
    for (const char* program : {TARVELON_BINARY, TARVELON_CLI_BINARY}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(program) + ": " + row.name);
            const Result result = RunProgram(QString::fromUtf8(program), m_dir, row.args,
                                             RunOptions{.environment = row.environment});
            EXPECT_EQ(result.status, row.status);
            EXPECT_EQ(result.errBytes.toStdString(), row.err);
        }
    }
}

// Only the reason is translated; the "cannot draw" part is the same in both. The message must name
// € as a whole character, though it is three bytes in UTF-8, and not the lower-case a before it.
TEST_F(LanguagesTest, RefusedDataIsNamedInEitherLanguage) {
    const QStringList args = {QStringLiteral("draw"), QStringLiteral("-o"),
                              QStringLiteral("refused.png"), QStringLiteral("a€b")};
    const Result english = RunProgram(QStringLiteral(TARVELON_BINARY), m_dir, args,
                                      RunOptions{.environment = kEnglish});
    EXPECT_EQ(english.status, 2);
    EXPECT_EQ(english.errBytes.toStdString(),
              "tarvelon: cannot draw 'a€b': € is not a Code 39 character\n");
    const Result seed = RunProgram(QStringLiteral(TARVELON_BINARY), m_dir, args);
    EXPECT_EQ(seed.errBytes.toStdString(), "tarvelon: cannot draw 'a€b': € 字符无效\n");
}

TEST_F(LanguagesTest, AnUnknownExtensionListsEveryFormatDrawWrites) {
    const Result result = RunProgram(QStringLiteral(TARVELON_BINARY), m_dir,
                                     {QStringLiteral("draw"), QStringLiteral("-o"),
                                      QStringLiteral("label.jpg"), QStringLiteral("A1")});
    EXPECT_EQ(result.status, 2);
    // Only the start is compared, so further lines, such as a hint about --help, may follow.
    EXPECT_TRUE(result.err.startsWith(QStringLiteral(
        "tarvelon: draw: cannot tell the format of 'label.jpg': use .png, .bmp, .svg, .pdf or "
        ".eps\n")))
        << result.err.toStdString();
    // Each format listed is one that draw writes.
    for (const char* name : {"a.png", "a.bmp", "a.svg", "a.pdf", "a.eps"}) {
        SCOPED_TRACE(name);
        // Draw's own assertion on the status does the checking. Its failure leaves only Draw, so
        // the remaining formats are still tried.
        Draw({QStringLiteral("-o"), QString::fromLatin1(name), QStringLiteral("A1")});
    }
}

// Decodes the escapes of read --full-ascii's plain output.
QByteArray Unescaped(const QByteArray& line) {
    QByteArray out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A backslash that is the last byte has nothing to escape and is copied as it is, which
        // also keeps the read of the next byte within the line.
        if (line[i] != '\\' || i + 1 >= line.size()) {
            out += line[i];
            continue;
        }
        // Steps onto the byte after the backslash; the loop's own increment then passes it, so the
        // second backslash of an escaped pair is not taken for the start of another escape.
        const char next = line[++i];
        if (next == 'n') {
            out += '\n';
        } else if (next == 't') {
            out += '\t';
        } else if (next == 'x' && i + 2 < line.size()) {
            // With i on the x, the two digits are at i + 1 and i + 2, hence the bound in the
            // condition. For \x7f, four bytes long, i is 1 and 3 < 4 holds; "7f" gives 127, and i
            // moves past both digits.
            out += char(line.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += next;
        }
    }
    return out;
}

// Plain output must escape tab and newline because it uses them itself, between file name and data
// and at the end of a record. The test pins the escaped text, then decodes it to show that nothing
// was lost.
TEST_F(LanguagesTest, FullAsciiControlCharactersStayOnOneLineAndRoundTrip) {
    // The literal is split before the e because a hexadecimal escape takes every hex digit that
    // follows, which would make it \x7fe. The length of 10 counts a, tab, b, backslash, c,
    // newline, d, 0x01, 0x7f and e.
    const QByteArray data(
        "a\tb\\c\nd\x01\x7f"
        "e",
        10);
    Draw({QStringLiteral("--full-ascii"), QStringLiteral("-o"), QStringLiteral("controls.png"),
          QStringLiteral("--"), QString::fromLatin1(data)});
    for (const char* program : {TARVELON_BINARY, TARVELON_CLI_BINARY}) {
        SCOPED_TRACE(program);
        const Result plain =
            RunProgram(QString::fromUtf8(program), m_dir,
                       {QStringLiteral("read"), QStringLiteral("--full-ascii"),
                        QStringLiteral("controls.png"), QStringLiteral("white.png")});
        // The 1 comes from white.png, which has no barcode; the label read before it is still
        // printed.
        EXPECT_EQ(plain.status, 1);
        EXPECT_EQ(plain.out.toStdString(), "controls.png\ta\\tb\\\\c\\nd\\x01\\x7fe\n");
        // The first tab is the one after the file name, since the data's own tab was printed as an
        // escape. Dropping one byte from the end removes the newline.
        const QByteArray line = plain.out.mid(plain.out.indexOf('\t') + 1).chopped(1);
        EXPECT_EQ(Unescaped(line), data);
        const Result json = RunProgram(QString::fromUtf8(program), m_dir,
                                       {QStringLiteral("read"), QStringLiteral("--full-ascii"),
                                        QStringLiteral("--json"), QStringLiteral("controls.png")});
        const QJsonObject record = QJsonDocument::fromJson(json.out).object();
        // Latin-1 maps each byte to the character of the same number and back, so control
        // characters passed to draw as text can be compared with the original bytes.
        EXPECT_EQ(record[u"symbols"][0][u"text"].toString().toLatin1(), data);
    }
}

// The help, usage and option messages are English in both catalogues: asking for English,
// by --lang or by the locale, gives the texts of the C locale byte for byte.
TEST_F(LanguagesTest, HelpAndUsageTextsAreTheSameInEnglishAsUnderTheCLocale) {
    // The batch and sheet rows need a list that exists, so that they fail over the option they are
    // about; missing.txt is left uncreated on purpose for its own row.
    Write(QStringLiteral("list.txt"), "A1\nB2\n");
    const QList<QStringList> rows = {
        {"--help"},
        {"frob"},
        {"--frob"},
        {"draw", "--scale", "x", "-o", "a.png", "A1"},
        {"draw", "--frob", "-o", "a.png", "A1"},
        {"draw", "--no-text=1", "-o", "a.png", "A1"},
        {"draw", "-o"},
        {"draw", "-o", "a.png"},
        {"draw", "A1"},
        {"draw", "-o", "a.png", "A1", "B2"},
        {"draw", "-o", "label.jpg", "A1"},
        {"draw", "-o", "no-such-dir/a.png", "A1"},
        {"draw", "--format", "svg", "-o", "a.png", "A1"},
        {"draw", "--batch", "missing.txt", "-o", "out"},
        {"draw", "--batch", "list.txt", "-o", "-"},
        {"draw", "--sheet", "A5", "--batch", "list.txt", "-o", "s.pdf"},
        {"draw", "--sheet", "A4", "--margins", "1,2", "--batch", "list.txt", "-o", "s.pdf"},
        {"draw", "--sheet", "A4", "--grid", "40x40", "--batch", "list.txt", "-o", "s.pdf"},
        {"draw", "--grid", "2x2", "-o", "a.pdf", "A1"},
        {"draw", "--dpi", "0", "-o", "a.pdf", "A1"},
        {"draw", "--variant", "ean", "-o", "a.png", "A1"},
        {"read"},
        {"read", "--at", "1", "label.png"},
        {"read", "--tries", "2", "label.png"},
        {"read", "--pages", "0", "label.png"},
        {"read", "-", "-"},
    };
    for (const char* program : {TARVELON_BINARY, TARVELON_CLI_BINARY}) {
        for (const QStringList& args : rows) {
            SCOPED_TRACE(std::string(program) + ": " + args.join(u' ').toStdString());
            const QString binary = QString::fromUtf8(program);
            // An empty LC_ALL counts as unset, so LANG alone decides the locale, whatever the test
            // itself was started with.
            const Result seed = RunProgram(binary, m_dir, args,
                                           RunOptions{.environment = {"LANG=C", "LC_ALL="}});
            // Without this, a program that printed nothing in all three runs would pass the
            // comparisons below.
            EXPECT_FALSE(seed.out.isEmpty() && seed.errBytes.isEmpty());
            // The option goes before the verb because some rows have no valid verb to put it
            // after. The locale stays C, so only --lang can be what asks for English.
            const Result asked =
                RunProgram(binary, m_dir, QStringList{"--lang", "en"} + args,
                           RunOptions{.environment = {"LANG=C", "LC_ALL="}});
            const Result locale =
                RunProgram(binary, m_dir, args, RunOptions{.environment = kEnglish});
            for (const Result* english : {&asked, &locale}) {
                EXPECT_EQ(english->status, seed.status);
                EXPECT_EQ(english->out, seed.out);
                EXPECT_EQ(english->errBytes.toStdString(), seed.errBytes.toStdString());
            }
        }
    }
}

// The test above only compares runs with each other and would not notice a text that changed in
// all of them; this one fixes the wording. The scale of 0 lies just below the allowed range of 1
// to 20.
TEST_F(LanguagesTest, AnOptionErrorUnderAnEnglishLocaleIsInEnglish) {
    const Result result =
        RunProgram(QStringLiteral(TARVELON_BINARY), m_dir,
                   {QStringLiteral("draw"), QStringLiteral("--scale"), QStringLiteral("0"),
                    QStringLiteral("-o"), QStringLiteral("a.png"), QStringLiteral("A1")},
                   RunOptions{.environment = {"LANG=en_US.UTF-8", "LC_ALL=", "LANGUAGE="}});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errBytes.toStdString(),
              "tarvelon: draw: --scale '0': not a whole number from 1 to 20\n"
              "Try 'tarvelon --help' for more information.\n");
}

}  // namespace
}  // namespace tarvelon
