#include "picture/decoder_support.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace tarvelon {
namespace picture_detail {
namespace {

// The kernel's large pages on x86-64.
constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

// A new picture's memory is first touched by the decoder, and each page of it costs a fault
// (and the kernel's clearing) then: in 2 MB pages that is one fault where 4 KB pages take
// 512. Asked for over the whole 2 MB pages inside the block; where the system gives large
// pages only on request (transparent huge pages "madvise"), this is that request, and where
// it gives none the call changes nothing.
void AskForHugePages(void* block, std::size_t bytes) {
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (at + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::uintptr_t end = (at + bytes) & ~(kHugePageBytes - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

thread_local bool t_mappedFile = false;

}  // namespace

void ReleaseRead(const std::uint8_t* from, const std::uint8_t* to) {
    if (!t_mappedFile) return;
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) & ~(kPage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

DecodedPicture Failure(PictureError error, std::string detail) {
    DecodedPicture failed;
    failed.error = error;
    failed.detail = std::move(detail);
    return failed;
}

DecodedPicture Truncated() {
    return Failure(PictureError::Corrupt, "data ends before the picture does");
}

bool TooLarge(std::int64_t width, std::int64_t height) {
    return width > kMaxPictureSidePx || height > kMaxPictureSidePx ||
           width * height > kMaxPicturePixels;
}

DecodedPicture TooLargeFailure(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
    std::string detail = std::to_string(width) + " x " + std::to_string(height);
    if (width > kMaxPictureSidePx || height > kMaxPictureSidePx)
        detail += ", more than " + std::to_string(kMaxPictureSidePx) + " pixels a side";
    else if (width * height > maxPixels)
        detail += ", more than " + std::to_string(maxPixels >> 20) + " megapixels";
    return Failure(PictureError::TooLarge, std::move(detail));
}

bool Reducible(std::int64_t width, std::int64_t height) {
    return width <= kMaxPictureSidePx && height <= kMaxPictureSidePx &&
           width * height <= kMaxReducedPicturePixels &&
           ((width + 1) / 2) * ((height + 1) / 2) <= kMaxPicturePixels;
}

DecodedPicture Blank(int widthPx, int heightPx) {
    DecodedPicture picture;
    // Every pixel is written by the decoder: no time is spent clearing them first.
    const std::size_t count = std::size_t(widthPx) * std::size_t(heightPx);
    picture.pixels.reset(new (std::nothrow) std::uint32_t[count]);
    if (picture.pixels) AskForHugePages(picture.pixels.get(), count * sizeof(std::uint32_t));
    picture.widthPx = widthPx;
    picture.heightPx = heightPx;
    return picture;
}

DecodedPicture BlankGrey(int widthPx, int heightPx) {
    DecodedPicture picture;
    picture.grey.reset(new (std::nothrow)
                           std::uint8_t[std::size_t(widthPx) * std::size_t(heightPx)]);
    picture.widthPx = widthPx;
    picture.heightPx = heightPx;
    return picture;
}

bool GreyLevels(const std::uint32_t* pixels, std::uint8_t* grey, int widthPx) {
    std::uint32_t notGrey = 0;
    for (int x = 0; x < widthPx; ++x) {
        const std::uint32_t p = pixels[x];
        const std::uint32_t blue = p & 0xFF;
        // Zero exactly when red, green and blue are the same.
        notGrey |= (p & 0xFFFFFF) ^ (blue * 0x010101u);
        grey[x] = std::uint8_t(blue);
    }
    return notGrey == 0;
}

bool WidenToRgb(DecodedPicture& picture, int firstRow, int endRow) {
    DecodedPicture colour = Blank(picture.widthPx, picture.heightPx);
    if (!colour.pixels) return false;
    const std::size_t width = std::size_t(picture.widthPx);
    for (int y = firstRow; y < endRow; ++y) {
        const std::uint8_t* in = picture.grey.get() + std::size_t(y) * width;
        std::uint32_t* out = colour.pixels.get() + std::size_t(y) * width;
        for (std::size_t x = 0; x < width; ++x) out[x] = 0xFF000000u | in[x] * 0x010101u;
    }
    picture.grey.reset();
    picture.pixels = std::move(colour.pixels);
    return true;
}

}  // namespace picture_detail

MappedFileDecoding::MappedFileDecoding() : m_before(picture_detail::t_mappedFile) {
    picture_detail::t_mappedFile = true;
}
MappedFileDecoding::~MappedFileDecoding() { picture_detail::t_mappedFile = m_before; }

}  // namespace tarvelon
