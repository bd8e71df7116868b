#include "read/page_schedule.h"

#include <algorithm>
#include <optional>

#include "picture/decoder_support.h"
#include "read/document_spread.h"

namespace tarvelon {

void PictureBudget::Take(std::int64_t bytes) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return bytes <= m_free || m_free == m_total; });
    m_free -= bytes;
    m_peak = std::max(m_peak, m_total - m_free);
}

void PictureBudget::Give(std::int64_t bytes) {
    {
        const std::lock_guard lock(m_mutex);
        m_free += bytes;
    }
    m_changed.notify_all();
}

std::int64_t PictureBudget::HeldBytes() const {
    const std::lock_guard lock(m_mutex);
    return m_total - m_free;
}

std::int64_t PictureBudget::PeakBytes() const {
    const std::lock_guard lock(m_mutex);
    return m_peak;
}

std::int64_t ReadingBytes(const DecodedPicture& picture) {
    return std::max<std::int64_t>(1, std::int64_t{picture.widthPx} * picture.heightPx *
                                         (picture.grey ? 1 : kReadBytesPerPixel));
}

std::int64_t WholeBytesOfPage(const PageDocument& document, int index) {
    const PageSizePx size = document.SizeOfPage(index);
    return std::max<std::int64_t>(
        1, size.widthPx * size.heightPx * kReadBytesPerPixel + document.WorkingBytesOfPage(index));
}

namespace {

// Memory taken of a budget until the end of the scope.
class BudgetHeld {
  public:
    BudgetHeld(PictureBudget& from, std::int64_t taken) : m_budget(from), m_bytes(taken) {
        if (m_bytes > 0) m_budget.Take(m_bytes);
    }
    ~BudgetHeld() {
        if (m_bytes > 0) m_budget.Give(m_bytes);
    }
    BudgetHeld(const BudgetHeld&) = delete;
    BudgetHeld& operator=(const BudgetHeld&) = delete;
    std::int64_t Bytes() const { return m_bytes; }
    // Gives back what is held, then takes taken.
    void Change(std::int64_t taken) {
        if (m_bytes > 0) m_budget.Give(m_bytes);
        m_bytes = taken;
        if (m_bytes > 0) m_budget.Take(m_bytes);
    }
    // Gives back all but kept, without waiting.
    void KeepOnly(std::int64_t kept) {
        if (kept >= m_bytes) return;
        m_budget.Give(m_bytes - kept);
        m_bytes = kept;
    }

  private:
    PictureBudget& m_budget;
    std::int64_t m_bytes;
};

// Grey levels as the RGB pixels of the same greys.
DecodedPicture AsRgb(DecodedPicture picture) {
    if (!picture.ok() || !picture.grey) return picture;
    DecodedPicture rgb = picture_detail::Blank(picture.widthPx, picture.heightPx);
    if (!rgb.pixels) return picture_detail::TooLargeFailure(picture.widthPx, picture.heightPx);
    const std::size_t count = std::size_t(picture.widthPx) * std::size_t(picture.heightPx);
    for (std::size_t i = 0; i < count; ++i)
        rgb.pixels[i] = 0xFF000000u | std::uint32_t{picture.grey[i]} * 0x010101u;
    rgb.reduction = picture.reduction;
    return rgb;
}

}  // namespace

void LoadPageWithin(const PageDocument& document, int index, PictureBudget& budget,
                    PageLayout layout, const std::function<void(DecodedPicture&)>& read) {
    BudgetHeld held(budget, document.UsualBytesOfPage(index));
    std::optional<DecodedPicture> picture;
    if (held.Bytes() > 0) picture = document.LoadUsualPageForReading(index);
    if (picture) {
        // A page rendered within what pages usually take comes as grey levels where it is
        // grey; those levels are its pixels' own, so that the RGB pixels made of them are
        // the page's.
        if (layout == PageLayout::Rgb) picture = AsRgb(std::move(*picture));
    } else {
        held.Change(WholeBytesOfPage(document, index));
        picture = layout == PageLayout::Rgb ? document.LoadPage(index)
                                            : document.LoadPageForReading(index);
    }
    // Once the page is loaded its decoder or renderer holds nothing of it, and the next pages
    // may start while it is read. What a page usually takes and all it may take both cover
    // its picture while it is read (more than 5 bytes a pixel), so that nothing more is
    // waited for while something is held.
    held.KeepOnly(ReadingBytes(*picture));
    read(*picture);
}

std::size_t PageThreads(const PageDocument& document, int first, std::size_t count,
                        std::size_t threads, std::int64_t budgetBytes) {
    threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
    if (count == 0 || document.UsualBytesOfPage(first) > 0) return threads;
    return std::clamp<std::size_t>(std::size_t(budgetBytes / WholeBytesOfPage(document, first)), 1,
                                   threads);
}

void ReadPagesWithin(WorkerPool& pool, const PageDocument& document,
                     const std::vector<int>& indices, std::size_t threads, PictureBudget& budget,
                     PageLayout layout,
                     const std::function<void(std::size_t, DecodedPicture&)>& read) {
    RunOnDocuments(pool, document, indices.size(), threads,
                   [&](const PageDocument& own, std::size_t i) {
                       LoadPageWithin(own, indices[i], budget, layout,
                                      [&](DecodedPicture& picture) { read(i, picture); });
                   });
}

}  // namespace tarvelon
