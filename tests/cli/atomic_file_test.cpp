// Replacing files through the built binary: the old file's properties, symbolic links, and
// interrupted batches.
#include "canvas/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "support/work_dir.h"

namespace tarvelon {
namespace {

using namespace std::chrono_literals;

class ReplaceFiles : public testing::WorkDirTest {
  protected:
    // The work directory's paths as the system calls take them.
    std::string Path(const QString& name) const { return (m_dir + u'/' + name).toStdString(); }

    // Starts the binary in the work directory with its output thrown away; returns its pid.
    pid_t Start(const std::vector<std::string>& args, const char* stdoutPath = "/dev/null") const {
        return testing::StartProgram(TARVELON_BINARY, m_dir.toStdString(), args,
                                     {"/dev/null", stdoutPath, Path(QStringLiteral("stderr.txt"))});
    }

    // The exit status, or 128 + the signal that ended the process.
    static int Wait(pid_t pid) { return testing::WaitProgram(pid).status; }

    int Run(const std::vector<std::string>& args, const char* stdoutPath = "/dev/null") const {
        return Wait(Start(args, stdoutPath));
    }

    std::string Stderr() const {
        QFile file(QString::fromStdString(Path(QStringLiteral("stderr.txt"))));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // Names in dir that look like temporary files.
    std::vector<std::string> Temporaries(const QString& dir) const {
        std::vector<std::string> names;
        for (const QString& name :
             QDir(m_dir + u'/' + dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (name.contains(QStringLiteral(".tmp-"))) names.push_back(name.toStdString());
        }
        return names;
    }

    void WriteText(const QString& name, const QByteArray& text) const {
        QFile file(QString::fromStdString(Path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

bool IsPicture(const std::string& path) { return !QImage(QString::fromStdString(path)).isNull(); }

struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Used to go wrong: the replacement was a new file with the usual permissions (0644 from a
// file of 0600, readable by everyone) and the process's own owner.
TEST_F(ReplaceFiles, ReplacementKeepsModeAndOwner) {
    struct Case {
        const char* name;
        mode_t mode;
        bool batch;
    };
    const Case cases[] = {
        {"private_single", 0600, false},
        {"group_single", 0640, false},
        {"private_batch", 0600, true},
        {"executable_batch", 0750, true},
    };
    const bool root = ::geteuid() == 0;
    WriteText(QStringLiteral("list.txt"), "A1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = QString::fromLatin1(c.name);
        ASSERT_TRUE(QDir(m_dir).mkpath(dir));
        const std::string file = Path(dir + QStringLiteral("/00001.png"));
        WriteText(dir + QStringLiteral("/00001.png"), "old");
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (root) {
            ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
        }
        const int status =
            c.batch ? Run({"draw", "-o", dir.toStdString(), "--batch", "list.txt", "--replace"})
                    : Run({"draw", "-o", file, "A1"});
        ASSERT_EQ(status, 0) << Stderr();
        EXPECT_TRUE(IsPicture(file));
        const struct stat info = StatOf(file);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        if (root) {
            EXPECT_EQ(info.st_uid, 4321u);
            EXPECT_EQ(info.st_gid, 4322u);
        }
        EXPECT_TRUE(Temporaries(dir).empty());
    }
}

// Used to go wrong: an -o path that was a symbolic link was replaced by a regular file, so
// the link was lost and the file it led to kept its old content.
TEST_F(ReplaceFiles, SymbolicLinkHasItsTargetReplaced) {
    ASSERT_TRUE(QDir(m_dir).mkpath(QStringLiteral("real")));
    ASSERT_TRUE(QDir(m_dir).mkpath(QStringLiteral("links")));
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, its target text
        std::string output;                                      // the -o path
        std::string target;                                      // the file written
        bool targetExists;
    };
    const std::string real = Path(QStringLiteral("real"));
    const std::string links = Path(QStringLiteral("links"));
    const Case cases[] = {
        {"absolute",
         {{links + "/a.png", real + "/a.png"}},
         links + "/a.png",
         real + "/a.png",
         true},
        {"relative",
         {{links + "/b.png", "../real/b.png"}},
         links + "/b.png",
         real + "/b.png",
         true},
        {"chain",
         {{links + "/c.png", "c2.png"}, {links + "/c2.png", "../real/c.png"}},
         links + "/c.png",
         real + "/c.png",
         true},
        {"dangling",
         {{links + "/d.png", "../real/d.png"}},
         links + "/d.png",
         real + "/d.png",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.targetExists) {
            QFile old(QString::fromStdString(c.target));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
            old.close();
            ASSERT_EQ(::chmod(c.target.c_str(), 0640), 0);
        }
        for (const auto& [link, target] : c.links)
            ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        ASSERT_EQ(Run({"draw", "-o", c.output, "A1"}), 0) << Stderr();
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode)) << link;
            char text[4096] = {};
            ASSERT_GT(::readlink(link.c_str(), text, sizeof text - 1), 0);
            EXPECT_EQ(std::string(text), target);
        }
        EXPECT_TRUE(S_ISREG(StatOf(c.target).st_mode));
        EXPECT_TRUE(IsPicture(c.target));
        if (c.targetExists) {
            EXPECT_EQ(StatOf(c.target).st_mode & 07777, 0640u);
        }
    }
    EXPECT_TRUE(Temporaries(QStringLiteral("real")).empty());
    EXPECT_TRUE(Temporaries(QStringLiteral("links")).empty());
}

QByteArray ReadAll(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A batch's threads write their files before one of them names them, and what is there by
// the time of naming decides how: a name still free, a file that took the name meanwhile
// (its mode stays), a link (its target is replaced, in the target's directory). A file
// dropped unnamed must leave nothing, not even a temporary name.
TEST_F(ReplaceFiles, PreparedFileNamedLaterOnAnotherThread) {
    struct Case {
        const char* name;
        const char* takenBy;  // what holds the name when it is given: "", "file" or "link"
        bool named;           // false: dropped unnamed
    };
    const Case cases[] = {
        {"free", "", true},
        {"taken_by_file", "file", true},
        {"taken_by_link", "link", true},
        {"dropped", "", false},
        {"dropped_over_file", "file", false},
    };
    ASSERT_TRUE(QDir(m_dir).mkpath(QStringLiteral("real")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = QString::fromLatin1(c.name);
        ASSERT_TRUE(QDir(m_dir).mkpath(dir));
        const std::string path = Path(dir + QStringLiteral("/00001.png"));
        const std::string real = Path(QStringLiteral("real/") + dir + QStringLiteral(".png"));
        const QByteArray bytes = "new contents of " + QByteArray(c.name);
        std::vector<PreparedFile> prepared;
        std::thread([&] { prepared.emplace_back(QString::fromStdString(path), bytes); }).join();
        if (std::string(c.takenBy) == "file") {
            WriteText(dir + QStringLiteral("/00001.png"), "old");
            ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        } else if (std::string(c.takenBy) == "link") {
            WriteText(QStringLiteral("real/") + dir + QStringLiteral(".png"), "old");
            ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);
        }
        if (c.named) {
            PreparedFile moved = std::move(prepared.front());
            EXPECT_EQ(moved.Name(), QString());
        }
        prepared.clear();

        const std::string written = std::string(c.takenBy) == "link" ? real : path;
        if (c.named) {
            EXPECT_EQ(ReadAll(written), bytes);
        } else if (std::string(c.takenBy) == "file") {
            EXPECT_EQ(ReadAll(path), "old");
        } else {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
        }
        if (std::string(c.takenBy) == "file") {
            EXPECT_EQ(StatOf(path).st_mode & 07777, 0600u);
        }
        if (std::string(c.takenBy) == "link") {
            EXPECT_TRUE(S_ISLNK(StatOf(path).st_mode));
        }
        const QStringList left =
            QDir(m_dir + u'/' + dir)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(left.size(), std::string(c.takenBy).empty() && !c.named ? 0 : 1)
            << left.join(u' ').toStdString();
    }
    EXPECT_TRUE(Temporaries(QStringLiteral("real")).empty());
}

constexpr int kBatchLines = 30000;

void WriteBatchList(const std::string& path) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 1; i <= kBatchLines; ++i)
        file.write(QByteArray("L") + QByteArray::number(i) + '\n');
}

// Waits until the batch has begun replacing files (the first file is a new one) or ended.
bool WaitUntilReplacing(pid_t pid, const std::string& firstFile, ino_t oldInode) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat info {};
        if (::stat(firstFile.c_str(), &info) == 0 && info.st_ino != oldInode) return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Used to go wrong: a batch that replaced existing files and was stopped by SIGINT or SIGTERM
// left hidden temporary files (complete copies) beside them, most runs.
TEST_F(ReplaceFiles, InterruptedBatchLeavesNoTemporaryFile) {
    WriteBatchList(Path(QStringLiteral("list.txt")));
    ASSERT_TRUE(QDir(m_dir).mkpath(QStringLiteral("out")));
    ASSERT_EQ(Run({"draw", "-o", "out", "--batch", "list.txt"}), 0) << Stderr();
    const std::string firstFile = Path(QStringLiteral("out/00001.png"));
    for (int sig : {SIGTERM, SIGINT, SIGTERM, SIGINT, SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        const ino_t oldInode = StatOf(firstFile).st_ino;
        const pid_t pid = Start({"draw", "-o", "out", "--batch", "list.txt", "--replace"});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitUntilReplacing(pid, firstFile, oldInode))
            << "the batch ended before it could be interrupted";
        ASSERT_EQ(::kill(pid, sig), 0);
        ASSERT_EQ(Wait(pid), 128 + sig) << "the batch ended before the signal: " << Stderr();
        EXPECT_EQ(Temporaries(QStringLiteral("out")), std::vector<std::string>{});
        // Every file is whole, old or new.
        for (int line : {1, kBatchLines / 2, kBatchLines}) {
            EXPECT_TRUE(IsPicture(Path(QStringLiteral("out/%1.png").arg(line, 5, 10, QChar(u'0')))))
                << line;
        }
    }
}

void Backdate(const std::string& path, std::chrono::seconds age) {
    const timespec then{std::time(nullptr) - age.count(), 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Used to go wrong: temporary files of a batch killed by SIGKILL stayed for good. The next
// batch into the directory removes those of its own naming that are older than a minute,
// and says so; younger ones (another batch at work) and other programs' files stay.
TEST_F(ReplaceFiles, NextBatchRemovesStaleTemporaries) {
    WriteBatchList(Path(QStringLiteral("list.txt")));
    ASSERT_TRUE(QDir(m_dir).mkpath(QStringLiteral("out")));
    ASSERT_EQ(Run({"draw", "-o", "out", "--batch", "list.txt"}), 0) << Stderr();
    const std::string firstFile = Path(QStringLiteral("out/00001.png"));
    const pid_t pid = Start({"draw", "-o", "out", "--batch", "list.txt", "--replace"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntilReplacing(pid, firstFile, StatOf(firstFile).st_ino));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_EQ(Wait(pid), 128 + SIGKILL);
    for (const std::string& name : Temporaries(QStringLiteral("out")))
        Backdate(Path(QStringLiteral("out/") + QString::fromStdString(name)), 120s);
    const std::vector<std::string> killedLeft = Temporaries(QStringLiteral("out"));

    struct Planted {
        const char* name;
        std::chrono::seconds age;
        bool removed;
    };
    const Planted planted[] = {
        {".00003.png.tmp-0123abcd", 120s, true},
        {".00004.bmp.tmp-89abcdef", 3600s, true},
        {".123456.svg.tmp-00000000", 61s * 60, true},
        {".00005.png.tmp-fedcba98", 5s, false},    // a batch at work
        {".notes.txt.tmp-01234567", 120s, false},  // not a batch's picture
        {".00006.png.tmp-0123abc", 120s, false},   // seven digits
        {".00007.png.tmp-0123ABCD", 120s, false},  // upper case
        {"00008.png.tmp-0123abcd", 120s, false},   // not hidden
    };
    for (const Planted& p : planted) {
        const QString name = QStringLiteral("out/") + QString::fromLatin1(p.name);
        WriteText(name, "partial");
        Backdate(Path(name), p.age);
    }
    WriteText(QStringLiteral("one.txt"), "A1\n");
    ASSERT_EQ(Run({"draw", "-o", "out", "--batch", "one.txt", "--replace"}), 0) << Stderr();
    const std::string err = Stderr();
    const std::size_t expectedRemoved = killedLeft.size() + 3;
    EXPECT_NE(err.find("removed " + std::to_string(expectedRemoved) + " stale temporary file"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("'out'"), std::string::npos) << err;
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.name);
        const bool exists = QFile::exists(
            QString::fromStdString(Path(QStringLiteral("out/") + QString::fromLatin1(p.name))));
        EXPECT_EQ(exists, !p.removed);
    }
    for (const std::string& name : killedLeft)
        EXPECT_FALSE(QFile::exists(
            QString::fromStdString(Path(QStringLiteral("out/") + QString::fromStdString(name)))));
    // With nothing stale left, the next batch says nothing. The young temporary file is made
    // young again: on a busy machine the runs above can take it past a minute.
    Backdate(Path(QStringLiteral("out/.00005.png.tmp-fedcba98")), 0s);
    ASSERT_EQ(Run({"draw", "-o", "out", "--batch", "one.txt", "--replace"}), 0);
    EXPECT_EQ(Stderr(), "");
}

bool IsPng(const QByteArray& bytes) { return bytes.startsWith("\x89PNG\r\n\x1a\n"); }

// Used to go wrong: an output that was, or led through links to, a FIFO or a character device
// was replaced by a regular file (run as root, `-o out.png` with out.png a link to /dev/null
// turned /dev/null into a picture), and /dev/stdout led to the file that standard output had
// been opened on, which was replaced under the open file. They are written into instead.
// FIFOs and device nodes are made in the test's own folder.
TEST_F(ReplaceFiles, OutputsThatAreNotFilesAreWrittenInto) {
    ASSERT_TRUE(QDir(m_dir).mkpath(QStringLiteral("special")));
    const std::string dir = Path(QStringLiteral("special"));
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::string node;     // a FIFO, or with device a character device (root only)
        std::string output;   // the -o path, the node or a link to it
        bool device = false;
        std::vector<std::string> options = {};
        bool sheet = false;  // a sheet of the labels of list.txt instead of one symbol
    };
    const Case cases[] = {
        {"a FIFO", dir + "/f.png", dir + "/f.png"},
        {"a link to a FIFO", dir + "/g", dir + "/g.png"},
        {"a FIFO, print geometry", dir + "/h.png", dir + "/h.png", false, {"--module", "0.5"}},
        {"a FIFO, print geometry as EPS", dir + "/h.eps", dir + "/h.eps", false,
         {"--module", "0.5"}},
        {"a FIFO, a sheet", dir + "/s.pdf", dir + "/s.pdf", false, {"--sheet", "a4"}, true},
        {"a character device", dir + "/null.png", dir + "/null.png", true},
        {"a link to a character device", dir + "/null2", dir + "/null2.png", true},
    };
    WriteText(QStringLiteral("list.txt"), "A1\nB2\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.device && !root) continue;  // making a device node takes root
        if (c.device) {
            ASSERT_EQ(::mknod(c.node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        } else {
            ASSERT_EQ(::mkfifo(c.node.c_str(), 0644), 0);
        }
        if (c.output != c.node) {
            ASSERT_EQ(::symlink(c.node.c_str(), c.output.c_str()), 0);
        }
        // The FIFO's reader is there first, so that the writer does not wait; a picture fits
        // into the FIFO's buffer.
        const int reader = c.device ? -1 : ::open(c.node.c_str(), O_RDONLY | O_NONBLOCK);
        std::vector<std::string> args{"draw"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-o", c.output});
        if (c.sheet) {
            args.insert(args.end(), {"--batch", "list.txt"});
        } else {
            args.push_back("A1");
        }
        EXPECT_EQ(Run(args), 0) << Stderr();
        const mode_t type = StatOf(c.node).st_mode & S_IFMT;
        EXPECT_EQ(type, mode_t(c.device ? S_IFCHR : S_IFIFO));
        if (c.output != c.node) {
            EXPECT_TRUE(S_ISLNK(StatOf(c.output).st_mode));
        }
        if (reader >= 0) {
            QByteArray got;
            char buffer[65536];
            for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
            ::close(reader);
            if (c.name == std::string_view("a FIFO, print geometry as EPS")) {
                EXPECT_TRUE(got.startsWith("%!PS-Adobe")) << got.left(16).toStdString();
            } else if (c.sheet) {
                EXPECT_TRUE(got.startsWith("%PDF-")) << got.left(16).toStdString();
            } else {
                EXPECT_TRUE(IsPng(got)) << got.size() << " bytes";
            }
        }
    }
    EXPECT_TRUE(Temporaries(QStringLiteral("special")).empty());

    // A link to /dev/stdout or /dev/fd/1 with standard output on a file: that very file gets
    // the picture.
    for (const char* open : {"/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(open);
        const std::string out = dir + "/stdout.txt";
        const std::string link = dir + "/stdout.png";
        ::unlink(link.c_str());
        WriteText(QStringLiteral("special/stdout.txt"), "old");
        ASSERT_EQ(::symlink(open, link.c_str()), 0);
        const ino_t inode = StatOf(out).st_ino;
        EXPECT_EQ(Run({"draw", "-o", link, "A1"}, out.c_str()), 0) << Stderr();
        EXPECT_EQ(StatOf(out).st_ino, inode);
        EXPECT_TRUE(IsPng(ReadAll(out)));
    }
}

// Replacing a file with other hard links would leave them with the old bytes without a word:
// such a file is refused, and nothing changes. A replacement keeps the old file's permission
// bits but for setuid and setgid, which used to be kept.
TEST_F(ReplaceFiles, HardLinksRefusedAndSetuidNotKept) {
    ASSERT_TRUE(QDir(m_dir).mkpath(QStringLiteral("links")));
    const std::string a = Path(QStringLiteral("links/a.png"));
    const std::string b = Path(QStringLiteral("links/b.png"));
    WriteText(QStringLiteral("links/a.png"), "old");
    ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
    WriteText(QStringLiteral("list.txt"), "A1\n");
    const std::vector<std::string> writes[] = {
        {"draw", "-o", a, "A1"},
        {"draw", "--module", "0.5", "-o", a, "A1"},
        {"draw", "-o", Path(QStringLiteral("links")), "--batch", "list.txt", "--replace"},
    };
    ASSERT_EQ(::link(a.c_str(), Path(QStringLiteral("links/00001.png")).c_str()), 0);
    for (const std::vector<std::string>& args : writes) {
        SCOPED_TRACE(args[2]);
        EXPECT_EQ(Run(args), 2);
        EXPECT_NE(Stderr().find("other hard links"), std::string::npos) << Stderr();
        EXPECT_EQ(ReadAll(a), "old");
        EXPECT_EQ(ReadAll(b), "old");
        EXPECT_EQ(StatOf(a).st_nlink, 3u);
    }
    EXPECT_TRUE(Temporaries(QStringLiteral("links")).empty());

    for (const mode_t mode : {mode_t(04755), mode_t(02750), mode_t(06700)}) {
        SCOPED_TRACE(mode);
        const std::string file = Path(QStringLiteral("s.png"));
        ::unlink(file.c_str());
        WriteText(QStringLiteral("s.png"), "old");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ASSERT_EQ(Run({"draw", "-o", file, "A1"}), 0) << Stderr();
        EXPECT_TRUE(IsPicture(file));
        EXPECT_EQ(StatOf(file).st_mode & 07777, mode & 0777);
    }
}

}  // namespace
}  // namespace tarvelon
