#include "cli/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>

namespace tarvelon {
namespace {

// Random names collide only when someone else is writing the same names right now.
constexpr int kNameAttempts = 100;
// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinkDepth = 40;
constexpr std::time_t kStaleAfterSeconds = 60;

// ---- Temporary names for the signal handlers ----
//
// A writer holds a slot while it may have a temporary name. The handler reads only slots in
// state Creating or Named, and a writer changes a slot's path only in state Claimed after
// checking that no handler has begun, so the handler never reads a path being written.
enum SlotState : int { kFree, kClaimed, kCreating, kNamed };

struct TemporarySlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

// More than the threads of any batch; a writer beyond them waits for a free slot.
constexpr int kSlots = 256;
TemporarySlot g_slots[kSlots];
std::atomic<bool> g_interrupted{false};
// The slot of this thread's write in progress: its own name may be half made when a signal
// arrives on this very thread, and it must not wait for itself.
thread_local TemporarySlot* t_slot = nullptr;

extern "C" void RemoveTemporariesAndResignal(int sig) {
    g_interrupted.store(true);
    for (TemporarySlot& slot : g_slots) {
        int state = slot.state.load();
        // Another thread is inside the one call that makes its name: wait for it to return.
        while (state == kCreating && &slot != t_slot) state = slot.state.load();
        if (state == kCreating || state == kNamed) ::unlink(slot.path);
    }
    // Blocked while this handler runs; delivered with the default action when it returns.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void InstallInterruptCleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        const int handled[] = {SIGINT, SIGTERM, SIGHUP};
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndResignal;
        sigemptyset(&action.sa_mask);
        for (int sig : handled) sigaddset(&action.sa_mask, sig);
        for (int sig : handled) {
            // An ignored signal stays ignored (nohup), and a handler someone else set is theirs.
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
                old.sa_handler != SIG_DFL) {
                continue;
            }
            ::sigaction(sig, &action, nullptr);
        }
    });
}

// This thread's slot for the time of one write.
class TemporaryName {
  public:
    TemporaryName() {
        for (;;) {
            for (TemporarySlot& slot : g_slots) {
                int expected = kFree;
                if (slot.state.compare_exchange_strong(expected, kClaimed)) {
                    m_slot = &slot;
                    t_slot = m_slot;
                    return;
                }
            }
            std::this_thread::yield();
        }
    }
    ~TemporaryName() {
        t_slot = nullptr;
        m_slot->state.store(kFree);
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    // Makes the name path by create() (0 or errno), unless the process is being interrupted.
    template <class Create>
    int Make(const QByteArray& path, Create create) {
        if (g_interrupted.load()) return EINTR;
        if (path.size() >= PATH_MAX) return ENAMETOOLONG;
        std::memcpy(m_slot->path, path.constData(), std::size_t(path.size()) + 1);
        m_slot->state.store(kCreating);
        if (g_interrupted.load()) {
            m_slot->state.store(kClaimed);
            return EINTR;
        }
        const int error = create();
        m_slot->state.store(error == 0 ? kNamed : kClaimed);
        return error;
    }
    // The name is renamed or removed.
    void Gone() { m_slot->state.store(kClaimed); }

  private:
    TemporarySlot* m_slot = nullptr;
};

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// 0 on success, else errno.
int WriteAll(int fd, const QByteArray& bytes, bool syncFile) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    if (syncFile && ::fdatasync(fd) != 0) return errno;
    return 0;
}

// The file that path leads to through symbolic links: the last link's target, which need
// not exist yet (writing through a dangling link creates it, as the shell's ">" does).
// Returns 0 or errno.
int ResolveLinks(const QByteArray& path, QByteArray* resolved) {
    QByteArray current = path;
    for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(current.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *resolved = current;
            return 0;
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.constData(), target.data(), PATH_MAX);
        if (length < 0) return errno;
        target.truncate(length);
        const qsizetype slash = current.lastIndexOf('/');
        current = target.startsWith('/') || slash < 0 ? target : current.left(slash + 1) + target;
    }
    return ELOOP;
}

