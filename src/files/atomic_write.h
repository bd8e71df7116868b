#pragma once

#include <string>
#include <string_view>

// Writing a file so that it is there whole or not at all, without Qt. Paths are bytes as the
// system takes them; a failure's reason is the system's own text (strerror).
namespace tarvelon {

/// Writes bytes to path through a new temporary file in the same directory, renamed over
/// path only once everything is written: a failure or an interruption leaves any old file
/// at path untouched and no partial file under its name. When path is a symbolic link, the
/// file it leads to is the one replaced, in that file's directory, and the link stays. A new
/// file gets the usual permissions (0666 less the umask); a replacement keeps the old file's
/// permission bits but setuid and setgid, and its owner and group as far as the process may
/// set them. With syncFile the data reaches the disk before the rename. What is not a file to
/// replace is written into instead, as the shell's ">" does: a character device (/dev/null, a
/// terminal), a FIFO, and a path through /proc's links to open files (/dev/stdout). A file
/// with other hard links is refused (replacing it would leave them with the old bytes), as is
/// anything else that is not a file. Returns an empty string on success, else the reason.
///
/// The first call sets handlers for SIGINT, SIGTERM and SIGHUP (where they are still at
/// their default) that remove every temporary name this process has made and not yet
/// renamed, then end the process by the same signal.
std::string WriteFileAtomically(const std::string& path, std::string_view bytes, bool syncFile);

/// WriteFileAtomically in two halves, which may run on different threads. The first writes
/// bytes into a new file without a name in path's directory and returns its descriptor, or
/// -1 when the file system has no such files or it fails (the second half then does it all).
int WriteNamelessBeside(const std::string& path, std::string_view bytes, bool syncFile);
/// The second half: gives fd (from WriteNamelessBeside for the same path and bytes, or -1)
/// the name path as WriteFileAtomically does, and closes it. Returns an empty string on
/// success, else the reason.
std::string NameWrittenFile(int fd, const std::string& path, std::string_view bytes, bool syncFile);

/// When one of those handlers is ending the process (a write then fails with "Interrupted
/// system call"), waits for the signal to end it, so that the process ends by the signal and
/// not with its own report of the interrupted writes; returns at once otherwise.
void AwaitInterruption();

/// Asks the system to put everything written to the file system holding dir on disk. Returns
/// an empty string on success, else the reason.
std::string FlushToDisk(const std::string& dir);

}  // namespace tarvelon
