// The folder of kept text faces against what others may put in it or in a record's place:
// a draw with text never hangs, never writes or changes a file outside the folder, keeps no
// record where others could have planted one, and draws on Qt alone where it keeps none.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

#include "faces/face_records.h"
#include "support/run_program.h"

namespace tarvelon {
namespace {

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Entry {
    mode_t mode = 0;
    uid_t owner = 0;
};

Entry Lstat(const QString& path) {
    struct stat info {};
    if (::lstat(Encoded(path).constData(), &info) != 0) return {};
    return {info.st_mode, info.st_uid};
}

class FaceCacheTest : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        Fresh(0);
    }
    // A cache with an empty folder of kept faces as Tarvelon makes it, and a working
    // directory, of their own.
    void Fresh(int n) {
        m_cache = m_dir.filePath(QStringLiteral("cache-%1").arg(n));
        m_folder = m_cache + QStringLiteral("/tarvelon");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_EQ(::chmod(Encoded(m_folder).constData(), 0700), 0);
        m_work = m_dir.filePath(QStringLiteral("work-%1").arg(n));
        ASSERT_TRUE(QDir().mkpath(m_work));
    }
    QString Record(int scale) const {
        return m_folder + QStringLiteral("/text-face-%1").arg(scale);
    }
    testing::ProgramResult Draw(const QString& program, const QStringList& args) const {
        testing::RunOptions options;
        options.environment = {QStringLiteral("XDG_CACHE_HOME=") + m_cache};
        return testing::RunProgram(program, m_work, args, options);
    }
    QTemporaryDir m_dir;
    QString m_cache, m_folder, m_work;
};

// A FIFO in a record's place used to hang every draw with text (the record was opened for
// reading before it was checked), and a link there had the file it led to overwritten and
// set to mode 0644; a folder others may write or that is a link was used as it was.
TEST_F(FaceCacheTest, HostileFolderOrRecordChangesNothingOutsideAndDrawsAnyway) {
    struct Case {
        const char* name;
        std::function<void(FaceCacheTest&, const QString& victim)> plant;
        bool recordKept;  // a record stands in the folder afterwards
        bool rootOnly = false;
    };
    const Case cases[] = {
        {"a FIFO in the record's place",
         [](FaceCacheTest& t, const QString&) {
             ASSERT_EQ(::mkfifo(Encoded(t.Record(1)).constData(), 0600), 0);
         },
         true},
        {"a link to another file in the record's place",
         [](FaceCacheTest& t, const QString& victim) {
             ASSERT_EQ(::symlink(Encoded(victim).constData(), Encoded(t.Record(1)).constData()),
                       0);
         },
         true},
        {"a link to a missing file in the record's place",
         [](FaceCacheTest& t, const QString& victim) {
             const QString missing = victim + QStringLiteral("-new");
             ASSERT_EQ(::symlink(Encoded(missing).constData(), Encoded(t.Record(1)).constData()),
                       0);
         },
         true},
        {"a folder that others may write",
         [](FaceCacheTest& t, const QString&) {
             ASSERT_EQ(::chmod(Encoded(t.m_folder).constData(), 0777), 0);
         },
         false},
        {"a folder that others may read",
         [](FaceCacheTest& t, const QString&) {
             ASSERT_EQ(::chmod(Encoded(t.m_folder).constData(), 0755), 0);
         },
         false},
        {"the folder a link to a folder",
         [](FaceCacheTest& t, const QString& victim) {
             const QString elsewhere = victim + QStringLiteral("-folder");
             ASSERT_TRUE(QDir().mkpath(elsewhere));
             ASSERT_EQ(::chmod(Encoded(elsewhere).constData(), 0700), 0);
             ASSERT_TRUE(QDir().rmdir(t.m_folder));
             ASSERT_EQ(::symlink(Encoded(elsewhere).constData(), Encoded(t.m_folder).constData()),
                       0);
         },
         false},
        {"the folder another user's",
         [](FaceCacheTest& t, const QString&) {
             ASSERT_EQ(::chown(Encoded(t.m_folder).constData(), 65534, 65534), 0);
         },
         false, true},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && ::geteuid() != 0) continue;
        Fresh(++run);
        const QString victim = m_dir.filePath(QStringLiteral("victim-%1").arg(run));
        {
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the user's own file");
        }
        ASSERT_EQ(::chmod(Encoded(victim).constData(), 0600), 0);
        c.plant(*this, victim);
        // Through tarvelon's quick path first (which reads records), then the full command
        // line (which keeps them), in a batch too.
        for (const char* program : {TARVELON_BINARY, TARVELON_CLI_BINARY}) {
            SCOPED_TRACE(program);
            const testing::ProgramResult result =
                Draw(QString::fromUtf8(program), {QStringLiteral("draw"), QStringLiteral("-o"),
                                                  QStringLiteral("t.png"), QStringLiteral("HI")});
            EXPECT_EQ(result.status, 0) << result.errBytes.toStdString();
            EXPECT_TRUE(result.errBytes.isEmpty()) << result.errBytes.toStdString();
            EXPECT_TRUE(QFile::exists(m_work + QStringLiteral("/t.png")));
        }
        QFile list(m_work + QStringLiteral("/list.txt"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("A\nB\n");
        list.close();
        const testing::ProgramResult batch =
            Draw(QStringLiteral(TARVELON_CLI_BINARY),
                 {QStringLiteral("draw"), QStringLiteral("--batch"), QStringLiteral("list.txt"),
                  QStringLiteral("-o"), QStringLiteral(".")});
        EXPECT_EQ(batch.status, 0) << batch.errBytes.toStdString();
        EXPECT_TRUE(QFile::exists(m_work + QStringLiteral("/00002.png")));

        EXPECT_EQ(ReadAll(victim), "the user's own file");
        EXPECT_EQ(Lstat(victim).mode & 07777, 0600u);
        EXPECT_FALSE(QFile::exists(victim + QStringLiteral("-new")));
        EXPECT_TRUE(QDir(victim + QStringLiteral("-folder"))
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty());
        const Entry record = Lstat(Record(1));
        EXPECT_EQ(S_ISREG(record.mode), c.recordKept);
        if (c.recordKept) {
            EXPECT_EQ(record.owner, ::geteuid());
        }
        // Nothing but records in the folder: no temporary file left.
        if (c.recordKept) {
            for (const QString& name : QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                                QDir::NoDotAndDotDot))
                EXPECT_TRUE(name.startsWith(QStringLiteral("text-face-"))) << name.toStdString();
        }
        ::chmod(Encoded(m_folder).constData(), 0700);
    }
}

