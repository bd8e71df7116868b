#include "read/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarvelon {
namespace {

// The highest number of threads inside a job at once.
class Concurrency {
  public:
    void Enter() {
        const int now = ++m_inside;
        int seen = m_most.load();
        while (now > seen && !m_most.compare_exchange_weak(seen, now)) {
        }
    }
    void Leave() { --m_inside; }
    int Most() const { return m_most; }

  private:
    std::atomic<int> m_inside{0}, m_most{0};
};

TEST(WorkerPool, RunsEveryJobOnceWithinItsLimit) {
    WorkerPool pool(4);
    for (const std::size_t limit : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
        SCOPED_TRACE(limit);
        std::vector<std::atomic<int>> runs(997);
        Concurrency concurrency;
        pool.Run(runs.size(), limit, [&](std::size_t i) {
            concurrency.Enter();
            ++runs[i];
            concurrency.Leave();
        });
        for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], 1) << i;
        EXPECT_LE(concurrency.Most(), limit == 0 ? 4 : int(limit));
    }
}

// Every worker busy with a job that runs a batch of its own used to be the way a pool waits
// for ever: here the jobs' own threads work on the inner batches.
TEST(WorkerPool, BatchesInsideBatchesFinishOnAnyNumberOfThreads) {
    for (const std::size_t threads : {std::size_t{1}, std::size_t{2}, std::size_t{8}}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        std::atomic<int> leaves{0};
        pool.Run(16, 0, [&](std::size_t) {
            pool.Run(8, 2, [&](std::size_t) {
                pool.Run(3, 0, [&](std::size_t) { ++leaves; });
            });
        });
        EXPECT_EQ(leaves, 16 * 8 * 3);
    }
}

TEST(WorkerPool, InOrderHandsOverInOrderAndStaysWithinItsWindow) {
    WorkerPool pool(6);
    constexpr std::size_t kAhead = 5;
    std::mutex mutex;
    std::size_t given = 0;
    std::vector<std::size_t> order;
    bool outsideWindow = false;
    pool.RunInOrder(
        500, 0, kAhead,
        [&](std::size_t i) {
            const std::lock_guard lock(mutex);
            if (i >= given + kAhead) outsideWindow = true;
        },
        [&](std::size_t i) {
            const std::lock_guard lock(mutex);
            order.push_back(i);
            given = i + 1;
        });
    ASSERT_EQ(order.size(), 500u);
    for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);
    EXPECT_FALSE(outsideWindow);
}

TEST(WorkerPool, AThrowingJobStopsTheBatchAndReachesTheCaller) {
    WorkerPool pool(4);
    // The jobs after job 10 take a millisecond each, so that the batch would take seconds if
    // the throw did not stop it, however the threads are scheduled.
    std::atomic<int> started{0};
    EXPECT_THROW(pool.Run(10'000, 0,
                          [&](std::size_t i) {
                              ++started;
                              if (i == 10) throw std::runtime_error("job 10");
                              if (i > 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                          }),
                 std::runtime_error);
    EXPECT_LT(started, 10'000);
    std::vector<std::size_t> given;
    EXPECT_THROW(pool.RunInOrder(
                     100, 0, 8, [](std::size_t) {},
                     [&](std::size_t i) {
                         given.push_back(i);
                         if (i == 3) throw std::runtime_error("done 3");
                     }),
                 std::runtime_error);
    EXPECT_EQ(given, (std::vector<std::size_t>{0, 1, 2, 3}));
    // The pool still works after both.
    std::atomic<int> runs{0};
    pool.Run(50, 0, [&](std::size_t) { ++runs; });
    EXPECT_EQ(runs, 50);
}

}  // namespace
}  // namespace tarvelon
