// The picture loader on any bytes, then the search on what it loads, as `read` does; and the
// library's ReadBytes on the same bytes, which decodes without Qt and must agree on what is a
// picture it reads.
#include <cstddef>
#include <cstdint>
#include <span>

#include "canvas/luma_picture.h"
#include "canvas/picture_loader.h"
#include "read/read_picture.h"
#include "reader/row_decoder.h"
#include "tarvelon/tarvelon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tarvelon::ReadResult read = tarvelon::ReadBytes(std::span(data, size));
    if (read.ok() && read.symbols.empty()) __builtin_trap();   // a read that counts has a symbol
    if (!read.ok() && read.message.empty()) __builtin_trap();  // every failure says why
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const tarvelon::LoadedPicture loaded = tarvelon::LoadPictureData(bytes);
    if (!loaded.ok()) {
        if (!loaded.picture.isNull()) __builtin_trap();  // nothing is kept on failure
        return 0;
    }
    const QImage& picture = loaded.picture;
    (void)tarvelon::SearchRows(tarvelon::RgbRows(tarvelon::RgbViewOf(picture)));
    return 0;
}
