// draw --variant and read --variant through the built binary, with zbar and ZXing reading
// the drawn symbols as the raw characters they are.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "support/run_program.h"
#include "support/work_dir.h"

namespace tarvelon {
namespace {

using Result = testing::ProgramResult;

// Runs the built programs as child processes in one work directory and compares their output, exit
// status and files with fixed expectations. Symbols are drawn first and then read back by relative
// file name, so a read depends on the draw before it in the same test. Two further tests cover
// refused draws and the width of the quiet zone, and a last one, built only when a sample
// directory is configured, reads photos. Exit status 0 means done, 1 that a symbol did not
// validate as the named variant, and 2 that the arguments or data were refused.
class VariantCommand : public testing::WorkDirTest {
  protected:
    // Runs with withoutDisplay set, so drawing and reading through this binary must work with no
    // display to connect to.
    Result Run(const QStringList& args) {
        testing::RunOptions options;
        options.withoutDisplay = true;
        return testing::RunProgram(QStringLiteral(TARVELON_BINARY), m_dir, args, options);
    }
    // Takes the program as an argument and keeps the default run options. It shares m_dir with
    // Run, so a picture drawn there is found under the same relative name. Besides the outside
    // readers it also starts the full command line.
    Result RunOracle(const QString& program, const QStringList& args) {
        return testing::RunProgram(program, m_dir, args);
    }
};

// One symbol seen from each side: data goes in, raw is what the bars hold, meaning is what a
// variant read gives back, and line is the printed text. They are separate fields because a
// variant may add a prefix, a check digit or printed marks to only some of them.
struct DrawnCase {
    const char* name;
    const char* variant;
    const char* data;
    const char* raw;      // the symbol characters
    const char* meaning;  // what read --variant prints
    const char* line;     // the human-readable line
};

// Two rows worked through. For code32, 93102846 gets check digit 2, and 931028462 in base 32 has
// the digits 27, 23, 28, 23, 15, 14, written V R W R H G in an alphabet without vowels. For pzn,
// 1*1 + 2*2 + ... + 7*7 = 140, and 140 mod 11 = 8, hence 12345678. The pzn7 data already ends in
// its check digit, so nothing is added to it but the leading minus.
const DrawnCase kDrawn[] = {
    {"code32", "code32", "93102846", "VRWRHG", "A931028462", "A931028462"},
    {"pzn", "pzn", "1234567", "-12345678", "12345678", "PZN - 12345678"},
    {"pzn7", "pzn7", "1234562", "-1234562", "1234562", "PZN - 1234562"},
    {"hibc_lic", "hibc", "A123BJC5D6E71", "+A123BJC5D6E71G", "A123BJC5D6E71", "*+A123BJC5D6E71G*"},
    {"hibc_pas", "hibc-pas", "ABC", "+/ABCS", "ABC", "*+/ABCS*"},
    {"logmars", "logmars", "ABC123", "ABC123$", "ABC123", "ABC123$"},
    {"vin", "vin", "1M8GDM9AXKP042788", "1M8GDM9AXKP042788", "1M8GDM9AXKP042788",
     "1M8GDM9AXKP042788"},
    // With the "I" vehicles carry before the VIN, in the bars only.
    {"vin_prefix", "vin", "1M8GDM9AXKP042788", "I1M8GDM9AXKP042788", "1M8GDM9AXKP042788",
     "1M8GDM9AXKP042788"},
};

// Drawn, each reads back as its raw characters in a plain read, in zbar and in ZXing, as its
// meaning with --variant, and prints the standard's line.
TEST_F(VariantCommand, DrawnVariantsReadBackEverywhere) {
    for (const DrawnCase& c : kDrawn) {
        SCOPED_TRACE(c.name);
        const QString variant = QString::fromLatin1(c.variant);
        // "hibc" reads as LIC or PAS; drawing names LIC.
        const QString drawVariant = variant == u"hibc" ? QStringLiteral("hibc-lic") : variant;
        // Files are named after the row, not the variant, because two rows share the variant vin
        // and would otherwise overwrite each other.
        const QString png = QString::fromLatin1(c.name) + QStringLiteral(".png");
        const QString svg = QString::fromLatin1(c.name) + QStringLiteral(".svg");
        const QStringList prefix = QByteArray(c.raw).startsWith('I')
                                       ? QStringList{QStringLiteral("--vin-prefix")}
                                       : QStringList{};
        // The variant and prefix options go before -o, and the data comes last, as in the refusal
        // cases below.
        const Result drawn =
            Run(QStringList{QStringLiteral("draw"), QStringLiteral("--variant"), drawVariant}
                << prefix << QStringLiteral("-o") << png << QString::fromLatin1(c.data));
        // Stops the test here, since every check that follows reads the picture this run should
        // have written.
        ASSERT_EQ(drawn.status, 0) << drawn.err.toStdString();
        const QByteArray raw = QByteArray(c.raw) + '\n';
        EXPECT_EQ(Run({QStringLiteral("read"), png}).out, raw);
        EXPECT_EQ(Run({QStringLiteral("read"), QStringLiteral("--variant"), variant, png}).out,
                  QByteArray(c.meaning) + '\n');
        EXPECT_EQ(RunOracle(QStringLiteral("zbarimg"),
                            {QStringLiteral("-q"), QStringLiteral("--raw"), png})
                      .out,
                  raw);
        // The closing quote is part of the expected text, so extra characters after the raw ones
        // would fail the match, not just missing ones.
        const Result zxing = RunOracle(QStringLiteral("ZXingReader"), {png});
        EXPECT_TRUE(zxing.out.contains("Text:       \"" + QByteArray(c.raw) + "\""))
            << zxing.out.toStdString();

        // Drawn a second time as SVG because there the human-readable line can be found as text,
        // while in the PNG it is only pixels.
        ASSERT_EQ(Run(QStringList{QStringLiteral("draw"), QStringLiteral("--variant"), drawVariant}
                      << prefix << QStringLiteral("-o") << svg << QString::fromLatin1(c.data))
                      .status,
                  0);
        // The angle brackets tie the match to the whole content of an element: ABC123 alone would
        // not pass for ABC123$. No line in the table holds a character that XML escapes, so the
        // bytes can be compared directly.
        EXPECT_TRUE(ReadFile(svg).contains(">" + QByteArray(c.line) + "<"))
            << ReadFile(svg).toStdString();
    }
}

// Each case must fail with status 2, name its reason and leave no picture behind. The cases cover
// data that breaks a variant's rules, sizes LOGMARS does not allow, and options that do not go
// together.
TEST_F(VariantCommand, DrawRefusesWhatTheStandardForbids) {
    struct Case {
        const char* name;
        QStringList args;  // before -o and the data
        const char* data;
        // Only a part of the error text, enough to show that the refusal came for the intended
        // reason and not for another one.
        const char* message;
    };
    const Case cases[] = {
        {"code32 wrong check", {"--variant", "code32"}, "931028463", "check digit 3 is wrong"},
        {"code32 above 999999999", {"--variant", "code32"}, "1000000000", "999999999"},
        {"pzn wrong length", {"--variant", "pzn"}, "123456789", "PZN data of 9 digits"},
        {"vin with I", {"--variant", "vin"}, "1M8GDM9IXKP042788", "'I' at position 8"},
        {"vin wrong check", {"--variant", "vin"}, "1M8GDM9A1KP042788", "check digit '1'"},
        {"hibc outside its set", {"--variant", "hibc-lic"}, "A123!5", "'!' at position 5"},
        {"unknown variant", {"--variant", "code93"}, "1", "--variant 'code93': not code32"},
        {"logmars ratio", {"--variant", "logmars", "--ratio", "2.5"}, "A1", "ratio at 3:1"},
        {"logmars height", {"--variant", "logmars", "--height", "5"}, "A1", "6.35 mm"},
        {"logmars quiet zone",
         {"--variant", "logmars", "--quiet-zone", "10"},
         "A1",
         "quiet zones of at least 6.35 mm (0.25 in), 25 modules"},
        {"check with a variant",
         {"--variant", "vin", "--check"},
         "1M8GDM9AXKP042788",
         "--check with --variant vin"},
        {"full ascii with a variant",
         {"--variant", "logmars", "--full-ascii"},
         "a",
         "--full-ascii with --variant logmars"},
        {"scale with a variant", {"--variant", "code32", "--scale", "2"}, "93102846", "--scale"},
        {"vin prefix without vin",
         {"--variant", "pzn", "--vin-prefix"},
         "1234567",
         "--vin-prefix goes with --variant vin"},
        {"auto drawn", {"--variant", "auto"}, "1234567", "--variant 'auto': not code32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Run(QStringList{QStringLiteral("draw")} << c.args << QStringLiteral("-o")
                                                                 << QStringLiteral("x.png")
                                                                 << QString::fromLatin1(c.data));
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        // All cases use the same file name and nothing removes it in between, so a picture left by
        // one case also fails the cases after it.
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.png"))));
    }
}

// LOGMARS asks for a quarter inch of quiet zone: at the default 10 mil module that is 25
// modules a side, not the usual 10, and a wider module needs no more than 10.
TEST_F(VariantCommand, LogmarsWidensTheQuietZoneToAQuarterInch) {
    // Draws ABC123 with the given options and returns the first width attribute of the SVG. Each
    // call overwrites w.svg, so the value is taken out before the next call. The exit status is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    const auto widthOf = [&](const QStringList& options) {
        const QString svg = Path(QStringLiteral("w.svg"));
        const Result r = Run(QStringList{QStringLiteral("draw")}
                             << options << QStringLiteral("-o") << svg << QStringLiteral("ABC123"));
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        const QByteArray bytes = ReadFile(QStringLiteral("w.svg"));
        // The 7 is the length of the attribute name with its equals sign and opening quote, so the
        // search for the closing quote starts inside the value.
        const qsizetype at = bytes.indexOf("width=\"");
        return bytes.mid(at, bytes.indexOf('"', at + 7) - at);
    };
    // The plain symbol needs --check to be comparable, because LOGMARS adds the check character $
    // to ABC123. With 6.35 mm / 0.254 mm = 25 modules a side, the symbol is 2 * (25 - 10) = 30
    // modules wider than with the usual zones.
    EXPECT_EQ(widthOf({QStringLiteral("--variant"), QStringLiteral("logmars")}),
              widthOf({QStringLiteral("--check"), QStringLiteral("--quiet-zone"),
                       QStringLiteral("25")}));
    // Both sides use the same module and no --quiet-zone, so the widths agree only if the variant
    // keeps the usual zones here.
    EXPECT_EQ(widthOf({QStringLiteral("--variant"), QStringLiteral("logmars"),
                       QStringLiteral("--module"), QStringLiteral("1")}),
              widthOf({QStringLiteral("--check"), QStringLiteral("--module"),
                       QStringLiteral("1")}));
}

// A named variant prints only the symbols that validate as it and says why the others do
// not; auto is a JSON field of its own, and plain reads stay as they were.
TEST_F(VariantCommand, ReadNamesWhyASymbolIsNotTheVariant) {
    ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("--variant"), QStringLiteral("pzn"),
                   QStringLiteral("-o"), QStringLiteral("pzn.png"), QStringLiteral("1234567")})
                  .status,
              0);
    // The same characters with a wrong check digit, drawn as plain Code 39.
    ASSERT_EQ(Run({QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("bad.png"),
                   QStringLiteral("--"), QStringLiteral("-12345670")})
                  .status,
              0);
    // A valid PZN read as another variant gives no output at all, only a message with the raw
    // characters and the reason code not-variant, which differs from the wrong-check code below.
    const Result asCode32 = Run({QStringLiteral("read"), QStringLiteral("--variant"),
                                 QStringLiteral("code32"), QStringLiteral("pzn.png")});
    EXPECT_EQ(asCode32.status, 1);
    EXPECT_TRUE(asCode32.out.isEmpty());
    EXPECT_TRUE(asCode32.err.contains(QStringLiteral("pzn.png: '-12345678': not Code 32")))
        << asCode32.err.toStdString();
    EXPECT_TRUE(asCode32.err.contains(QStringLiteral("(not-variant)")));

    // One good and one bad file in the same run: the good one is still printed, now with its file
    // name and a tab in front, while the bad one sets status 1. Its digits 1234567 call for 8, not
    // 0.
    const Result wrongCheck =
        Run({QStringLiteral("read"), QStringLiteral("--variant"), QStringLiteral("pzn"),
             QStringLiteral("pzn.png"), QStringLiteral("bad.png")});
    EXPECT_EQ(wrongCheck.status, 1);
    EXPECT_EQ(wrongCheck.out, "pzn.png\t12345678\n");
    EXPECT_TRUE(
        wrongCheck.err.contains(QStringLiteral("bad.png: '-12345670': PZN check digit 0 "
                                               "is wrong: 8 is right (wrong-check)")))
        << wrongCheck.err.toStdString();

    // With auto, a symbol that fits no variant is not an error: its field is null and the status
    // stays 0. The check field remains none even for the PZN, whose own check digit is reported
    // only through the variant.
    const Result json =
        Run({QStringLiteral("read"), QStringLiteral("--json"), QStringLiteral("--variant"),
             QStringLiteral("auto"), QStringLiteral("pzn.png"), QStringLiteral("bad.png")});
    EXPECT_EQ(json.status, 0);
    const QList<QByteArray> lines = json.out.split('\n');
    // Guards the two index accesses below, which would be out of range if the output held no line
    // break.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(
        R"("check":"none","variant":{"name":"pzn","meaning":"12345678","fields":{"pzn":"12345678"}}}])"))
        << json.out.toStdString();
    EXPECT_TRUE(lines[1].contains(R"("check":"none","variant":null}])")) << json.out.toStdString();
    // Naming the variant turns the plain null of auto into an object with a null name, an error
    // code and a reason, so a caller can tell why the symbol failed.
    const Result namedJson =
        Run({QStringLiteral("read"), QStringLiteral("--json"), QStringLiteral("--variant"),
             QStringLiteral("pzn"), QStringLiteral("bad.png")});
    EXPECT_TRUE(namedJson.out.contains(R"("variant":{"name":null,"error":"wrong-check","reason":)"))
        << namedJson.out.toStdString();

    // tarvelon answers --json --variant itself; the full command line prints the same lines.
    for (const char* variant : {"auto", "pzn", "hibc"}) {
        SCOPED_TRACE(variant);
        const QStringList args{QStringLiteral("read"),      QStringLiteral("--json"),
                               QStringLiteral("--variant"), QString::fromLatin1(variant),
                               QStringLiteral("pzn.png"),   QStringLiteral("bad.png")};
        const Result quick = Run(args);
        const Result full = RunOracle(QStringLiteral(TARVELON_CLI_BINARY), args);
        // Output and status are compared between the two programs, not with fixed values, so a
        // change made to only one of them shows up here.
        EXPECT_EQ(quick.out, full.out);
        EXPECT_EQ(quick.status, full.status);
    }

    // Without --variant nothing changes: the raw characters, and no "variant" in JSON.
    EXPECT_EQ(Run({QStringLiteral("read"), QStringLiteral("pzn.png")}).out, "-12345678\n");
    EXPECT_FALSE(Run({QStringLiteral("read"), QStringLiteral("--json"), QStringLiteral("pzn.png")})
                     .out.contains("variant"));

    // Refused as arguments, hence status 2 and not 1: auto without --json, a variant together with
    // --check, and a name that is not a variant.
    for (const QStringList& refused :
         {QStringList{"read", "--variant", "auto", "pzn.png"},
          QStringList{"read", "--variant", "pzn", "--check", "pzn.png"},
          QStringList{"read", "--variant", "ean13", "pzn.png"}}) {
        SCOPED_TRACE(refused.join(u' ').toStdString());
        const Result r = Run(refused);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("read: --variant"))) << r.err.toStdString();
    }
}

