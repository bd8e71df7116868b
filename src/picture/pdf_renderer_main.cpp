// tarvelon-pdf: the PDF renderer, poppler's C++ library in a process of its own, so that only
// a PDF loads poppler and its libraries, and a page that takes more time or memory than it
// may ends with this process, not the program that reads it (pdf_protocol.h).
#include <fcntl.h>
#include <malloc.h>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "picture/pdf_protocol.h"

#if !defined(__SANITIZE_ADDRESS__)
// Every allocation of this process, poppler's and its libraries' included, passes through
// these, so that a page rendered within less memory than a page may take knows whether
// anything of it went without (poppler draws on without an image or a group it could not
// allocate). Sanitized builds keep the sanitizer's allocator.
namespace {
volatile bool allocationFailed = false;

void* Noted(void* allocated, std::size_t size) {
    if (!allocated && size > 0) allocationFailed = true;
    return allocated;
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);

void* malloc(std::size_t size) noexcept { return Noted(__libc_malloc(size), size); }
void* calloc(std::size_t count, std::size_t size) noexcept {
    return Noted(__libc_calloc(count, size), count * size + (count > 0 && size > 0));
}
void* realloc(void* old, std::size_t size) noexcept {
    return Noted(__libc_realloc(old, size), size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return Noted(__libc_memalign(alignment, size), size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return memalign(alignment, size);
}
void* valloc(std::size_t size) noexcept { return Noted(__libc_valloc(size), size); }
void* pvalloc(std::size_t size) noexcept { return Noted(__libc_pvalloc(size), size + 1); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* const allocated = memalign(alignment, size);
    if (!allocated && size > 0) return ENOMEM;
    *out = allocated;
    return 0;
}
}

namespace {
constexpr bool kKnowsFailedAllocations = true;
bool AllocationFailedSinceLastAsked() {
    const bool failed = allocationFailed;
    allocationFailed = false;
    return failed;
}
}  // namespace
#else
namespace {
// The sanitizer's allocator cannot say: every page is rendered with all its room.
constexpr bool kKnowsFailedAllocations = false;
bool AllocationFailedSinceLastAsked() { return false; }
}  // namespace
#endif

namespace {

using namespace tarvelon;

bool ReadAll(void* out, std::size_t size) {
    auto* at = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t got = ::read(STDIN_FILENO, at, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= std::size_t(got);
    }
    return true;
}

bool WriteAll(const void* data, std::size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = ::send(STDOUT_FILENO, at, size, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += wrote;
        size -= std::size_t(wrote);
    }
    return true;
}

template <typename T>
bool Put(T value) {
    return WriteAll(&value, sizeof value);
}

// Points are 1/72 inch; a page of W points is W * dpi / 72 pixels, rounded to the nearest as
// poppler sizes its bitmap.
std::int64_t PointsToPx(double points, int dpi) {
    return std::int64_t(points * dpi / 72.0 + 0.5);
}

// The crop box, turned with the page.
void SizeOf(const poppler::page& page, int dpi, std::int64_t* w, std::int64_t* h) {
    const poppler::rectf box = page.page_rect(poppler::crop_box);
    const auto orientation = page.orientation();
    const bool turned =
        orientation == poppler::page::landscape || orientation == poppler::page::seascape;
    *w = PointsToPx(turned ? box.height() : box.width(), dpi);
    *h = PointsToPx(turned ? box.width() : box.height(), dpi);
}

// The address space this process holds now, in bytes.
std::int64_t AddressSpaceBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    if (statm) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return std::int64_t(pages) * ::sysconf(_SC_PAGESIZE);
}

void Limit(int resource, rlim_t soft) {
    rlimit limit{};
    ::getrlimit(resource, &limit);
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? soft : std::min(soft, limit.rlim_max);
    ::setrlimit(resource, &limit);
}

// After a page: the memory it took goes back to the system, so that what the renderer holds
// while the program reads the page is what it held before, and the next page's limit counts
// from there.
void GiveBack(std::int64_t openLimit) {
    ::malloc_trim(0);
    Limit(RLIMIT_AS, rlim_t(openLimit));
}

// A pixel flattened over white paper.
std::uint32_t Opaque(std::uint32_t p) {
    const unsigned a = p >> 24;
    if (a == 255) return p;
    const auto over = [a](unsigned c) { return std::min(255u, c + 255 - a); };
    return 0xFF000000u | over((p >> 16) & 0xFF) << 16 | over((p >> 8) & 0xFF) << 8 |
           over(p & 0xFF);
}

// Whether red, green and blue are the same in every pixel of the row, once flattened.
bool AllGrey(const std::uint32_t* row, int widthPx) {
    std::uint32_t notGrey = 0;
    for (int x = 0; x < widthPx; ++x) {
        const std::uint32_t p = Opaque(row[x]);
        notGrey |= (p & 0xFFFFFF) ^ ((p & 0xFF) * 0x010101u);
    }
    return notGrey == 0;
}

// Poppler reports repairs of a damaged file on standard error; the reader has its own words.
void IgnoreMessage(const std::string&, void*) {}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// A page over its memory is refused by an allocation that fails, as without the sanitizer,
// not by the sanitizer's own report of running out (seconds of symbolising per page).
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

int main() {
    poppler::set_debug_error_function(IgnoreMessage, nullptr);
#if !defined(__SANITIZE_ADDRESS__)
    // What poppler or the C library say of a page that ran out of memory is not the user's
    // business: the page's report says it. (Sanitized builds keep their reports.)
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
#endif
    Limit(RLIMIT_AS, rlim_t(AddressSpaceBytes() + kPdfOpenBytes));
    std::uint64_t size = 0;
    std::int32_t dpi = 0;
    if (!ReadAll(&size, sizeof size) || size > (std::uint64_t{1} << 31)) return 1;
    std::vector<char> bytes(size);
    std::int32_t passwordBytes = 0;
    if (!ReadAll(bytes.data(), size) || !ReadAll(&dpi, sizeof dpi) ||
        !ReadAll(&passwordBytes, sizeof passwordBytes) || passwordBytes < 0 ||
        passwordBytes > kMaxPdfPasswordBytes)
        return 1;
    std::string password(std::size_t(passwordBytes), '\0');
    if (!ReadAll(password.data(), password.size())) return 1;
    // The one password opens a document locked with either of its two.
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), int(bytes.size()), password, password));
    PdfError error = PdfError::None;
    if (!document)
        error = password.empty() ? PdfError::Damaged : PdfError::WrongPassword;
    else if (document->is_locked())
        error = password.empty() ? PdfError::Encrypted : PdfError::WrongPassword;
    else if (document->pages() <= 0) error = PdfError::NoPages;
    if (!Put(error) || !Put(std::int32_t(error == PdfError::None ? document->pages() : 0)) ||
        error != PdfError::None)
        return 0;
    const std::int64_t openLimit = AddressSpaceBytes() + kPdfOpenBytes;
    for (;;) {
        char op = 0;
        std::int32_t index = 0;
        if (!ReadAll(&op, 1) || !ReadAll(&index, sizeof index)) return 0;
        const std::unique_ptr<poppler::page> page(
            index >= 0 && index < document->pages() ? document->create_page(index) : nullptr);
        std::int64_t w = 0, h = 0;
        if (page) SizeOf(*page, dpi, &w, &h);
        if (op == kSizeOp) {
            if (!Put(w) || !Put(h)) return 0;
            continue;
        }
        std::int64_t memoryBytes = 0;
        if ((op != kRenderOp && op != kRenderGreyOp && op != kRenderUsualOp) ||
            !ReadAll(&memoryBytes, sizeof memoryBytes))
            return 1;
        const bool greyAsked = op != kRenderOp;
        if (!page) {
            if (!Put(kRenderFailed)) return 0;
            continue;
        }
        if (op == kRenderUsualOp && !kKnowsFailedAllocations) {
            if (!Put(kRenderNeedsMemory)) return 0;
            continue;
        }
        // Over its memory poppler's allocations fail and this process ends; over its processor
        // time the profiling timer's signal ends it.
        Limit(RLIMIT_AS, rlim_t(AddressSpaceBytes() + memoryBytes));
        itimerval budget{};
        budget.it_value.tv_sec = kPdfPageMilliseconds / 1000;
        budget.it_value.tv_usec = kPdfPageMilliseconds % 1000 * 1000;
        ::setitimer(ITIMER_PROF, &budget, nullptr);
        AllocationFailedSinceLastAsked();
        poppler::page_renderer renderer;
        // Without anti-aliasing, so that vector bars stay pure black, on white paper.
        renderer.set_render_hints(0);
        renderer.set_image_format(poppler::image::format_argb32);
        poppler::image image = renderer.render_page(page.get(), dpi, dpi);
        const itimerval stopped{};
        ::setitimer(ITIMER_PROF, &stopped, nullptr);
        // A page short of an allocation is not the page: within what pages usually take it
        // is rendered again with all its room, and with all its room it is over its memory.
        if (AllocationFailedSinceLastAsked()) {
            image = poppler::image();
            GiveBack(openLimit);
            if (!Put(op == kRenderUsualOp ? kRenderNeedsMemory : kRenderOutOfMemory)) return 0;
            continue;
        }
        if (!image.is_valid() || image.width() <= 0 || image.height() <= 0) {
            GiveBack(openLimit);
            if (!Put(kRenderFailed)) return 0;
            continue;
        }
        const std::int32_t iw = image.width(), ih = image.height();
        const auto rowOf = [&image](int y) {
            return reinterpret_cast<const std::uint32_t*>(
                image.const_data() + std::size_t(y) * std::size_t(image.bytes_per_row()));
        };
        // A page asked for as grey comes as levels when every pixel is grey, so that the
        // reader compares the same values it would compare of its colours.
        bool levels = greyAsked;
        for (int y = 0; levels && y < ih; ++y) levels = AllGrey(rowOf(y), iw);
        if (!Put(std::int32_t{0}) || !Put(iw) || !Put(ih)) return 0;
        if (greyAsked && !Put(std::uint8_t(levels))) return 0;
        std::vector<std::uint32_t> row(static_cast<std::size_t>(iw));
        std::vector<std::uint8_t> grey(levels ? static_cast<std::size_t>(iw) : 0);
        for (int y = 0; y < ih; ++y) {
            const std::uint32_t* in = rowOf(y);
            if (levels) {
                for (int x = 0; x < iw; ++x) grey[std::size_t(x)] = std::uint8_t(Opaque(in[x]));
                if (!WriteAll(grey.data(), grey.size())) return 0;
                continue;
            }
            for (int x = 0; x < iw; ++x) row[std::size_t(x)] = Opaque(in[x]);
            if (!WriteAll(row.data(), row.size() * 4)) return 0;
        }
        image = poppler::image();
        std::vector<std::uint32_t>().swap(row);
        std::vector<std::uint8_t>().swap(grey);
        GiveBack(openLimit);
    }
}
