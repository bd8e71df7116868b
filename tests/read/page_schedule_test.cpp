#include "read/page_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "picture/decoder_support.h"

namespace tarvelon {
namespace {

// Pages of grey levels (every pixel its page's number) that either fit what a page usually
// takes or need more, as a renderer's; without a usual figure, as a TIFF's. Each load
// notes, while it runs, the memory the scheduler should hold for it, so that what pages
// being loaded at once hold between them can be compared with the budget.
class FakePages final : public PageDocument {
  public:
    struct Shared {
        std::mutex mutex;
        std::int64_t loading = 0, mostLoading = 0;
        std::atomic<int> usualLoads{0}, wholeLoads{0};
    };
    FakePages(int pages, int side, std::int64_t usualBytes, std::vector<int> needMore,
              std::shared_ptr<Shared> shared)
        : m_pages(pages), m_side(side), m_usual(usualBytes), m_needMore(std::move(needMore)),
          m_shared(std::move(shared)) {}

    int PageCount() const override { return m_pages; }
    PageSizePx SizeOfPage(int) const override { return {m_side, m_side}; }
    std::int64_t WorkingBytesOfPage(int) const override { return kWorking; }
    std::int64_t UsualBytesOfPage(int) const override { return m_usual; }
    DecodedPicture LoadPage(int index) const override {
        const Loading loading(*m_shared, WholeBytesOfPage(*this, index));
        ++m_shared->wholeLoads;
        DecodedPicture picture = picture_detail::Blank(m_side, m_side);
        std::fill_n(picture.pixels.get(), m_side * m_side, 0xFF000000u | Level(index) * 0x010101u);
        return picture;
    }
    DecodedPicture LoadPageForReading(int index) const override {
        const Loading loading(*m_shared, WholeBytesOfPage(*this, index));
        ++m_shared->wholeLoads;
        return Grey(index);
    }
    std::optional<DecodedPicture> LoadUsualPageForReading(int index) const override {
        const Loading loading(*m_shared, m_usual);
        ++m_shared->usualLoads;
        if (std::find(m_needMore.begin(), m_needMore.end(), index) != m_needMore.end())
            return std::nullopt;
        return Grey(index);
    }
    std::unique_ptr<PageDocument> Reopen() const override {
        return std::make_unique<FakePages>(m_pages, m_side, m_usual, m_needMore, m_shared);
    }

    static constexpr std::int64_t kWorking = 100000;
    static std::uint8_t Level(int index) { return std::uint8_t(10 + index); }

  private:
    struct Loading {
        Loading(Shared& shared, std::int64_t bytes) : m_shared(shared), m_bytes(bytes) {
            const std::lock_guard lock(m_shared.mutex);
            m_shared.loading += m_bytes;
            m_shared.mostLoading = std::max(m_shared.mostLoading, m_shared.loading);
        }
        ~Loading() {
            const std::lock_guard lock(m_shared.mutex);
            m_shared.loading -= m_bytes;
        }
        Shared& m_shared;
        std::int64_t m_bytes;
    };
    DecodedPicture Grey(int index) const {
        DecodedPicture picture = picture_detail::BlankGrey(m_side, m_side);
        std::fill_n(picture.grey.get(), m_side * m_side, Level(index));
        return picture;
    }

