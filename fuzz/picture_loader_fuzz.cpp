// The picture loader on any bytes, then the search on what it loads, as `read` does.
#include <cstddef>
#include <cstdint>

#include "canvas/picture_loader.h"
#include "canvas/qimage_canvas.h"
#include "cli/find_symbol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const tarvelon::LoadedPicture loaded = tarvelon::LoadPictureData(bytes);
    if (!loaded.ok()) {
        if (!loaded.picture.isNull()) __builtin_trap();  // nothing is kept on failure
        return 0;
    }
    tarvelon::QImageCanvas canvas;
    canvas.SetPicture(loaded.picture);
    (void)tarvelon::FindSymbol(canvas);
    return 0;
}
