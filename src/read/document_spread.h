#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "read/worker_pool.h"

namespace tarvelon {

/// Runs job(document, i) for every i below count across pool, on at most threads threads at
/// once, each call on a document that no other call uses meanwhile: first, or one that
/// first.Reopen() gives (a Document's Reopen returns a std::unique_ptr to another, null on
/// failure), kept for the following calls. When no other document can be had, a call waits
/// for one that another gives back.
template <typename Document, typename Job>
void RunOnDocuments(WorkerPool& pool, const Document& first, std::size_t count,
                    std::size_t threads, const Job& job) {
    std::mutex mutex;
    std::condition_variable givenBack;
    std::vector<std::unique_ptr<Document>> spare;
    bool firstFree = true;
    std::size_t opened = 1;
    pool.Run(count, threads, [&](std::size_t i) {
        const Document* own = nullptr;
        std::unique_ptr<Document> reopened;
        {
            std::unique_lock lock(mutex);
            while (!own) {
                if (firstFree) {
                    firstFree = false;
                    own = &first;
                } else if (!spare.empty()) {
                    reopened = std::move(spare.back());
                    spare.pop_back();
                } else if (opened < threads) {
                    ++opened;
                    lock.unlock();
                    reopened = first.Reopen();
                    lock.lock();
                } else {
                    givenBack.wait(lock);
                }
                if (reopened) own = reopened.get();
            }
        }
        struct GiveBack {
            std::mutex& mutex;
            std::condition_variable& givenBack;
            std::vector<std::unique_ptr<Document>>& spare;
            bool& firstFree;
            const Document* own;
            const Document* first;
            std::unique_ptr<Document>& reopened;
            ~GiveBack() {
                {
                    const std::lock_guard lock(mutex);
                    if (own == first)
                        firstFree = true;
                    else
                        spare.push_back(std::move(reopened));
                }
                givenBack.notify_one();
            }
        } giveBack{mutex, givenBack, spare, firstFree, own, &first, reopened};
        job(*own, i);
    });
}

}  // namespace tarvelon
