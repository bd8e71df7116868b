/*
 * Runs draw --batch through the real binary and checks the folder it fills: the names given to the
 * pictures, the index.tsv beside them, and what happens when a later batch meets an earlier one's
 * files. The fixture makes the folder out before each test, since the batches write into it by
 * relative name. Entries lists what a run left there, and ReadBack passes the pictures to the read
 * command, so a name can be matched with the symbol inside. DataFileStem is also called directly,
 * without a folder.
 */
#include "files/batch_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "support/run_program.h"
#include "support/work_dir.h"

namespace tarvelon {
namespace {

using Result = testing::ProgramResult;

class BatchFiles : public testing::WorkDirTest {
  protected:
    // A failed mkpath is fatal here, and gtest then skips the test body instead of letting it fail
    // on a folder that is not there.
    void SetUp() override {
        WorkDirTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("out"))));
    }
    Result Run(const QStringList& args, const QByteArray& input = {}) {
        testing::RunOptions options;
        options.input = input;
        return testing::RunProgram(QStringLiteral(TARVELON_BINARY), m_dir, args, options);
    }
    // Sorted by code unit, upper case first.
    QStringList Entries(const QString& sub = QStringLiteral("out")) const {
        // Hidden entries are listed too, so a temporary file left behind would break the
        // comparisons with an exact list.
        QStringList names =
            QDir(Path(sub)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // QDir sorts without regard to case by default; this sort puts A_B-2.png before A_B.png,
        // as "-" is below ".", and a_b-4.png after both.
        names.sort(Qt::CaseSensitive);
        return names;
    }
    // What read makes of each file of out, "FILE=TEXT".
    QStringList ReadBack(const QStringList& files, const QStringList& options = {}) {
        // Needs two files or more: given several, read puts the path and a tab before each text,
        // but for one file it prints the bare text. The line "out/A_B.png", tab, "A/B" becomes
        // "A_B.png=A/B", as mid(4) drops "out/". A file that fails gives no line and is missing
        // from the result.
        QStringList args{QStringLiteral("read")};
        args << options;
        for (const QString& file : files) args << QStringLiteral("out/") + file;
        const Result read = Run(args);
        QStringList found;
        for (const QString& line : QString::fromUtf8(read.out).split(u'\n', Qt::SkipEmptyParts))
            found << line.section(u'\t', 0, 0).mid(4) + u'=' + line.section(u'\t', 1);
        return found;
    }
};