#ifdef TARVELON_CODE32_SAMPLES_DIR
// Phone photos of medicine boxes, as stored (EXIF-turned) and turned by ImageMagick into the
// build tree: each gives the pharmacy number printed on its box.
TEST_F(VariantCommand, MedicineBoxesGiveThePharmacyNumber) {
    const QString samples = QStringLiteral(TARVELON_CODE32_SAMPLES_DIR);
    QFile expected(samples + QStringLiteral("/expected.tsv"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = expected.readAll().trimmed().split('\n');
    // A table with only its heading row would make the loop below run zero times and pass without
    // checking anything, so it fails here.
    ASSERT_GT(rows.size(), 1);
    // Starts at 1 to skip the heading row. The columns are the file name, the raw characters and
    // the pharmacy number; the earlier trimming keeps a final line break from adding an empty row
    // that would fail the column count.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> columns = rows[i].split('\t');
        ASSERT_EQ(columns.size(), 3);
        const QString file = QString::fromUtf8(columns[0]);
        SCOPED_TRACE(file.toStdString());
        const Result raw = Run({QStringLiteral("read"), samples + u'/' + file});
        EXPECT_EQ(raw.out, columns[1] + '\n');
        // The turned copy has the same file name in another directory, so one row of the table
        // serves both pictures and both must give the same number.
        for (const QString& picture :
             {samples + u'/' + file, QStringLiteral(TARVELON_CODE32_TURNED_DIR "/") + file}) {
            SCOPED_TRACE(picture.toStdString());
            const Result read = Run({QStringLiteral("read"), QStringLiteral("--variant"),
                                     QStringLiteral("code32"), picture});
            EXPECT_EQ(read.status, 0) << read.err.toStdString();
            EXPECT_EQ(read.out, columns[2] + '\n');
        }
    }
}
#endif

}  // namespace
}  // namespace tarvelon