// Gives the new file fd the permission bits, owner and group of the file it replaces, before
// it gets a name, so that the name never shows other properties. Owner and group are set
// where the process may (root may give any; others their own groups); the rest is kept.
void TakeProperties(int fd, const QByteArray& path) {
    struct stat old {};
    if (::stat(path.constData(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, uid_t(-1), old.st_gid);
    }
    (void)::fchmod(fd, old.st_mode & 07777);
}

QByteArray TemporaryPath(const QFileInfo& target) {
    // Hidden, beside the target, so that the rename stays inside one file system.
    return QFile::encodeName(
        target.path() + QStringLiteral("/.") + target.fileName() +
        QStringLiteral(".tmp-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
}

QByteArray SelfPath(int fd) { return "/proc/self/fd/" + QByteArray::number(fd); }

// The directory part of a path, as open() takes it.
QByteArray DirectoryOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// A new file in dir without a name, holding bytes; -1 when it cannot be made or written.
int WrittenNameless(const QByteArray& dir, const QByteArray& bytes, bool syncFile, int* error) {
    const int fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    *error = WriteAll(fd, bytes, syncFile);
    if (*error == 0) return fd;
    ::close(fd);
    return -1;
}

// Gives the written, still nameless file fd the name path. A file that is new gets its name
// in one step; one that replaces an old file gets a temporary name first, then the rename
// (tryNew false: path is known to be taken). Returns 0 or errno; ENOENT and EOPNOTSUPP mean
// "cannot link here, write a named file".
int LinkNameless(int fd, const QFileInfo& target, const QByteArray& path, bool tryNew) {
    const QByteArray self = SelfPath(fd);
    if (tryNew) {
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) ==
            0)
            return 0;
        if (errno != EEXIST) return errno;
    }
    TemporaryName name;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QByteArray temp = TemporaryPath(target);
        const int error = name.Make(temp, [&] {
            return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp.constData(),
                            AT_SYMLINK_FOLLOW) == 0
                       ? 0
                       : errno;
        });
        if (error == EEXIST) continue;
        if (error != 0) return error;
        const int renamed = std::rename(temp.constData(), path.constData()) == 0 ? 0 : errno;
        if (renamed != 0) ::unlink(temp.constData());
        name.Gone();
        return renamed;
    }
    return EEXIST;
}

// The rest of WriteFileAtomically once fd, a nameless file written in givenPath's directory
// or -1, is made; takes fd over.
QString NameWritten(int fd, const QByteArray& givenPath, const QByteArray& bytes, bool syncFile) {
    const QByteArray givenDir = DirectoryOf(givenPath);
    int error = 0;
    if (fd >= 0) {
        if (::linkat(AT_FDCWD, SelfPath(fd).constData(), AT_FDCWD, givenPath.constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            ::close(fd);
            return {};
        }
        if (errno != EEXIST) {
            // Anything odd is taken again from the start the careful way.
            ::close(fd);
            fd = -1;
        }
    }

    QByteArray encodedPath;
    error = ResolveLinks(givenPath, &encodedPath);
    if (error != 0) {
        if (fd >= 0) ::close(fd);
        return SystemError(error);
    }
    const QFileInfo target(QFile::decodeName(encodedPath));
    const QByteArray targetDir = DirectoryOf(encodedPath);
    // Through a link the file belongs in the directory of the link's target.
    const bool taken = fd >= 0 && targetDir == givenDir;
    if (fd >= 0 && !taken) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) fd = WrittenNameless(targetDir, bytes, syncFile, &error);
    if (fd >= 0) {
        TakeProperties(fd, encodedPath);
        error = LinkNameless(fd, target, encodedPath, !taken);
        ::close(fd);
        if (error == 0) return {};
        if (error != ENOENT && error != EOPNOTSUPP && error != EPERM) return SystemError(error);
    } else if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) {
        return SystemError(error);
    }

    // The file system has no nameless files (or /proc is missing): a named temporary file.
    TemporaryName name;
    QByteArray tempName;
    fd = -1;
    error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        tempName = TemporaryPath(target);
        error = name.Make(tempName, [&] {
            fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return fd >= 0 ? 0 : errno;
        });
    }
    if (error != 0) return SystemError(error);
    error = WriteAll(fd, bytes, syncFile);
    if (error == 0) TakeProperties(fd, encodedPath);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(tempName.constData(), encodedPath.constData()) != 0)
        error = errno;
    if (error != 0) ::unlink(tempName.constData());
    name.Gone();
    return error == 0 ? QString() : SystemError(error);
}

}  // namespace