TEST(DataFileStem, KeepsWhatEveryFileSystemTakes) {
    struct Case {
        const char* data;
        const char* stem;
    };
    // The inner dot of $1.5+X stays, while a leading or trailing one is replaced. A reserved name
    // gets its "_" before the extension, nul.X to nul_.X, and has to be the whole part before the
    // dot, so CONSOLE is kept.
    const Case cases[] = {
        {"HELLO-42", "HELLO-42"},
        {"A/B", "A_B"},
        {"A B", "A_B"},
        {"50%", "50_"},
        {"$1.5+X", "_1.5+X"},
        {"..", "__"},            // never the parent folder
        {".HIDDEN", "_HIDDEN"},  // never hidden
        {"END.", "END_"},        // Windows drops a trailing dot
        {"CON", "CON_"},         // reserved on Windows, also with an extension
        {"nul.X", "nul_.X"},
        {"CONSOLE", "CONSOLE"},
        {"caf\xc3\xa9", "caf_"},  // one "_" for a character of two bytes
        {"a\\b:c*d?e\"f<g>h|i\tj", "a_b_c_d_e_f_g_h_i_j"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(DataFileStem(c.data), c.stem);
    }
    // 300 is above the limit, so the cut is seen; with a limit over 300 this line would fail.
    EXPECT_EQ(DataFileStem(std::string(300, 'A')), std::string(kMaxDataStemBytes, 'A'));
}

// Files named after their data, in print geometry too: made safe, a repeat (also one that
// differs only in case, as on a file system without case) numbered, each file holding its
// own line's symbol, and the index saying which is which.
TEST_F(BatchFiles, NamesAfterDataWithTheIndex) {
    // By line: 1 takes A_B, 2 makes the same stem and becomes A_B-2, 3 is empty and skipped, 5 is
    // A_B-3, 6 differs in case alone and is a_b-4, 7 is refused and uses up no number, 8 is A_B-5.
    const QByteArray list = "A/B\nA B\n\n50%\nA/B\na/b\nX\xc3\xa9\nA_B\n";
    struct Case {
        const char* name;
        QStringList options;
        const char* extension;
    };
    // The rows share one folder, and --replace clears the pictures of the row before. The last row
    // changes the extension, so PNG files left over would show up among the EPS ones.
    const Case cases[] = {
        {"window's drawing", {}, "png"},
        {"print geometry", {QStringLiteral("--module"), QStringLiteral("0.5")}, "png"},
        {"print geometry, EPS", {QStringLiteral("--format"), QStringLiteral("eps")}, "eps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result batch = Run(QStringList{"draw", "--full-ascii", "--names", "data", "-o", "out",
                                             "--batch", "-", "--replace"}
                                     << c.options,
                                 list);
        // Xé is refused: Full ASCII spells no "é".
        EXPECT_EQ(batch.status, 1) << batch.err.toStdString();
        const QString e = QString::fromLatin1(c.extension);
        QStringList expected{"50_." + e, "A_B-2." + e, "A_B-3." + e, "A_B-5." + e,
                             "A_B." + e, "a_b-4." + e, "index.tsv"};
        EXPECT_EQ(Entries(), expected);
        // Rows carry the line number of the list, so 3 is absent, and the data as given, not the
        // stem. A refused line keeps its row with an empty file field.
        EXPECT_EQ(QString::fromUtf8(ReadFile(QStringLiteral("out/index.tsv"))),
                  "line\tfile\tdata\tstatus\n"
                  "1\tA_B." +
                      e +
                      "\tA/B\twritten\n"
                      "2\tA_B-2." +
                      e +
                      "\tA B\twritten\n"
                      "4\t50_." +
                      e +
                      "\t50%\twritten\n"
                      "5\tA_B-3." +
                      e +
                      "\tA/B\twritten\n"
                      "6\ta_b-4." +
                      e +
                      "\ta/b\twritten\n"
                      "7\t\tX\u00e9\trefused\n"
                      "8\tA_B-5." +
                      e + "\tA_B\twritten\n");
        if (e == u"png") {
            // Full ASCII spells a lower-case letter as a pair, a as +A, so read needs the same
            // option to give a/b back.
            EXPECT_EQ(ReadBack({"A_B.png", "A_B-2.png", "50_.png", "a_b-4.png", "A_B-5.png"},
                               {QStringLiteral("--full-ascii")}),
                      (QStringList{"A_B.png=A/B", "A_B-2.png=A B", "50_.png=50%", "a_b-4.png=a/b",
                                   "A_B-5.png=A_B"}));
        }
    }
}

// The index keeps one line per row whatever the data holds.
TEST_F(BatchFiles, IndexEscapesWhatWouldSplitARow) {
    const Result batch =
        Run({"draw", "-o", "out", "--batch", "-"}, QByteArray("A\tB\nC\\D\n\x01Z\r\n", 12));
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(ReadFile(QStringLiteral("out/index.tsv")),
              "line\tfile\tdata\tstatus\n"
              "1\t\tA\\tB\trefused\n"
              "2\t\tC\\\\D\trefused\n"
              "3\t\t\\x01Z\trefused\n");
}

