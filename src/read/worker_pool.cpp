#include "read/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>

namespace tarvelon {

std::size_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max<std::size_t>(1, std::size_t(CPU_COUNT(&set)));
    // A mask wider than cpu_set_t (over 1024 processors): the machine's count will do.
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {
// A thread takes at most this part of a batch's open jobs, shared by its threads, at once.
constexpr std::size_t kRunShare = 4;
}  // namespace

struct WorkerPool::Batch {
    const std::function<void(std::size_t)>* job = nullptr;
    std::size_t count = 0;
    std::size_t limit = 1;
    std::size_t next = 0;      // the next job to start
    std::size_t open = 0;      // jobs start below this
    std::size_t running = 0;   // threads inside a job of this batch
    std::size_t finished = 0;  // jobs returned
    std::size_t given = 0;     // jobs handed to done, in order
    std::size_t ahead = 0;     // in order only: jobs start below given + ahead
    std::vector<bool> returned;  // in order only: which jobs have returned
    bool inOrder = false;
    bool waiting = false;  // the caller sleeps on changed
    std::atomic<bool> failed{false};  // a job or done threw: read without the lock between a run's jobs
    std::exception_ptr error;
    std::condition_variable changed;
};

WorkerPool& WorkerPool::Shared() {
    // Never destroyed: a worker may still be asleep when the process exits, and exit runs
    // destructors while other threads live.
    static WorkerPool* const pool = new WorkerPool(UsableCores());
    return *pool;
}

WorkerPool::WorkerPool(std::size_t threads) : m_threads(std::max<std::size_t>(threads, 1)) {}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread& worker : m_workers) worker.join();
}

bool WorkerPool::Claimable(const Batch& batch) const {
    return batch.next < batch.open && batch.running < batch.limit && !batch.error;
}

// With the lock held: takes the next jobs of batch, runs them without the lock, and counts
// them. Many short jobs (small files) cost the lock more than their work, so a thread takes a
// run of them at once: a share of those open that shrinks as they run out, one job each once
// fewer than a few are left a thread, so that the last still spread over every thread.
void WorkerPool::RunOne(Batch& batch, std::unique_lock<std::mutex>& lock) {
    const std::size_t first = batch.next;
    const std::size_t take =
        std::max<std::size_t>(1, (batch.open - first) / (kRunShare * batch.limit));
    batch.next += take;
    ++batch.running;
    lock.unlock();
    std::exception_ptr error;
    std::size_t ran = 0;
    // A job of the run does not start once any job of the batch has thrown.
    while (ran < take && !batch.failed.load(std::memory_order_relaxed)) {
        try {
            (*batch.job)(first + ran);
        } catch (...) {
            error = std::current_exception();
            batch.failed.store(true, std::memory_order_relaxed);
        }
        ++ran;
    }
    lock.lock();
    --batch.running;
    batch.finished += ran;
    if (batch.inOrder)
        std::fill(batch.returned.begin() + std::ptrdiff_t(first),
                  batch.returned.begin() + std::ptrdiff_t(first + ran), true);
    if (error && !batch.error) batch.error = error;
    // Notified with the lock held: the caller cannot return, and end the batch, before this
    // thread lets go of it.
    if (batch.waiting) batch.changed.notify_one();
}

void WorkerPool::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopping) return;
        Batch* chosen = nullptr;
        for (auto it = m_batches.rbegin(); it != m_batches.rend(); ++it) {
            if (Claimable(**it)) {
                chosen = *it;
                break;
            }
        }
        if (!chosen) {
            m_work.wait(lock);
            continue;
        }
        RunOne(*chosen, lock);
    }
}

// With the lock held: workers up to wanted (the pool's count less the caller at most).
void WorkerPool::Start(std::size_t wanted) {
    wanted = std::min(wanted, m_threads - 1);
    while (m_workers.size() < wanted) {
        try {
            m_workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            return;  // fewer threads than asked: the callers of batches do the rest
        }
    }
}

void WorkerPool::RunBatch(Batch& batch, const std::function<void(std::size_t)>* done) {
    std::unique_lock lock(m_mutex);
    m_batches.push_back(&batch);
    const std::size_t helpers = std::min(batch.limit, batch.open) - 1;
    if (helpers > 0) {
        Start(helpers);
        if (helpers == 1)
            m_work.notify_one();
        else
            m_work.notify_all();
    }
    for (;;) {
        if (done) {
            while (!batch.error && batch.given < batch.count && batch.returned[batch.given]) {
                const std::size_t index = batch.given;
                lock.unlock();
                try {
                    (*done)(index);
                } catch (...) {
                    lock.lock();
                    batch.error = std::current_exception();
                    batch.failed.store(true, std::memory_order_relaxed);
                    break;
                }
                lock.lock();
                ++batch.given;
                const std::size_t open = std::min(batch.count, batch.given + batch.ahead);
                if (open > batch.open) {
                    batch.open = open;
                    m_work.notify_one();
                }
            }
        }
        const bool over = batch.error      ? batch.running == 0
                          : done != nullptr ? batch.given == batch.count
                                            : batch.finished == batch.count;
        if (over) break;
        if (Claimable(batch)) {
            RunOne(batch, lock);
            continue;
        }
        batch.waiting = true;
        batch.changed.wait(lock);
        batch.waiting = false;
    }
    m_batches.erase(std::find(m_batches.begin(), m_batches.end(), &batch));
    lock.unlock();
    if (batch.error) std::rethrow_exception(batch.error);
}

void WorkerPool::Run(std::size_t count, std::size_t limit,
                     const std::function<void(std::size_t)>& job) {
    if (count == 0) return;
    Batch batch;
    batch.job = &job;
    batch.count = count;
    batch.open = count;
    batch.limit = limit == 0 ? m_threads : std::min(limit, m_threads);
    RunBatch(batch, nullptr);
}

void WorkerPool::RunInOrder(std::size_t count, std::size_t limit, std::size_t ahead,
                            const std::function<void(std::size_t)>& job,
                            const std::function<void(std::size_t)>& done) {
    if (count == 0) return;
    Batch batch;
    batch.job = &job;
    batch.count = count;
    batch.inOrder = true;
    batch.returned.assign(count, false);
    batch.limit = limit == 0 ? m_threads : std::min(limit, m_threads);
    batch.open = std::min(count, std::max<std::size_t>(ahead, 1));
    batch.ahead = std::max<std::size_t>(ahead, 1);
    RunBatch(batch, &done);
}

}  // namespace tarvelon
