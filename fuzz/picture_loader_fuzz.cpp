// The picture loader on any bytes, then the search on what it loads, as `read` does.
#include <cstddef>
#include <cstdint>

#include "canvas/picture_loader.h"
#include "cli/read_picture.h"
#include "reader/row_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const tarvelon::LoadedPicture loaded = tarvelon::LoadPictureData(bytes);
    if (!loaded.ok()) {
        if (!loaded.picture.isNull()) __builtin_trap();  // nothing is kept on failure
        return 0;
    }
    const QImage& picture = loaded.picture;
    (void)tarvelon::SearchRows(tarvelon::RgbRows(
        reinterpret_cast<const std::uint32_t*>(picture.constBits()), picture.width(),
        picture.height(), picture.bytesPerLine() / qsizetype(sizeof(std::uint32_t))));
    return 0;
}
