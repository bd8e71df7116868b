/*
 * Brings files into being under their names only once their bytes are complete, converting Qt's
 * paths, bytes and error texts for the functions of atomic_write.h. The bytes may come at once, be
 * prepared on one thread and named later, or arrive piece by piece through a QIODevice. In the
 * last two a descriptor of -1 means that no nameless file is held, and the bytes kept in memory
 * are written instead. A separate sweep removes temporaries that interrupted writers left.
 */
#include "canvas/atomic_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "files/atomic_write.h"

namespace tarvelon {
namespace {

constexpr std::time_t kStaleAfterSeconds = 60;

std::string SystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::string_view View(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

QString Reason(const std::string& error) {
    return QString::fromLocal8Bit(error.data(), qsizetype(error.size()));
}

}  // namespace

QString WriteFileAtomically(const QString& path, const QByteArray& bytes, bool syncFile) {
    return Reason(WriteFileAtomically(SystemPath(path), View(bytes), syncFile));
}

PreparedFile::PreparedFile(const QString& path, QByteArray bytes)
    : m_path(path), m_bytes(std::move(bytes)) {
    // Making and filling a nameless file takes no lock on the directory, so that part may
    // run on many threads at once; a failure here only sends Name the careful way.
    m_fd = WriteNamelessBeside(SystemPath(m_path), View(m_bytes), false);
}

PreparedFile::~PreparedFile() {
    if (m_fd >= 0) ::close(m_fd);
}

PreparedFile::PreparedFile(PreparedFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_bytes(std::move(other.m_bytes)), m_fd(other.m_fd) {
    // Otherwise both objects would close the same descriptor.
    other.m_fd = -1;
}

PreparedFile& PreparedFile::operator=(PreparedFile&& other) noexcept {
    // Moving onto itself would close the descriptor that it is about to keep.
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_path = std::move(other.m_path);
        m_bytes = std::move(other.m_bytes);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

QString PreparedFile::Name() {
    // The descriptor is given up before the call, so the destructor cannot close it a second time.
    // The bytes go along for the case where it is -1.
    return Reason(
        NameWrittenFile(std::exchange(m_fd, -1), SystemPath(m_path), View(m_bytes), false));
}

AtomicFileDevice::AtomicFileDevice(const QString& path) : m_path(path) {
    m_fd = WriteNamelessBeside(SystemPath(m_path), {}, false);
    // Unbuffered, so that a piece reaches writeData as it is written and a failure shows there.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

AtomicFileDevice::~AtomicFileDevice() {
    if (m_fd >= 0) ::close(m_fd);
}

qint64 AtomicFileDevice::writeData(const char* data, qint64 size) {
    if (!m_failure.isEmpty()) return -1;
    if (m_fd < 0) {
        m_memory.append(data, size);
        return size;
    }
    // A write may take only part: of 10 bytes it may take 6, and the next turn offers the last 4
    // from offset 6.
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(m_fd, data + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        // A write of nothing sets no errno and could repeat forever, so it counts as an I/O error.
        if (n <= 0) {
            m_failure = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO));
            setErrorString(m_failure);
            return -1;
        }
        done += n;
    }
    return size;
}

QString AtomicFileDevice::Commit() {
    // The descriptor stays in m_fd here, and the destructor closes it.
    if (!m_failure.isEmpty()) return m_failure;
    // This closes the QIODevice only; the descriptor stays open for the steps below.
    close();
    const int fd = std::exchange(m_fd, -1);
    if (fd < 0) return WriteFileAtomically(m_path, m_memory, true);
    // The bytes again, for a name that cannot take this very file (a link to another
    // directory, a FIFO, a device).
    QByteArray bytes;
    struct stat info {};
    // The chain stops at the first call that fails, so errno still belongs to that call.
    int error = ::fdatasync(fd) == 0 && ::fstat(fd, &info) == 0 ? 0 : errno;
    if (error == 0) {
        bytes.resize(qsizetype(info.st_size));
        for (qsizetype done = 0; done < bytes.size() && error == 0;) {
            // Reads at an explicit offset, because the writes left the file position at the end.
            const ssize_t n = ::pread(fd, bytes.data() + done, std::size_t(bytes.size() - done),
                                      off_t(done));
            if (n < 0 && errno == EINTR) continue;
            // An end of file before st_size bytes would leave the copy short, so it is an error
            // too.
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
            } else {
                done += n;
            }
        }
    }
    if (error != 0) {
        ::close(fd);
        return QString::fromLocal8Bit(std::strerror(error));
    }
    // NameWrittenFile takes over the descriptor, hence no close on this path.
    return Reason(NameWrittenFile(fd, SystemPath(m_path), View(bytes), true));
}

QString FlushToDisk(const QString& dir) { return Reason(FlushToDisk(SystemPath(dir))); }

QStringList RemoveStaleTemporaries(const QString& dir, const QRegularExpression& targetName) {
    // The names that atomic_write.cpp gives its temporary files.
    static const QRegularExpression temporary(QStringLiteral("^\\.(.+)\\.tmp-[0-9a-f]{8}$"));
    const QRegularExpression target(QRegularExpression::anchoredPattern(targetName.pattern()));
    QStringList removed;
    const QByteArray encodedDir = QFile::encodeName(dir);
    DIR* entries = ::opendir(encodedDir.constData());
    // A directory that cannot be opened gives the same empty list as one with nothing to remove.
    if (!entries) return removed;
    const std::time_t staleBefore = std::time(nullptr) - kStaleAfterSeconds;
    // Only hidden names with ".tmp-" in them are looked at closely: a batch directory may
    // hold a great many pictures.
    while (const dirent* entry = ::readdir(entries)) {
        if (entry->d_name[0] != '.' || !std::strstr(entry->d_name, ".tmp-")) continue;
        const QString name = QFile::decodeName(entry->d_name);
        const QRegularExpressionMatch match = temporary.match(name);
        // The captured part is the target's name: ".a.png.tmp-0123abcd" gives "a.png", which must
        // match as a whole.
        if (!match.hasMatch() || !target.match(match.captured(1)).hasMatch()) continue;
        const QByteArray path = encodedDir + '/' + entry->d_name;
        struct stat info {};
        // lstat does not follow a symbolic link, so a link fails the regular file test and stays.
        // At time 1000 the limit is 940: a file written at 940 is kept, one at 939 goes.
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_mtime >= staleBefore) {
            continue;
        }
        if (::unlink(path.constData()) == 0) removed << name;
    }
    ::closedir(entries);
    // readdir promises no order, so sorting makes the result repeatable.
    removed.sort();
    return removed;
}

}  // namespace tarvelon
