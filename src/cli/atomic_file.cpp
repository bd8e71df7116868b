#include "cli/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarvelon {
namespace {

// Random names collide only when someone else is writing the same names right now.
constexpr int kNameAttempts = 100;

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

QByteArray TemporaryName(const QFileInfo& target) {
    // Hidden, beside the target, so that the rename stays inside one file system.
    return QFile::encodeName(
        target.path() + QStringLiteral("/.") + target.fileName() +
        QStringLiteral(".tmp-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
}

// Gives the written, still nameless file fd the name path. A file that is new gets its name
// in one step; one that replaces an old file gets a temporary name first, then the rename.
// Returns 0 or errno; ENOENT and EOPNOTSUPP mean "cannot link here, write a named file".
int LinkNameless(int fd, const QFileInfo& target, const QByteArray& path) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != EEXIST) return errno;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QByteArray temp = TemporaryName(target);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp.constData(), AT_SYMLINK_FOLLOW) !=
            0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        if (std::rename(temp.constData(), path.constData()) != 0) {
            const int error = errno;
            ::unlink(temp.constData());
            return error;
        }
        return 0;
    }
    return EEXIST;
}

}  // namespace

QString WriteFileAtomically(const QString& path, const QByteArray& bytes, bool syncFile) {
    const QFileInfo target(path);
    const QByteArray encodedPath = QFile::encodeName(path);

    // A nameless file in the target's directory: if the write is interrupted, nothing is
    // left behind at all, and a new file takes one directory operation instead of two.
    int fd = ::open(QFile::encodeName(target.path()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                    0666);
    if (fd >= 0) {
        int error = WriteAll(fd, bytes, syncFile);
        if (error == 0) error = LinkNameless(fd, target, encodedPath);
        ::close(fd);
        if (error == 0) return {};
        if (error != ENOENT && error != EOPNOTSUPP && error != EPERM) return SystemError(error);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return SystemError(errno);
    }

    // The file system has no nameless files (or /proc is missing): a named temporary file.
    QByteArray tempName;
    fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        tempName = TemporaryName(target);
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return SystemError(errno);
    }
    if (fd < 0) return SystemError(EEXIST);
    int error = WriteAll(fd, bytes, syncFile);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(tempName.constData(), encodedPath.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(tempName.constData());
        return SystemError(error);
    }
    return {};
}

QString FlushToDisk(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return SystemError(errno);
    const int result = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    return result == 0 ? QString() : SystemError(error);
}

}  // namespace tarvelon
