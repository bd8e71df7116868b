#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The process's worker threads: every batch of work (the files of a read, the pages of a
// document, the lines of a draw or print batch) is run on them, so that threads are started
// once and keep what they hold (their caches, their allocator's heaps, their thread_local
// buffers) from one file to the next.
namespace tarvelon {

/// How many processors this thread may run on: the size of its affinity mask (as taskset
/// or a container's CPU set leave it), not the machine's core count; at least 1.
std::size_t UsableCores();

class WorkerPool {
  public:
    /// The pool of the process, of UsableCores() threads with the caller of each batch among
    /// them: its workers start as batches first need them and live until the process ends.
    static WorkerPool& Shared();

    /// A pool of threads threads in all (at least 1; the caller of a batch is one of them).
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Threads that run a batch at most, the caller among them.
    std::size_t Threads() const { return m_threads; }

    /// Runs job(i) for every i below count, on at most limit threads at once (0: the pool's
    /// count), the calling thread among them; returns when every job has returned. A job may
    /// run a batch of its own: its thread then works on that batch too, so a batch inside a
    /// batch never waits for a free worker. When a job throws, no further job of the batch
    /// starts and the first exception is thrown here once the running ones have returned.
    void Run(std::size_t count, std::size_t limit, const std::function<void(std::size_t)>& job);

    /// The same, and done(i) on the calling thread for each i in order, as soon as job(i)
    /// and every job before it have returned; jobs start at most ahead (at least 1) places
    /// beyond the first not yet given to done, so that what the jobs leave for done is
    /// bounded however long the batch.
    void RunInOrder(std::size_t count, std::size_t limit, std::size_t ahead,
                    const std::function<void(std::size_t)>& job,
                    const std::function<void(std::size_t)>& done);

  private:
    struct Batch;
    void Work();
    void Start(std::size_t wanted);
    bool Claimable(const Batch& batch) const;
    void RunOne(Batch& batch, std::unique_lock<std::mutex>& lock);
    void RunBatch(Batch& batch, const std::function<void(std::size_t)>* done);

    const std::size_t m_threads;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::vector<Batch*> m_batches;  // newest last: a batch inside a batch is taken first
    std::vector<std::thread> m_workers;
    bool m_stopping = false;
};

}  // namespace tarvelon
