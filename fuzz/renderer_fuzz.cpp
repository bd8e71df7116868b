// The renderer on any UTF-16 text: data it accepts must read back exactly through DecodeRow,
// and text it refuses must leave no bars. The library's Draw on the same bytes as UTF-8: what
// it draws, its Read reads back exactly, and what it refuses it names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "reader/decode_row.h"
#include "render/draw_barcode.h"
#include "support/memory_canvas.h"
#include "symbology/code39.h"
#include "tarvelon/tarvelon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte holds the three options; then code units, low byte first.
    tarvelon::BarOptions options;
    options.PrintOptimize = data[0] & 1;
    options.HumanReadable = (data[0] >> 1) & 1;
    options.CheckChar = (data[0] >> 2) & 1;
    std::u16string text;
    for (std::size_t i = 1; i + 1 < size && text.size() < 80; i += 2)
        text += char16_t(data[i] | (data[i + 1] << 8));

    // Wide enough for every character of the longest data, check character and quiet zone.
    const int width = 20 + int(text.size() + 3) * 21 + 40;
    tarvelon::testing::MemoryCanvas canvas(width, 63);
    tarvelon::DrawBarcode(canvas, text, options);

    std::u16string expected;
    long long valueSum = 0;
    bool valid = !text.empty();
    for (char16_t c : text) {
        const char16_t upper = tarvelon::AsciiUpperCase(c);
        const int value = tarvelon::CharValue(upper, false);
        if (value == tarvelon::kInvalidChar) {
            valid = false;
            break;
        }
        expected += upper;
        valueSum += value;
    }
    if (valid && options.CheckChar)
        expected += tarvelon::Code39Chars[std::size_t(tarvelon::CheckValue(valueSum))];

    const std::u16string read = tarvelon::DecodeRow(canvas, 19, 25);
    if (valid ? read != expected : !tarvelon::IsReadError(read)) __builtin_trap();

    // Bars only: the text line's font would bring fontconfig's caches, which outlive a run.
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1),
                                 std::min<std::size_t>(size - 1, 80));
    tarvelon::DrawOptions drawOptions;
    drawOptions.humanReadable = false;
    drawOptions.printOptimize = options.PrintOptimize;
    drawOptions.scale = 1 + data[0] % 3;
    const tarvelon::Drawing drawing = tarvelon::Draw(bytes, drawOptions);
    if (!drawing.ok()) {
        if (drawing.message.empty() || !drawing.pixels.empty()) __builtin_trap();
        return 0;
    }
    std::string upper(bytes);
    for (char& c : upper) c = char(tarvelon::AsciiUpperCase(char16_t(std::uint8_t(c))));
    const tarvelon::ReadResult back = tarvelon::Read(drawing.View());
    if (!back.ok() || back.symbols.size() != 1 || back.symbols[0].raw != upper) __builtin_trap();
    return 0;
}
