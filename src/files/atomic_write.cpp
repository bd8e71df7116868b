#include "files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>

namespace tarvelon {
namespace {

// Random names collide only when someone else is writing the same names right now.
constexpr int kNameAttempts = 100;
// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinkDepth = 40;

// ---- Temporary names for the signal handlers ----
//
// A writer holds a slot while it may have a temporary name. The handler reads only slots in
// state Creating or Named, and a writer changes a slot's path only in state Claimed after
// checking that no handler has begun, so the handler never reads a path being written.
enum SlotState : int { kFree, kClaimed, kCreating, kNamed };

struct TemporarySlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

// More than the threads of any batch; a writer beyond them waits for a free slot. The table
// is a megabyte: initialised as constants it is zero pages that no process touches until it
// makes a name (initialised at start-up, it cost every process a fault on each page).
constexpr int kSlots = 256;
constinit TemporarySlot g_slots[kSlots];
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

}  // namespace

void AwaitInterruption() {
    // The handler ends the process once it has removed the names: a thread that saw the
    // interruption may otherwise finish first, on a busy machine, and exit with its status.
    if (!g_interrupted.load()) return;
    for (;;) ::pause();
}

namespace {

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
    int Make(const std::string& path, Create create) {
        if (g_interrupted.load()) return EINTR;
        if (path.size() >= PATH_MAX) return ENAMETOOLONG;
        std::memcpy(m_slot->path, path.c_str(), path.size() + 1);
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

std::string SystemError(int error) {
    if (error == EMLINK)
        return "it has other hard links, which replacing it would break (remove it first)";
    if (error == ENODEV) return "not a file, a character device or a FIFO";
    return std::strerror(error);
}

// 0 on success, else errno.
int WriteAll(int fd, std::string_view bytes, bool syncFile) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        left -= std::size_t(written);
    }
    if (syncFile && ::fdatasync(fd) != 0) return errno;
    return 0;
}

// The file that path leads to through symbolic links: the last link's target, which need
// not exist yet (writing through a dangling link creates it, as the shell's ">" does).
// Returns 0 or errno.
int ResolveLinks(const std::string& path, std::string* resolved) {
    std::string current = path;
    for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *resolved = current;
            return 0;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), PATH_MAX);
        if (length < 0) return errno;
        target.resize(std::size_t(length));
        const std::size_t slash = current.rfind('/');
        current = target.starts_with('/') || slash == std::string::npos
                      ? target
                      : current.substr(0, slash + 1) + target;
    }
    return ELOOP;
}

// Gives the new file fd the permission bits, owner and group of the file it replaces, before
// it gets a name, so that the name never shows other properties. Owner and group are set
// where the process may (root may give any; others their own groups); the rest is kept.
// A setuid or setgid bit is not kept: the new bytes are not the program someone trusted
// with those rights.
void TakeProperties(int fd, const std::string& path) {
    struct stat old {};
    if (::stat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, uid_t(-1), old.st_gid);
    }
    (void)::fchmod(fd, old.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID));
}

// What stands at path, followed through links, when it is not a file that may be replaced:
// written into (a character device such as /dev/null or a terminal, a FIFO, or an open file
// named through /proc, such as /dev/stdout), or refused (anything else but a file or nothing).
enum class Target { Replace, WriteInto, Refuse };

Target TargetKind(const std::string& path, int* error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Target::Replace;  // made anew
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return Target::WriteInto;
    if (S_ISREG(info.st_mode)) {
        if (info.st_nlink > 1) {
            *error = EMLINK;
            return Target::Refuse;
        }
        return Target::Replace;
    }
    *error = S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
    return Target::Refuse;
}

// Whether path leads through /proc's links to open files (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N): the file opened there, not the name it once had, is the one meant.
bool IsOpenFileLink(std::string_view path) {
    // /proc/PID/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N
    if (!path.starts_with("/proc/")) return false;
    path.remove_prefix(6);
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos || slash == 0) return false;
    path.remove_prefix(slash);
    if (!path.starts_with("/fd/") || path.size() == 4) return false;
    path.remove_prefix(4);
    return std::all_of(path.begin(), path.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether path names such a link, its directory taken as the system finds it (/dev/fd is a
// link to /proc/self/fd).
bool NamesOpenFileLink(const std::string& path) {
    if (IsOpenFileLink(path)) return true;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    char directory[PATH_MAX];
    if (!::realpath(path.substr(0, slash).c_str(), directory)) return false;
    return IsOpenFileLink(std::string(directory) + path.substr(slash));
}

bool ThroughOpenFile(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
        if (NamesOpenFileLink(current)) return true;
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), PATH_MAX);
        if (length < 0) return false;
        target.resize(std::size_t(length));
        const std::size_t slash = current.rfind('/');
        current = target.starts_with('/') || slash == std::string::npos
                      ? target
                      : current.substr(0, slash + 1) + target;
    }
    return false;
}