// Run as root, a record of another user's in the folder used to be replaced by one that was
// given that user again, which no later draw would use: every draw captured the face anew.
TEST_F(FaceCacheTest, RecordOfAnotherUserIsReplacedByTheUsersOwn) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const QStringList args{QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("t.png"),
                           QStringLiteral("HI")};
    ASSERT_EQ(Draw(QStringLiteral(TARVELON_CLI_BINARY), args).status, 0);
    ASSERT_EQ(::chown(Encoded(Record(1)).constData(), 65534, 65534), 0);
    ASSERT_EQ(Draw(QStringLiteral(TARVELON_CLI_BINARY), args).status, 0);
    EXPECT_EQ(Lstat(Record(1)).owner, ::geteuid());
}

// The quick path prints text only in a face that its own build of the full command line kept:
// a record of another build (here: the same record with another build ID) is not used.
TEST_F(FaceCacheTest, QuickPathUsesOnlyItsOwnBuildsRecord) {
    // tarvelon alone, without the full command line beside it to hand over to.
    const QString alone = m_dir.filePath(QStringLiteral("alone/tarvelon"));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("alone"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVELON_BINARY), alone));
    const QStringList args{QStringLiteral("draw"), QStringLiteral("-o"), QStringLiteral("t.png"),
                           QStringLiteral("HI")};
    ASSERT_EQ(Draw(QStringLiteral(TARVELON_CLI_BINARY), args).status, 0);
    ASSERT_EQ(Draw(alone, args).status, 0);

    QByteArray bytes = ReadAll(Record(1));
    const QByteArray marker = "tarvelon-cli";
    const qsizetype makerAt = bytes.indexOf(marker);
    ASSERT_GE(makerAt, 0);
    // After the maker's name: the build ID, 40 hexadecimal digits after its length.
    const qsizetype buildAt = makerAt + marker.size() + 4;
    ASSERT_LE(buildAt + 40, bytes.size());
    ASSERT_EQ(bytes.mid(buildAt - 4, 4), QByteArray("\x28\0\0\0", 4));
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$"))
                    .match(QString::fromLatin1(bytes.mid(buildAt, 40)))
                    .hasMatch());
    bytes[buildAt] = bytes[buildAt] == '0' ? '1' : '0';
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()),
                            uInt(bytes.size() - 4));
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = char((crc >> (8 * i)) & 0xff);
    {
        QFile file(Record(1));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    const testing::ProgramResult other = Draw(alone, args);
    EXPECT_EQ(other.status, 2);
    EXPECT_TRUE(other.errBytes.contains("cannot start the command line"))
        << other.errBytes.toStdString();
}

// A face that cannot be kept is not captured (that costs more than drawing on Qt alone), and
// once keeping failed, it is not tried again in the same run. Here the file size limit keeps
// a record from being written.
TEST_F(FaceCacheTest, NoRoomForARecordIsKnownBeforeCapturing) {
    const auto keepTwice = [&] {
        ::setenv("XDG_CACHE_HOME", Encoded(m_cache).constData(), 1);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool first = FacesCanBeKept();
        limit.rlim_cur = 1 << 30;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool second = FacesCanBeKept();
        std::_Exit(!first && !second ? 0 : 1);
    };
    EXPECT_EXIT(keepTwice(), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}

// With the cache on a full disk, a draw with text writes its file as on Qt alone and leaves
// nothing in the cache.
TEST_F(FaceCacheTest, FullDiskDrawsOnQtAlone) {
    if (!testing::PrivateMountsWork()) GTEST_SKIP() << "no private mount namespaces here";
    const QString listing = m_dir.filePath(QStringLiteral("listing"));
    testing::RunOptions options;
    options.environment = {QStringLiteral("XDG_CACHE_HOME=") + m_cache};
    const testing::ProgramResult result = testing::RunOnSmallDisk(
        m_cache, 64,
        QStringLiteral("mkdir -m 700 \"$1/tarvelon\" && head -c 1m /dev/zero > \"$1/fill\" 2>/dev/null; true"),
        QStringLiteral("ls -A \"$1/tarvelon\" > '%1'").arg(listing),
        QStringLiteral(TARVELON_CLI_BINARY), m_work,
        {QStringLiteral("draw"), QStringLiteral("--scale"), QStringLiteral("2"),
         QStringLiteral("-o"), QStringLiteral("t.png"), QStringLiteral("HI")},
        options);
    EXPECT_EQ(result.status, 0) << result.errBytes.toStdString();
    EXPECT_TRUE(result.errBytes.isEmpty()) << result.errBytes.toStdString();
    EXPECT_TRUE(QFile::exists(m_work + QStringLiteral("/t.png")));
    EXPECT_TRUE(QFile::exists(listing));
    EXPECT_EQ(ReadAll(listing), "");
}

}  // namespace
}  // namespace tarvelon
