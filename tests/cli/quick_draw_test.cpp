// The quick draw path of `tarvelon draw`, which runs without Qt, against the full command
// line: the same files, output, messages and exit status, and the full command line for
// everything the quick path does not answer. The human-readable line is drawn quickly only in
// a face the full command line kept, and only while it stands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <map>

#include "support/run_program.h"
#include "support/work_dir.h"

namespace tarvelon {
namespace {

using testing::RunProgram;
using Result = testing::ProgramResult;

Result RunCase(const QString& program, const QString& workDir, const QStringList& args,
               const QString& stdoutFile) {
    testing::RunOptions options;
    options.stdoutFile = stdoutFile;
    return RunProgram(program, workDir, args, options);
}

// Every file under dir, hidden ones too (a temporary file left behind shows), with its size,
// permission bits and a digest of its bytes.
std::map<std::string, std::string> Files(const QString& dir) {
    std::map<std::string, std::string> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        files[QDir(dir).relativeFilePath(path).toStdString()] =
            QStringLiteral("%1 bytes, mode %2, SHA-1 %3")
                .arg(bytes.size())
                .arg(info.st_mode & 07777, 4, 8, QChar(u'0'))
                .arg(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())
                .toStdString();
    }
    return files;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class QuickDrawTest : public testing::WorkDirTest {
  protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        // The quick path's program alone, without the full command line beside it: whatever
        // it does not answer itself fails to start the full command line, and says so.
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("bin"))));
        m_alone = Path(QStringLiteral("bin/tarvelon"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVELON_BINARY), m_alone));
        // Faces are kept in this test's own cache, and the user's font configuration is
        // looked for in a folder of its own; a draw with text at scales 1 and 5 keeps a face
        // for each.
        m_cache = Path(QStringLiteral("cache"));
        m_config = Path(QStringLiteral("config"));
        ASSERT_TRUE(QDir().mkpath(m_config));
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
        for (const char* scale : {"1", "5"}) {
            const Result kept =
                RunCase(QStringLiteral(TARVELON_CLI_BINARY), WorkDir(QStringLiteral("keep"), {}),
                        {"draw", "--scale", scale, "-o", "t.png", "A"}, {});
            ASSERT_EQ(kept.status, 0) << kept.errBytes.toStdString();
        }
    }
    void TearDown() override {
        qputenv("XDG_CACHE_HOME", m_oldCache);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        WorkDirTest::TearDown();
    }
    QString FacePath(int scale) const {
        return m_cache + QStringLiteral("/tarvelon/text-face-%1").arg(scale);
    }
    // A fresh working directory of its own for each program and case, prepared alike.
    QString WorkDir(const QString& name, const std::function<void(const QString&)>& prepare) {
        const QString dir = Path(name);
        EXPECT_TRUE(QDir().mkpath(dir));
        if (prepare) prepare(dir);
        return dir;
    }
    QString m_alone;
    QString m_cache, m_config;
    QByteArray m_oldCache, m_oldConfig;
};

struct Case {
    const char* name;
    QStringList args;  // after "draw"
    bool quick;        // answered without the full command line
    std::function<void(const QString&)> prepare = {};
    QString stdoutFile = {};
};