// Writes bytes into what path names, as the shell's ">" does (a FIFO waits for its reader).
int WriteInto(const std::string& path, std::string_view bytes) {
    struct stat info {};
    const bool regular = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (regular ? O_TRUNC : 0));
    if (fd < 0) return errno;
    int error = WriteAll(fd, bytes, false);
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

std::string TemporaryPath(const std::string& target) {
    // Random names from a generator of each thread's own, seeded by the system once.
    thread_local std::mt19937 random(std::random_device{}());
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", unsigned(random()));
    // Hidden, beside the target, so that the rename stays inside one file system.
    const std::size_t nameAt = target.rfind('/') + 1;  // 0 without a slash
    return target.substr(0, nameAt) + '.' + target.substr(nameAt) + suffix;
}

std::string SelfPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The directory part of a path, as open() takes it.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// A new file in dir without a name, holding bytes; -1 when it cannot be made or written.
int WrittenNameless(const std::string& dir, std::string_view bytes, bool syncFile, int* error) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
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
int LinkNameless(int fd, const std::string& path, bool tryNew) {
    const std::string self = SelfPath(fd);
    if (tryNew) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST) return errno;
    }
    TemporaryName name;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string temp = TemporaryPath(path);
        const int error = name.Make(temp, [&] {
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0
                       ? 0
                       : errno;
        });
        if (error == EEXIST) continue;
        if (error != 0) return error;
        const int renamed = std::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
        if (renamed != 0) ::unlink(temp.c_str());
        name.Gone();
        return renamed;
    }
    return EEXIST;
}

}  // namespace

std::string NameWrittenFile(int fd, const std::string& givenPath, std::string_view bytes,
                            bool syncFile) {
    InstallInterruptCleanup();
    const std::string givenDir = DirectoryOf(givenPath);
    int error = 0;
    if (fd >= 0) {
        if (::linkat(AT_FDCWD, SelfPath(fd).c_str(), AT_FDCWD, givenPath.c_str(),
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

    // Something stands at the name.
    if (ThroughOpenFile(givenPath)) {
        if (fd >= 0) ::close(fd);
        error = WriteInto(givenPath, bytes);
        return error == 0 ? std::string() : SystemError(error);
    }
    switch (TargetKind(givenPath, &error)) {
        case Target::Replace:
            break;
        case Target::WriteInto:
            if (fd >= 0) ::close(fd);
            error = WriteInto(givenPath, bytes);
            return error == 0 ? std::string() : SystemError(error);
        case Target::Refuse:
            if (fd >= 0) ::close(fd);
            return SystemError(error);
    }

    std::string encodedPath;
    error = ResolveLinks(givenPath, &encodedPath);
    if (error != 0) {
        if (fd >= 0) ::close(fd);
        return SystemError(error);
    }
    const std::string targetDir = DirectoryOf(encodedPath);
    // Through a link the file belongs in the directory of the link's target.
    const bool taken = fd >= 0 && targetDir == givenDir;
    if (fd >= 0 && !taken) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) fd = WrittenNameless(targetDir, bytes, syncFile, &error);
    if (fd >= 0) {
        TakeProperties(fd, encodedPath);
        error = LinkNameless(fd, encodedPath, !taken);
        ::close(fd);
        if (error == 0) return {};
        if (error != ENOENT && error != EOPNOTSUPP && error != EPERM) return SystemError(error);
    } else if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) {
        return SystemError(error);
    }

    // The file system has no nameless files (or /proc is missing): a named temporary file.
    TemporaryName name;
    std::string tempName;
    fd = -1;
    error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        tempName = TemporaryPath(encodedPath);
        error = name.Make(tempName, [&] {
            fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return fd >= 0 ? 0 : errno;
        });
    }
    if (error != 0) return SystemError(error);
    error = WriteAll(fd, bytes, syncFile);
    if (error == 0) TakeProperties(fd, encodedPath);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(tempName.c_str(), encodedPath.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(tempName.c_str());
    name.Gone();
    return error == 0 ? std::string() : SystemError(error);
}

std::string WriteFileAtomically(const std::string& path, std::string_view bytes, bool syncFile) {
    // A nameless file in the target's directory: if the write is interrupted, nothing is
    // left behind at all, and a new file takes one directory operation instead of two.
    // Most writes make a new file, where no link can lead elsewhere and there are no old
    // properties to keep; linking it to its name fails (EEXIST) when anything, a file or a
    // link, has that name already, so the look-ups are needed only then.
    return NameWrittenFile(WriteNamelessBeside(path, bytes, syncFile), path, bytes, syncFile);
}

int WriteNamelessBeside(const std::string& path, std::string_view bytes, bool syncFile) {
    InstallInterruptCleanup();
    int error = 0;
    return WrittenNameless(DirectoryOf(path), bytes, syncFile, &error);
}

std::string FlushToDisk(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return SystemError(errno);
    const int result = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    return result == 0 ? std::string() : SystemError(error);
}

}  // namespace tarvelon
