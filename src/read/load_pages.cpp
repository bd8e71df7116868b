#include "read/load_pages.h"

namespace tarvelon {
namespace {

// A file of one picture, decoded when its page is loaded.
class SinglePicture final : public PagesForRead {
  public:
    explicit SinglePicture(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    int PageCount() const override { return 1; }
    DecodedPicture LoadPage(int) const override { return DecodePicture(m_bytes); }

  private:
    std::span<const std::uint8_t> m_bytes;
};

}  // namespace

OpenedForRead LoadPagesForRead(std::span<const std::uint8_t> bytes, int /*dpi*/) {
    OpenedForRead opened;
    if (FormatOf(bytes) == PictureFormat::Other) {
        opened.error = PictureError::NotAPicture;
        return opened;
    }
    opened.pages = std::make_unique<SinglePicture>(bytes);
    return opened;
}

}  // namespace tarvelon
