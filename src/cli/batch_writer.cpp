/*
 * Drawing threads pass finished files through HandOver, which fills them without names and queues
 * them; NameQueued, run by whichever thread holds m_writerMutex, then names them. Start comes
 * before any of this, and each thread ends with Finish.
 */
#include "cli/batch_writer.h"

#include "cli/cli_support.h"
#include "lang/qt_catalogue.h"

namespace tarvelon {

void BatchWriter::Start(std::size_t lineCount) {
    // A fresh vector, since atomics can be neither copied nor moved and so cannot be resized in
    // place.
    m_written = std::vector<std::atomic<bool>>(lineCount);
}

QString BatchWriter::Error() const {
    const std::lock_guard lock(m_errorMutex);
    return m_error;
}

void BatchWriter::NameQueued() {
    for (;;) {
        std::vector<std::pair<std::size_t, PreparedFile>> files;
        {
            const std::lock_guard lock(m_queueMutex);
            // Taking the whole queue at once leaves m_queueMutex free for other threads during the
            // slow naming.
            files.swap(m_queue);
        }
        if (files.empty()) return;
        for (auto& [index, file] : files) {
            // Files left over after a stop are dropped unnamed, yet still leave the count below.
            if (m_stop) break;
            if (const QString error = file.Name(); error.isEmpty()) {
                m_written[index] = true;
            } else {
                const std::lock_guard lock(m_errorMutex);
                if (m_error.isEmpty())
                    m_error = QTr("cli", "cannot write %1: %2").arg(Quoted(file.Path()), error);
                m_stop = true;
            }
        }
        const std::lock_guard lock(m_queueMutex);
        m_unnamed -= files.size();
    }
}

bool BatchWriter::QueueEmpty() {
    const std::lock_guard lock(m_queueMutex);
    return m_queue.empty();
}

void BatchWriter::HandOver(std::vector<DrawnFile>& drawn) {
    bool full = false;
    {
        const std::lock_guard lock(m_queueMutex);
        // Tested before this hand-over is added: with 255 in hand, ten more go ahead and make 265;
        // the next caller waits.
        full = m_unnamed >= kMaxUnnamedFiles;
        m_unnamed += drawn.size();
    }
    if (full) {
        const std::lock_guard writer(m_writerMutex);
        NameQueued();
    }
    std::vector<std::pair<std::size_t, PreparedFile>> prepared;
    prepared.reserve(drawn.size());
    for (DrawnFile& file : drawn)
        prepared.emplace_back(file.line, PreparedFile(file.path, std::move(file.bytes)));
    drawn.clear();
    {
        const std::lock_guard lock(m_queueMutex);
        for (auto& file : prepared) m_queue.push_back(std::move(file));
    }
    // If another thread is naming, this one goes back to drawing; its files stay queued for that
    // thread or for Finish.
    std::unique_lock writer(m_writerMutex, std::try_to_lock);
    if (writer.owns_lock()) NameQueued();
}

void BatchWriter::Finish() {
    // A file queued after the writer's last look is named by the last thread to finish.
    do {
        const std::lock_guard writer(m_writerMutex);
        NameQueued();
    } while (!m_stop && !QueueEmpty());
}

}  // namespace tarvelon
