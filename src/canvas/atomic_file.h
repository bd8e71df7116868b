#pragma once

#include <QByteArray>
#include <QIODevice>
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

/// A document written piece by piece (a sheet's PDF) into a file that is there whole or not
/// at all: the pieces go into a new file without a name beside path as they come, so that a
/// full disk shows at the first piece that does not fit; Commit names it as
/// WriteFileAtomically does. Once a write failed every later one fails, and Failure says
/// why (the system's own text). Where the file system has no files without names, the pieces
/// are kept in memory and written by Commit. An uncommitted file leaves nothing.
class AtomicFileDevice : public QIODevice {
  public:
    explicit AtomicFileDevice(const QString& path);
    ~AtomicFileDevice() override;
    AtomicFileDevice(const AtomicFileDevice&) = delete;
    AtomicFileDevice& operator=(const AtomicFileDevice&) = delete;

    /// The reason of the first write that failed; empty while none has.
    QString Failure() const { return m_failure; }
    /// Puts the file on disk and gives it its name; once only, after the last write. Returns
    /// an empty string on success, else the reason.
    QString Commit();
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

  private:
    QString m_path;
    int m_fd = -1;        // the nameless file, or -1
    QByteArray m_memory;  // the pieces, without a nameless file
    QString m_failure;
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
