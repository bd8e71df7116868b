#include "cli/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tarvelon {
namespace {

// Random names collide only when someone else is writing the same names right now.
constexpr int kNameAttempts = 100;

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

QString WriteFileAtomically(const QString& path, const QByteArray& bytes, bool syncFile) {
    const QFileInfo target(path);
    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        // Hidden, beside the target, so that the rename stays inside one file system.
        tempName = QFile::encodeName(target.path() + QStringLiteral("/.") + target.fileName() +
                                     QStringLiteral(".tmp-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                   QChar(u'0')));
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return SystemError(errno);
    }
    if (fd < 0) return SystemError(EEXIST);

    const auto fail = [&](int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(tempName.constData());
        return SystemError(error);
    };
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        data += written;
        left -= written;
    }
    if (syncFile && ::fdatasync(fd) != 0) return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(errno);
    if (std::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) return fail(errno);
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