// A second batch into the folder of a first used to leave the first one's extra files
// beside its own, with nothing to tell them apart.
TEST_F(BatchFiles, EarlierBatchRefusedThenReplaced) {
    struct Case {
        const char* name;
        QStringList first;   // options of the first batch
        QStringList second;  // of the second
        QStringList left;    // in out after the replacing batch
    };
    // The first batch has three lines and the second two, so 00003.png or OLD3.png would be the
    // stray file if replacing merely wrote over the old names.
    const Case cases[] = {
        {"numbered over numbered", {}, {}, {"00001.png", "00002.png", "index.tsv"}},
        {"data names over numbered",
         {},
         {"--names", "data"},
         {"NEW1.png", "NEW2.png", "index.tsv"}},
        {"numbered over data names",
         {"--names", "data"},
         {"--format", "svg"},
         {"00001.svg", "00002.svg", "index.tsv"}},
        {"print geometry over the window's",
         {},
         {"--module", "0.4"},
         {"00001.png", "00002.png", "index.tsv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty folder; removeRecursively takes out itself away too, hence
        // the mkpath after it.
        QDir(Path(QStringLiteral("out"))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("out"))));
        const Result first =
            Run(QStringList{"draw", "-o", "out", "--batch", "-"} << c.first, "OLD1\nOLD2\nOLD3\n");
        ASSERT_EQ(first.status, 0) << first.err.toStdString();
        const QStringList before = Entries();
        QStringList contents;
        for (const QString& name : before)
            contents << QString::fromLatin1(ReadFile("out/" + name).toBase64());

        const Result refused =
            Run(QStringList{"draw", "-o", "out", "--batch", "-"} << c.second, "NEW1\nNEW2\n");
        EXPECT_EQ(refused.status, 2);
        // Three pictures and the index make the 4 files.
        EXPECT_TRUE(
            refused.err.contains(QStringLiteral("cannot write to 'out': it holds 4 files "
                                                "of an earlier batch")))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("--replace")));
        EXPECT_EQ(Entries(), before);
        QStringList after;
        for (const QString& name : before)
            after << QString::fromLatin1(ReadFile("out/" + name).toBase64());
        EXPECT_EQ(after, contents);  // nothing written

        const Result replaced =
            Run(QStringList{"draw", "-o", "out", "--batch", "-", "--replace"} << c.second,
                "NEW1\nNEW2\n");
        ASSERT_EQ(replaced.status, 0) << replaced.err.toStdString();
        EXPECT_EQ(Entries(), c.left);
        EXPECT_TRUE(ReadFile(QStringLiteral("out/index.tsv")).endsWith("\tNEW2\twritten\n"));
    }
    // A user's own files in the folder are no batch's, and stay.
    QDir(Path(QStringLiteral("out"))).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("out"))));
    QFile notes(Path(QStringLiteral("out/notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("mine");
    notes.close();
    ASSERT_EQ(Run({"draw", "-o", "out", "--batch", "-"}, "A\nB\n").status, 0);
    // Nor are those an index edited by hand names, but a batch's pictures.
    QFile index(Path(QStringLiteral("out/index.tsv")));
    ASSERT_TRUE(index.open(QIODevice::Append));
    // One row names a file that is no picture, the other a path outside out. Replacing then
    // removes 00002.png of the batch A, B, writes 00001.png anew for C and leaves notes.txt.
    index.write("3\tnotes.txt\tX\twritten\n4\t../list.png\tY\twritten\n");
    index.close();
    ASSERT_EQ(Run({"draw", "-o", "out", "--batch", "-", "--replace"}, "C\n").status, 0);
    EXPECT_EQ(Entries(), (QStringList{"00001.png", "index.tsv", "notes.txt"}));
}

TEST_F(BatchFiles, NamingOptionsRefusedWhereTheyDoNotApply) {
    struct Case {
        const char* name;
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {"unknown naming",
         {"-o", "out", "--batch", "-", "--names", "line"},
         "--names 'line': not numbers or data"},
        {"names without a batch",
         {"-o", "x.png", "--names", "data", "A"},
         "--names goes with --batch"},
        {"replace without a batch",
         {"-o", "x.png", "--replace", "A"},
         "--replace goes with --batch"},
        {"replace takes no value",
         {"-o", "out", "--batch", "-", "--replace=yes"},
         "option --replace takes no value"},
        {"names on a sheet",
         {"-o", "s.pdf", "--batch", "-", "--sheet", "A4", "--names", "data"},
         "--names names the files of a batch in a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = Run(QStringList{"draw"} << c.args, "A\n");
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.message))) << result.err.toStdString();
        // Refusal comes before any output: out stays empty, and the work directory holds nothing
        // but out, so neither x.png nor s.pdf is there.
        EXPECT_TRUE(Entries().isEmpty());
        EXPECT_EQ(Entries(QStringLiteral(".")), QStringList{"out"});
    }
}

}  // namespace
}  // namespace tarvelon
