#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "canvas/atomic_file.h"

namespace tarvelon {

/// A file a batch's thread has drawn: its line's index in the part, its path, its bytes.
struct DrawnFile {
    std::size_t line = 0;
    QString path;
    QByteArray bytes;
};

/// Writes the files of a batch that many threads draw, and names them one at a time. Every
/// new name takes the directory's lock, and threads that name files at once queue on it
/// inside the kernel, spinning: with many threads that was a large share of a batch's
/// processor time and bought nothing over one writer (docs/speed.md). So each thread writes
/// its files' contents into files without names, which takes no lock on the directory, and
/// the files get their names one at a time: written files wait in a queue, and whichever
/// thread finds the writer's place free names the queue while the others go on drawing. No
/// thread sleeps waiting for that place (on a busy machine a woken thread can wait long for
/// a processor) unless kMaxUnnamedFiles are in hand or its own work is done.
class BatchWriter {
  public:
    /// Files written or being written and not yet named, at most, before a thread waits for
    /// the writer (each thread may add one hand-over beyond it): each holds a file
    /// descriptor, and a process may have only 1,024 of them open by default.
    static constexpr std::size_t kMaxUnnamedFiles = 256;

    /// Ready for a part of the batch of lineCount lines; nothing may be in hand.
    void Start(std::size_t lineCount);
    /// Writes drawn (emptied) without names on this thread, queues them, and names the
    /// queue when the writer's place is free.
    void HandOver(std::vector<DrawnFile>& drawn);
    /// Names whatever is queued, waiting for the writer's place: what each thread calls when
    /// its own lines are drawn.
    void Finish();
    /// Whether a file could not be named: the batch stops, and Error says why.
    bool Stopped() const { return m_stop; }
    QString Error() const;
    /// Which lines of the part have their files named.
    const std::vector<std::atomic<bool>>& Written() const { return m_written; }

  private:
    void NameQueued();  // with m_writerMutex held
    bool QueueEmpty();

    std::vector<std::atomic<bool>> m_written;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_errorMutex;
    QString m_error;
    std::mutex m_queueMutex;
    std::vector<std::pair<std::size_t, PreparedFile>> m_queue;  // line index, file
    std::size_t m_unnamed = 0;  // with m_queueMutex held: in hand, queued or being named
    std::mutex m_writerMutex;
};

}  // namespace tarvelon
