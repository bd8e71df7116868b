#pragma once

#include <QByteArray>
#include <QString>

namespace tarvelon {

/// Writes bytes to path through a new temporary file in the same directory, renamed over
/// path only once everything is written: a failure or an interruption leaves any old file
/// at path untouched and no partial file under its name. The new file gets the usual
/// permissions (0666 less the umask). With syncFile the data reaches the disk before the
/// rename; a batch passes false and calls FlushToDisk once at its end. Returns an empty
/// string on success, else the reason.
QString WriteFileAtomically(const QString& path, const QByteArray& bytes, bool syncFile);

/// Asks the system to put everything written to the file system holding dir on disk, once
/// for a whole batch instead of once per file. Returns an empty string on success.
QString FlushToDisk(const QString& dir);

}  // namespace tarvelon
