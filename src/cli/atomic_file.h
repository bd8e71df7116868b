#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Writing files whole (atomic_write.h) for Qt's names and bytes.
namespace tarvelon {

/// Writes bytes to path through a new temporary file in the same directory, renamed over
/// path only once everything is written, as WriteFileAtomically of atomic_write.h does (a
/// failure or an interruption leaves any old file at path untouched and no partial file
/// under its name; a replacement keeps the old file's permission bits). A batch passes
/// syncFile false and calls FlushToDisk once at its end. Returns an empty string on success,
/// else the reason.
QString WriteFileAtomically(const QString& path, const QByteArray& bytes, bool syncFile);

/// The first half of a batch's WriteFileAtomically(path, bytes, false), which may run on
/// another thread than the second: the bytes already in a new file without a name in path's
/// directory, when the file system has such files (else the second half does it all). Owns
/// that file until it is named or dropped; a dropped one leaves nothing on the disk.
class PreparedFile {
  public:
    PreparedFile(const QString& path, QByteArray bytes);
    ~PreparedFile();
    PreparedFile(PreparedFile&& other) noexcept;
    PreparedFile& operator=(PreparedFile&& other) noexcept;
    PreparedFile(const PreparedFile&) = delete;
    PreparedFile& operator=(const PreparedFile&) = delete;

    const QString& Path() const { return m_path; }
    /// Gives the file its name as WriteFileAtomically does; once only. Returns an empty
    /// string on success, else the reason.
    QString Name();

  private:
    QString m_path;
    QByteArray m_bytes;
    int m_fd = -1;  // the written nameless file, or -1
};

/// Asks the system to put everything written to the file system holding dir on disk, once
/// for a whole batch instead of once per file. Returns an empty string on success.
QString FlushToDisk(const QString& dir);

/// Removes from dir the temporary files that WriteFileAtomically names (".NAME.tmp-" and
/// eight hexadecimal digits) for targets whose NAME matches targetName whole, when they were
/// last written more than a minute ago: what a process killed outright (SIGKILL, a power
/// cut) left behind. Younger ones may belong to a writer at work. Returns the names removed.
QStringList RemoveStaleTemporaries(const QString& dir, const QRegularExpression& targetName);

}  // namespace tarvelon
