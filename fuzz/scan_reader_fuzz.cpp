// The scan reader on luminance pictures of any content and size up to 256 x 256.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scan/scan_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int width = 1 + data[0];
    const int height = 1 + data[1];
    // The rest of the input, repeated, fills the picture; a row may be padded.
    const std::ptrdiff_t stride = width + (size > 2 ? data[2] % 4 : 0);
    std::vector<std::uint8_t> pixels(std::size_t(stride) * height, 255);
    if (size > 3) {
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = data[3 + i % (size - 3)];
    }
    tarvelon::LumaView view;
    view.pixels = pixels.data();
    view.widthPx = width;
    view.heightPx = height;
    view.strideBytes = stride;
    const tarvelon::ScanResult result = tarvelon::ScanPicture(view);
    // Either symbols or a reason, never both or neither.
    if (result.symbols.empty() == result.failure.empty()) __builtin_trap();
    return 0;
}