    int m_pages, m_side;
    std::int64_t m_usual;
    std::vector<int> m_needMore;
    std::shared_ptr<Shared> m_shared;
};

// A page comes the same, in either layout, whether it was loaded within what pages usually
// take or again with all its room; while it is read the budget holds only what its picture
// takes to be read, and nothing once it is read.
TEST(PageSchedule, APageComesAlikeHoweverItWasLoadedAndHoldsOnlyItsPictureWhileRead) {
    auto shared = std::make_shared<FakePages::Shared>();
    const FakePages pages(2, 40, 10000, {1}, shared);
    for (const PageLayout layout : {PageLayout::ForReading, PageLayout::Rgb}) {
        for (const int index : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "page " << index << ", layout " << int(layout));
            PictureBudget budget(kReadMemoryBytes);
            bool read = false;
            LoadPageWithin(pages, index, budget, layout, [&](DecodedPicture& picture) {
                read = true;
                ASSERT_TRUE(picture.ok());
                ASSERT_EQ(picture.widthPx, 40);
                EXPECT_EQ(budget.HeldBytes(), ReadingBytes(picture));
                const std::uint8_t level = FakePages::Level(index);
                if (layout == PageLayout::ForReading) {
                    ASSERT_TRUE(picture.grey);
                    EXPECT_EQ(std::count(picture.grey.get(), picture.grey.get() + 1600, level),
                              1600);
                } else {
                    ASSERT_TRUE(picture.pixels);
                    EXPECT_FALSE(picture.grey);
                    EXPECT_EQ(std::count(picture.pixels.get(), picture.pixels.get() + 1600,
                                         0xFF000000u | level * 0x010101u),
                              1600);
                }
            });
            EXPECT_TRUE(read);
            EXPECT_EQ(budget.HeldBytes(), 0);
            // The page that needs more held all it may take while it was loaded again.
            EXPECT_EQ(budget.PeakBytes(), index == 1 ? WholeBytesOfPage(pages, 1) : 10000);
        }
    }
    EXPECT_EQ(shared->usualLoads, 4);
    EXPECT_EQ(shared->wholeLoads, 2);
}

// Many pages on many threads: the pages being loaded at once never hold more between them
// than the budget, though every thread is given pages; every page is read once, in its
// place. A document without a usual figure gets only the threads its whole pages fit.
TEST(PageSchedule, PagesLoadedAtOnceStayWithinTheBudget) {
    struct Case {
        const char* name;
        std::int64_t usualBytes;
        std::vector<int> needMore;  ///< pages over what pages usually take; -1: every one
    };
    WorkerPool pool(8);
    for (const Case& row : {Case{"usual figure, some need more", 20000, {0, 3, 7, 8, 20}},
                            Case{"every page needs more", 20000, {-1}},
                            Case{"no usual figure", 0, {}}}) {
        SCOPED_TRACE(row.name);
        auto shared = std::make_shared<FakePages::Shared>();
        std::vector<int> needMore = row.needMore;
        if (needMore == std::vector<int>{-1}) {
            needMore.clear();
            for (int i = 0; i < 24; ++i) needMore.push_back(i);
        }
        const FakePages pages(24, 60, row.usualBytes, needMore, shared);
        // Room for about three whole pages.
        const std::int64_t whole = WholeBytesOfPage(pages, 0);
        const std::int64_t room = 3 * whole + whole / 2;
        const std::size_t threads = PageThreads(pages, 0, 24, 8, room);
        EXPECT_EQ(threads, row.usualBytes > 0 ? 8u : 3u);
        PictureBudget budget(room);
        std::vector<int> indices;
        for (int i = 0; i < 24; ++i) indices.push_back(i);
        std::vector<int> levels(24, -1);
        ReadPagesWithin(pool, pages, indices, threads, budget, PageLayout::ForReading,
                        [&](std::size_t i, DecodedPicture& picture) {
                            ASSERT_TRUE(picture.ok() && picture.grey);
                            levels[i] = picture.grey[0];
                        });
        for (int i = 0; i < 24; ++i) EXPECT_EQ(levels[std::size_t(i)], FakePages::Level(i));
        EXPECT_LE(shared->mostLoading, room);
        EXPECT_LE(budget.PeakBytes(), room);
        EXPECT_GE(budget.PeakBytes(), row.usualBytes > 0 ? row.usualBytes : whole);
        EXPECT_EQ(budget.HeldBytes(), 0);
    }
}

}  // namespace
}  // namespace tarvelon