QString WriteFileAtomically(const QString& path, const QByteArray& bytes, bool syncFile) {
    InstallInterruptCleanup();
    const QByteArray givenPath = QFile::encodeName(path);
    // A nameless file in the target's directory: if the write is interrupted, nothing is
    // left behind at all, and a new file takes one directory operation instead of two.
    // Most writes make a new file, where no link can lead elsewhere and there are no old
    // properties to keep; linking it to its name fails (EEXIST) when anything, a file or a
    // link, has that name already, so the look-ups are needed only then.
    int error = 0;
    const int fd = WrittenNameless(DirectoryOf(givenPath), bytes, syncFile, &error);
    return NameWritten(fd, givenPath, bytes, syncFile);
}

PreparedFile::PreparedFile(const QString& path, QByteArray bytes)
    : m_path(path), m_bytes(std::move(bytes)) {
    InstallInterruptCleanup();
    // Making and filling a nameless file takes no lock on the directory, so that part may
    // run on many threads at once; a failure here only sends Name the careful way.
    int error = 0;
    m_fd = WrittenNameless(DirectoryOf(QFile::encodeName(path)), m_bytes, false, &error);
}

PreparedFile::~PreparedFile() {
    if (m_fd >= 0) ::close(m_fd);
}

PreparedFile::PreparedFile(PreparedFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_bytes(std::move(other.m_bytes)), m_fd(other.m_fd) {
    other.m_fd = -1;
}

PreparedFile& PreparedFile::operator=(PreparedFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_path = std::move(other.m_path);
        m_bytes = std::move(other.m_bytes);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

QString PreparedFile::Name() {
    return NameWritten(std::exchange(m_fd, -1), QFile::encodeName(m_path), m_bytes, false);
}

QString FlushToDisk(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return SystemError(errno);
    const int result = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    return result == 0 ? QString() : SystemError(error);
}

QStringList RemoveStaleTemporaries(const QString& dir, const QRegularExpression& targetName) {
    static const QRegularExpression temporary(QStringLiteral("^\\.(.+)\\.tmp-[0-9a-f]{8}$"));
    const QRegularExpression target(QRegularExpression::anchoredPattern(targetName.pattern()));
    QStringList removed;
    const QByteArray encodedDir = QFile::encodeName(dir);
    DIR* entries = ::opendir(encodedDir.constData());
    if (!entries) return removed;
    const std::time_t staleBefore = std::time(nullptr) - kStaleAfterSeconds;
    // Only hidden names with ".tmp-" in them are looked at closely: a batch directory may
    // hold a great many pictures.
    while (const dirent* entry = ::readdir(entries)) {
        if (entry->d_name[0] != '.' || !std::strstr(entry->d_name, ".tmp-")) continue;
        const QString name = QFile::decodeName(entry->d_name);
        const QRegularExpressionMatch match = temporary.match(name);
        if (!match.hasMatch() || !target.match(match.captured(1)).hasMatch()) continue;
        const QByteArray path = encodedDir + '/' + entry->d_name;
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_mtime >= staleBefore) {
            continue;
        }
        if (::unlink(path.constData()) == 0) removed << name;
    }
    ::closedir(entries);
    removed.sort();
    return removed;
}

}  // namespace tarvelon
