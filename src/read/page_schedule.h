#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "picture/page_document.h"
#include "picture/picture_decoder.h"
#include "read/worker_pool.h"

// How the pages of documents share the memory of a read: every reader of pages (the library,
// the command line and the window) loads them through here, so that a page is counted alike
// whoever reads it.
namespace tarvelon {

/// Memory that pictures read at the same time may hold between them; one picture alone may
/// always go ahead, however large.
class PictureBudget {
  public:
    explicit PictureBudget(std::int64_t bytes) : m_free(bytes), m_total(bytes) {}
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;
    /// Waits until bytes are free, or until nothing is held, then holds them.
    void Take(std::int64_t bytes);
    void Give(std::int64_t bytes);
    /// What is held now.
    std::int64_t HeldBytes() const;
    /// The most that was held at once since the budget was made.
    std::int64_t PeakBytes() const;

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_free, m_total;
    std::int64_t m_peak = 0;
};

/// The memory pages and pictures read at once share: 1 GB.
inline constexpr std::int64_t kReadMemoryBytes = std::int64_t{1} << 30;
/// A picture of RGB pixels takes this much a pixel while it is read: its pixels and the
/// luminance copy. Grey levels take one.
inline constexpr std::int64_t kReadBytesPerPixel = 5;

/// Memory picture takes while it is read (at least 1).
std::int64_t ReadingBytes(const DecodedPicture& picture);

/// What page index takes with all the memory it may have: its picture while it is read and
/// what decoding or rendering it may take beyond.
std::int64_t WholeBytesOfPage(const PageDocument& document, int index);

/// How a page comes to its reader: as LoadPageForReading gives it (grey levels where it is
/// grey), or always as RGB pixels, as LoadPage gives it.
enum class PageLayout { ForReading, Rgb };

/// Page index of document, loaded within budget, given to read while the budget holds what
/// the picture takes to be read. The page first takes what it usually needs
/// (UsualBytesOfPage) and is loaded within that; one that needs more gives that back and is
/// loaded again with WholeBytesOfPage. Once loaded, all but what its picture takes to be read
/// is given back, so that other pages load while it is read. read gets a failed picture as
/// well, and may take the picture's pixels (they are counted until read returns); the picture
/// is the same, byte for byte, however it was loaded.
void LoadPageWithin(const PageDocument& document, int index, PictureBudget& budget,
                    PageLayout layout, const std::function<void(DecodedPicture&)>& read);

/// Threads for reading count pages of document from page first (0-based) on within
/// budgetBytes, at most threads: as many as pages of the first one's whole size fit, for a
/// document with no usual figure; for one with it (a renderer's pages give most of theirs back
/// once rendered) every thread, the budget bounding the pages at once.
std::size_t PageThreads(const PageDocument& document, int first, std::size_t count,
                        std::size_t threads, std::int64_t budgetBytes);

/// Every page of indices (0-based) of document, across pool on at most threads threads (each
/// on a document of its own, see RunOnDocuments), each loaded by LoadPageWithin and given to
/// read with its place in indices.
void ReadPagesWithin(WorkerPool& pool, const PageDocument& document,
                     const std::vector<int>& indices, std::size_t threads, PictureBudget& budget,
                     PageLayout layout,
                     const std::function<void(std::size_t, DecodedPicture&)>& read);

}  // namespace tarvelon