std::vector<Case> Cases() {
    const auto L = [](std::initializer_list<const char*> args) {
        QStringList list;
        for (const char* arg : args) list << QString::fromUtf8(arg);
        return list;
    };
    const auto existing = [](const QString& dir) {
        WriteFile(dir + QStringLiteral("/t.png"), "an old file");
        ::chmod(QFile::encodeName(dir + QStringLiteral("/t.png")).constData(), 0640);
    };
    const auto subdirectory = [](const QString& dir) {
        ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("sub")));
    };
    const auto closed = [](const QString& dir) {
        ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("closed")));
        ::chmod(QFile::encodeName(dir + QStringLiteral("/closed")).constData(), 0555);
    };
    const auto linked = [](const QString& dir) {
        ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("real")));
        WriteFile(dir + QStringLiteral("/real/t.png"), "old");
        ASSERT_EQ(::symlink("real/t.png", QFile::encodeName(dir + "/link.png").constData()), 0);
    };
    const QString longData(200, u'A');
    return {
        {"plain", L({"--no-text", "-o", "t.png", "HELLO-1234"}), true},
        {"every data character",
         L({"--no-text", "-o", "t.png", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"}), true},
        {"lower case", L({"--no-text", "-o", "t.png", "abc-xyz"}), true},
        {"one character", L({"--no-text", "-o", "t.png", "Q"}), true},
        {"options after the data, --output=", L({"HELLO", "--output=t.png", "--no-text"}), true},
        {"narrow spaces and a scale",
         L({"--no-print-optimize", "--scale", "4", "--no-text", "-o", "t.png", "A1"}), true},
        {"--scale=20", L({"--no-text", "--scale=20", "-o", "t.png", "A1"}), true},
        {"--scale 007", L({"--no-text", "--scale", "007", "-o", "t.png", "A1"}), true},
        {"the last --scale and -o count",
         L({"--no-text", "--scale", "2", "-o", "x.png", "--scale", "3", "-o", "t.png", "A1"}),
         true},
        {"upper-case extension", L({"--no-text", "-o", "T.PNG", "A1"}), true},
        {"an extension alone", L({"--no-text", "-o", ".png", "A1"}), true},
        {"a name beyond ASCII", L({"--no-text", "-o", "étiquette.png", "A1"}), true},
        {"Full ASCII", L({"--no-text", "--full-ascii", "-o", "t.png", "Hello, World!~\t"}), true},
        {"data after --", L({"--no-text", "-o", "t.png", "--", "-A1"}), true},
        {"a trailing --", L({"--no-text", "-o", "t.png", "A1", "--"}), true},
        {"\"-\" as data", L({"--no-text", "-o", "t.png", "-"}), true},
        {"into a subdirectory", L({"--no-text", "-o", "sub/t.png", "A1"}), true, subdirectory},
        {"\"..\" first", L({"--no-text", "-o", "sub/../t.png", "A1"}), false, subdirectory},
        {"replacing a file, its mode kept", L({"--no-text", "-o", "t.png", "A1"}), true, existing},
        {"through a symbolic link", L({"--no-text", "-o", "link.png", "A1"}), true, linked},
        {"standard output", L({"--no-text", "-o", "-", "HELLO-1234"}), true},
        {"standard output full",
         L({"--no-text", "-o", "-", "A1"}),
         true,
         {},
         QStringLiteral("/dev/full")},
        {"a directory that takes no new file (unless run as root)",
         L({"--no-text", "-o", "closed/t.png", "A1"}), true, closed},
        {"a directory of a file system that takes none",
         L({"--no-text", "-o", "/proc/t.png", "A1"}), true},
        {"with text", L({"-o", "t.png", "A1"}), true},
        {"with text, every data character",
         L({"-o", "t.png", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"}), true},
        {"with text, lower case and Full ASCII",
         L({"--full-ascii", "-o", "t.png", "Hello, World!~\t"}), true},
        {"with text at scale 5, narrow spaces",
         L({"--scale", "5", "--no-print-optimize", "-o", "t.png", "WAVE/TAV.LT"}), true},
        {"with text to standard output", L({"-o", "-", "HELLO-1234"}), true},
        {"with text into a subdirectory", L({"-o", "sub/t.png", "A1"}), true, subdirectory},
        {"with text and a check character", L({"--check", "-o", "t.png", "HELLO-1234"}), true},
        {"a check character at scale 5, narrow spaces",
         L({"--check", "--scale", "5", "--no-print-optimize", "-o", "t.png", "W.1"}), true},
        {"a check character without text", L({"--no-text", "--check", "-o", "t.png", "A1"}), true},
        {"--check=1", L({"--check=1", "-o", "t.png", "A1"}), false},
        // Everything else is the full command line's.
        {"with text at scale 6, drawn by Qt as outlines", L({"--scale", "6", "-o", "t.png", "A1"}),
         false},
        {"with text, an invalid character", L({"-o", "t.png", "A#1"}), false},

        {"an invalid character", L({"--no-text", "-o", "t.png", "A#1"}), false},
        {"a control character", L({"--no-text", "-o", "t.png", "A\t1"}), false},
        {"the start character", L({"--no-text", "-o", "t.png", "A*"}), false},
        {"a Unicode lower case that Qt upper-cases", L({"--no-text", "-o", "t.png", "ı"}), false},
        {"an emoji", L({"--no-text", "-o", "t.png", "A😀"}), false},
        {"Full ASCII beyond ASCII", L({"--no-text", "--full-ascii", "-o", "t.png", "é"}), false},
        {"empty data", L({"--no-text", "-o", "t.png", ""}), false},
        {"two data", L({"--no-text", "-o", "t.png", "A", "B"}), false},
        {"no data", L({"--no-text", "-o", "t.png"}), false},
        {"no output", L({"--no-text", "A1"}), false},
        {"empty output", L({"--no-text", "-o", "", "A1"}), false},
        {"-o without its value", L({"--no-text", "A1", "-o"}), false},
        // The value joined to -o used to be refused.
        {"-o=FILE", L({"--no-text", "-o=t.png", "A1"}), true},
        {"-oFILE", L({"--no-text", "-ot.png", "A1"}), true},
        {"-o= alone", L({"--no-text", "-o=", "A1"}), false},
        {"--no-text=1", L({"--no-text=1", "-o", "t.png", "A1"}), false},
        {"--scale 0", L({"--no-text", "--scale", "0", "-o", "t.png", "A1"}), false},
        {"--scale 21", L({"--no-text", "--scale", "21", "-o", "t.png", "A1"}), false},
        {"--scale +3", L({"--no-text", "--scale", "+3", "-o", "t.png", "A1"}), false},
        {"--scale with a blank", L({"--no-text", "--scale", "3 ", "-o", "t.png", "A1"}), false},
        {"too large", {"--no-text", "--scale", "20", "-o", "t.png", longData}, false},
        {"BMP", L({"--no-text", "-o", "t.bmp", "A1"}), false},
        {"SVG", L({"--no-text", "-o", "t.svg", "A1"}), false},
        {"no extension", L({"--no-text", "-o", "t", "A1"}), false},
        {"a directory as output", L({"--no-text", "-o", "sub.png", "A1"}), false,
         [](const QString& dir) { QDir(dir).mkdir(QStringLiteral("sub.png")); }},
        {"no such directory", L({"--no-text", "-o", "gone/t.png", "A1"}), false},
        {"print geometry", L({"--no-text", "--module", "0.3", "-o", "t.png", "A1"}), false},
        {"a batch", L({"--no-text", "-o", ".", "--batch", "list.txt"}), false,
         [](const QString& dir) { WriteFile(dir + QStringLiteral("/list.txt"), "A1\n"); }},
        {"an unknown option", L({"--no-text", "--bold", "-o", "t.png", "A1"}), false},
        {"help", L({"--no-text", "--help"}), false},
    };
}

TEST_F(QuickDrawTest, AnswersAsTheFullCommandLineDoes) {
    int caseNumber = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const QString tag = QString::number(++caseNumber);
        QStringList args = c.args;
        args.prepend(QStringLiteral("draw"));
        const QString fullDir = WorkDir(tag + QStringLiteral("-full"), c.prepare);
        const Result full =
            RunCase(QStringLiteral(TARVELON_CLI_BINARY), fullDir, args, c.stdoutFile);
        ASSERT_NE(full.status, -1);
        // Through the program as installed, whichever path answers.
        const QString viaDir = WorkDir(tag + QStringLiteral("-via"), c.prepare);
        const Result via = RunCase(QStringLiteral(TARVELON_BINARY), viaDir, args, c.stdoutFile);
        EXPECT_EQ(via.status, full.status);
        EXPECT_EQ(via.out.toStdString(), full.out.toStdString());
        EXPECT_EQ(via.errBytes.toStdString(), full.errBytes.toStdString());
        EXPECT_EQ(Files(viaDir), Files(fullDir));

        // Without the full command line beside it: the quick path answers, or it hands over
        // having changed nothing.
        const QString aloneDir = WorkDir(tag + QStringLiteral("-alone"), c.prepare);
        const auto before = Files(aloneDir);
        const Result alone = RunCase(m_alone, aloneDir, args, c.stdoutFile);
        if (c.quick) {
            EXPECT_FALSE(alone.errBytes.contains("cannot start the command line"))
                << "the quick path did not answer";
            EXPECT_EQ(alone.status, full.status);
            EXPECT_EQ(alone.out.toStdString(), full.out.toStdString());
            EXPECT_EQ(alone.errBytes.toStdString(), full.errBytes.toStdString());
            EXPECT_EQ(Files(aloneDir), Files(fullDir));
        } else {
            EXPECT_EQ(alone.status, 2);
            EXPECT_TRUE(alone.errBytes.startsWith("tarvelon: cannot start the command line"))
                << alone.errBytes.toStdString();
            EXPECT_TRUE(alone.out.isEmpty());
            EXPECT_EQ(Files(aloneDir), before);
        }
    }
}

// A kept face draws only while everything it came from is as it was, and only from a whole
// record of the user's own; otherwise the full command line draws, and keeps a face again.
TEST_F(QuickDrawTest, TextOnlyInAFaceThatStillStands) {
    const QStringList args{QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("t.png"),
                           QStringLiteral("HELLO-1234")};
    int run = 0;
    const auto quick = [&](const QStringList& environment = {}) {
        testing::RunOptions options;
        options.environment = environment;
        const Result alone =
            RunProgram(m_alone, WorkDir(QStringLiteral("s%1").arg(++run), {}), args, options);
        EXPECT_TRUE(alone.status == 0 || alone.errBytes.contains("cannot start the command line"))
            << alone.errBytes.toStdString();
        return alone.status == 0;
    };
    ASSERT_TRUE(quick());

    // A variable that steers Qt or fontconfig, set otherwise.
    EXPECT_FALSE(quick({QStringLiteral("QT_FONT_DPI=120")}));
    EXPECT_FALSE(quick({QStringLiteral("LC_ALL=de_DE.UTF-8")}));
    EXPECT_FALSE(quick({QStringLiteral("FONTCONFIG_FILE=/dev/null")}));
    EXPECT_TRUE(quick({QStringLiteral("QT_QPA_PLATFORM=xcb")}));  // the command line sets it

    // The user's own font configuration appearing, then gone again.
    ASSERT_TRUE(QDir(m_config).mkdir(QStringLiteral("fontconfig")));
    EXPECT_FALSE(quick());
    ASSERT_TRUE(QDir(m_config).rmdir(QStringLiteral("fontconfig")));
    EXPECT_TRUE(quick());

    // The record cut short, changed by one byte, grown, or writable by others.
    QFile record(FacePath(1));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray bytes = record.readAll();
    record.close();
    const QByteArray flipped = QByteArray(bytes).replace(
        bytes.size() / 2, 1, QByteArray(1, char(bytes[bytes.size() / 2] ^ 1)));
    for (const QByteArray& changed :
         {bytes.left(bytes.size() - 1), flipped, bytes + "x", QByteArray()}) {
        WriteFile(FacePath(1), changed);
        EXPECT_FALSE(quick());
    }
    WriteFile(FacePath(1), bytes);
    ::chmod(QFile::encodeName(FacePath(1)).constData(), 0664);
    EXPECT_FALSE(quick());
    ::chmod(QFile::encodeName(FacePath(1)).constData(), 0644);
    EXPECT_TRUE(quick());
    if (::geteuid() == 0) {
        // Not the user's own.
        ASSERT_EQ(::chown(QFile::encodeName(FacePath(1)).constData(), 65534, 65534), 0);
        EXPECT_FALSE(quick());
    }

    // Without a record the full command line draws, and keeps the face again.
    ASSERT_TRUE(QFile::remove(FacePath(1)));
    EXPECT_FALSE(quick());
    const Result via =
        RunCase(QStringLiteral(TARVELON_BINARY), WorkDir(QStringLiteral("via"), {}), args, {});
    EXPECT_EQ(via.status, 0) << via.errBytes.toStdString();
    EXPECT_TRUE(quick());

    // Another build of the full command line, which may capture more, keeps its own face in
    // place of one that still stands; the quick path draws from either.
    const QString other = Path(QStringLiteral("other/tarvelon-cli"));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("other"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVELON_CLI_BINARY), other));
    const auto keptBy = [&](const QString& program) {
        QFile kept(FacePath(1));
        return kept.open(QIODevice::ReadOnly) &&
               kept.readAll().contains(QFile::encodeName(QFileInfo(program).canonicalFilePath()));
    };
    ASSERT_TRUE(keptBy(QStringLiteral(TARVELON_CLI_BINARY)));
    EXPECT_EQ(RunCase(other, WorkDir(QStringLiteral("other-run"), {}), args, {}).status, 0);
    EXPECT_TRUE(keptBy(other));
    EXPECT_TRUE(quick());
}

// Under other font configurations (another default font, other hinting, no antialiasing)
// tarvelon writes the command line's files, from a face where one is kept: with the CJK font
// as the default, one is.
TEST_F(QuickDrawTest, TextAsTheFullCommandLineUnderOtherFontConfigurations) {
    struct Configuration {
        const char* name;
        const char* rule;
        bool quick;
    };
    const Configuration configurations[] = {
        {"WenQuanYi Micro Hei as the default font",
         "<match target=\"pattern\"><test name=\"family\"><string>Sans Serif</string></test>"
         "<edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
         "<string>WenQuanYi Micro Hei</string></edit></match>",
         true},
        {"full hinting",
         "<match target=\"font\"><edit name=\"hintstyle\" mode=\"assign\">"
         "<const>hintfull</const></edit></match>",
         false},
        {"no antialiasing",
         "<match target=\"font\"><edit name=\"antialias\" mode=\"assign\">"
         "<bool>false</bool></edit></match>",
         false},
    };
    int run = 0;
    for (const Configuration& configuration : configurations) {
        SCOPED_TRACE(configuration.name);
        // In a folder of its own: the folder that holds a configuration file is stamped too.
        const QString folder = Path(QStringLiteral("fontconfig-%1").arg(run));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/fonts.conf");
        WriteFile(file,
                  QByteArray("<?xml version=\"1.0\"?><fontconfig><include>/etc/fonts/fonts.conf"
                             "</include>") +
                      configuration.rule + "</fontconfig>");
        testing::RunOptions options;
        options.environment = {QStringLiteral("FONTCONFIG_FILE=") + file};
        for (const char* scale : {"1", "3"}) {
            SCOPED_TRACE(std::string("scale ") + scale);
            const QStringList args{QStringLiteral("draw"),    QStringLiteral("--check"),
                                   QStringLiteral("--scale"), QString::fromLatin1(scale),
                                   QStringLiteral("-o"),      QStringLiteral("t.png"),
                                   QStringLiteral("WAVE.1")};
            const QString tag = QString::number(++run);
            const QString fullDir = WorkDir(tag + QStringLiteral("-full"), {});
            ASSERT_EQ(
                RunProgram(QStringLiteral(TARVELON_CLI_BINARY), fullDir, args, options).status, 0);
            const QString viaDir = WorkDir(tag + QStringLiteral("-via"), {});
            EXPECT_EQ(RunProgram(QStringLiteral(TARVELON_BINARY), viaDir, args, options).status, 0);
            EXPECT_EQ(Files(viaDir), Files(fullDir));
            if (configuration.quick) {
                const QString aloneDir = WorkDir(tag + QStringLiteral("-alone"), {});
                EXPECT_EQ(RunProgram(m_alone, aloneDir, args, options).status, 0);
                EXPECT_EQ(Files(aloneDir), Files(fullDir));
            }
        }
    }
}

// The version, asked alone, is answered without the full command line too, the same line and
// the same complaint when standard output takes nothing.
TEST_F(QuickDrawTest, VersionAsTheFullCommandLineSaysIt) {
    for (const char* option : {"--version", "-V"}) {
        for (const QString& stdoutFile : {QString(), QStringLiteral("/dev/full")}) {
            SCOPED_TRACE(std::string(option) + " " + stdoutFile.toStdString());
            const QStringList args{QString::fromUtf8(option)};
            const Result full = RunCase(QStringLiteral(TARVELON_CLI_BINARY),
                                        WorkDir(QStringLiteral("v-full"), {}), args, stdoutFile);
            const Result alone =
                RunCase(m_alone, WorkDir(QStringLiteral("v-alone"), {}), args, stdoutFile);
            EXPECT_EQ(alone.status, full.status);
            EXPECT_EQ(alone.out.toStdString(), full.out.toStdString());
            EXPECT_EQ(alone.errBytes.toStdString(), full.errBytes.toStdString());
        }
    }
}

}  // namespace
}  // namespace tarvelon
