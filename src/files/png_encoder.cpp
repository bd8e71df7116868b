#include "files/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace tarvelon {
namespace {

// A drawing is mostly rows equal to the row above. Packed at 1 to 4 bits a pixel (bars
// without text), its rows are short, and unfiltered each repeated row is a copy of the one
// before, which zlib's matching finds and codes in a few bits per row. At 8 bits
// (anti-aliased text) the rows are long: a row equal to the one above, filtered against it
// ("Up"), becomes a run of zeros, and the others, left as they are, are mostly runs of
// white around the glyphs (smaller than filtered Up). There a deflate stream of literals
// and distance-1 matches, written here with a Huffman code made for each picture, is faster
// than zlib's run-length strategy or libdeflate's fastest level at about their size (the
// figures are in docs/speed.md): either library would cost a batch more processor time
// than zint takes.
constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterUp = 2;
constexpr std::uint8_t kColourGrey = 0;
constexpr std::uint8_t kColourRgb = 2;
constexpr std::uint8_t kColourPalette = 3;
constexpr std::uint8_t kPhysUnitMetre = 1;
constexpr std::size_t kMaxPaletteSize = 256;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
constexpr int kPackedLevel = 6;
constexpr std::size_t kKeptBufferBytes = std::size_t(1) << 20;
// Signature, IHDR, pHYs, the IDAT chunk's frame and IEND, rounded up.
constexpr std::size_t kChunksBytes = 128;

int Red(std::uint32_t rgb) { return int((rgb >> 16) & 0xFFu); }
int Green(std::uint32_t rgb) { return int((rgb >> 8) & 0xFFu); }
int Blue(std::uint32_t rgb) { return int(rgb & 0xFFu); }
std::uint32_t Rgb(int red, int green, int blue) {
    return 0xFF000000u | std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | std::uint32_t(blue);
}

void StoreBigEndian(std::uint32_t value, std::uint8_t* out) {
    out[0] = std::uint8_t(value >> 24);
    out[1] = std::uint8_t(value >> 16);
    out[2] = std::uint8_t(value >> 8);
    out[3] = std::uint8_t(value);
}

void StoreLittleEndian(std::uint32_t value, std::uint8_t* out) {
    out[0] = std::uint8_t(value);
    out[1] = std::uint8_t(value >> 8);
    out[2] = std::uint8_t(value >> 16);
    out[3] = std::uint8_t(value >> 24);
}

// Appends size bytes; the file's room is reserved beforehand.
void Append(std::vector<std::uint8_t>& out, const void* bytes, std::size_t size) {
    const std::size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, bytes, size);
}

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[4];
    StoreBigEndian(value, bytes);
    Append(out, bytes, 4);
}

const std::uint32_t* Row(const RgbView& image, int y) { return image.Row(y); }

bool SameRow(const RgbView& image, int y) {
    return y > 0 && std::memcmp(Row(image, y), Row(image, y - 1),
                                std::size_t(image.widthPx) * sizeof(std::uint32_t)) == 0;
}

// Which rows equal the row above, looked at once for both the count and the packing.
class RepeatedRows {
  public:
    explicit RepeatedRows(const RgbView& image) : m_same(std::size_t(image.heightPx)) {
        for (int y = 0; y < image.heightPx; ++y) m_same[std::size_t(y)] = SameRow(image, y);
    }
    bool operator()(int y) const { return m_same[std::size_t(y)] != 0; }

  private:
    std::vector<std::uint8_t> m_same;
};

bool IsGrey(std::uint32_t rgb) { return ((rgb ^ (rgb >> 8)) & 0xFFFFu) == 0; }

// The distinct colours of an image (as 0xRRGGBB, ascending), up to one more than a palette
// holds, and whether they are all grey.
struct Colours {
    std::vector<std::uint32_t> distinct;
    bool grey = true;
    bool FitPalette() const { return distinct.size() <= kMaxPaletteSize; }
};

// The general count, for pictures with colour in them.
Colours CountAnyColours(const RgbView& image, const RepeatedRows& repeated) {
    // Greys are counted in a table of levels, the rest in a sorted list.
    std::array<bool, 256> greySeen{};
    std::vector<std::uint32_t> others;
    const int width = image.widthPx, height = image.heightPx;
    std::uint32_t last = 0;
    bool haveLast = false;
    for (int y = 0; y < height; ++y) {
        if (repeated(y)) continue;
        const auto* row = Row(image, y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = row[x] & 0xFFFFFFu;
            if (haveLast && rgb == last) continue;
            last = rgb;
            haveLast = true;
            if (IsGrey(rgb)) {
                greySeen[Blue(rgb)] = true;
                continue;
            }
            const auto at = std::lower_bound(others.begin(), others.end(), rgb);
            if (at != others.end() && *at == rgb) continue;
            // Past a palette's size only greyness was still to be learnt.
            if (others.size() > kMaxPaletteSize) return {std::move(others), false};
            others.insert(at, rgb);
        }
    }
    Colours colours;
    colours.grey = others.empty();
    for (int level = 0; level < 256; ++level) {
        if (greySeen[std::size_t(level)])
            colours.distinct.push_back(Rgb(level, level, level) & 0xFFFFFFu);
    }
    colours.distinct.insert(colours.distinct.end(), others.begin(), others.end());
    std::sort(colours.distinct.begin(), colours.distinct.end());
    return colours;
}

Colours CountColours(const RgbView& image, const RepeatedRows& repeated) {
    // A drawing has only greys: each new row is marked into a table of levels without a
    // branch per pixel (anti-aliased text changes level at almost every pixel), and only a
    // picture with colour in it is counted again the general way.
    std::array<std::uint8_t, 256> greySeen{};
    const int width = image.widthPx, height = image.heightPx;
    std::uint32_t notGrey = 0;
    for (int y = 0; y < height && notGrey == 0; ++y) {
        if (repeated(y)) continue;
        const auto* row = Row(image, y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = row[x];
            notGrey |= (rgb ^ (rgb >> 8)) & 0xFFFFu;
            greySeen[rgb & 0xFFu] = 1;
        }
    }
    if (notGrey != 0) return CountAnyColours(image, repeated);
    Colours colours;
    for (int level = 0; level < 256; ++level) {
        if (greySeen[std::size_t(level)])
            colours.distinct.push_back(Rgb(level, level, level) & 0xFFFFFFu);
    }
    return colours;
}

// How the pixels become samples: PNG colour type, bits per sample, and for a palette the
// colours it holds.
struct Layout {
    std::uint8_t colourType = kColourRgb;
    int bitDepth = 8;
    std::vector<std::uint32_t> palette;
    int channels() const { return colourType == kColourRgb ? 3 : 1; }
};

int DepthFor(std::size_t count) { return count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8; }

Layout ChooseLayout(const Colours& colours) {
    Layout layout;
    if (colours.grey) {
        // Grey at depth d holds the levels k * 255 / (2^d - 1) exactly.
        for (int depth : {1, 2, 4}) {
            const int step = 255 / ((1 << depth) - 1);
            if (std::all_of(colours.distinct.begin(), colours.distinct.end(),
                            [&](std::uint32_t rgb) { return Blue(rgb) % step == 0; })) {
                layout.colourType = kColourGrey;
                layout.bitDepth = depth;
                return layout;
            }
        }
        // A few arbitrary levels go smaller as a palette.
        if (colours.distinct.size() <= 16) {
            layout.colourType = kColourPalette;
            layout.bitDepth = DepthFor(colours.distinct.size());
            layout.palette = colours.distinct;
            return layout;
        }
        layout.colourType = kColourGrey;
        return layout;
    }
    if (colours.FitPalette()) {
        layout.colourType = kColourPalette;
        layout.bitDepth = DepthFor(colours.distinct.size());
        layout.palette = colours.distinct;
    }
    return layout;
}

// Turns one image row into its samples, packed most significant bits first as PNG wants.
class RowPacker {
  public:
    explicit RowPacker(const Layout& layout) : m_layout(layout) {
        if (layout.colourType == kColourGrey) {
            const int step = 255 / ((1 << layout.bitDepth) - 1);
            for (int level = 0; level < 256; ++level)
                m_greySample[std::size_t(level)] = std::uint8_t(level / step);
        } else if (layout.colourType == kColourPalette) {
            for (std::size_t i = 0; i < layout.palette.size(); ++i) {
                const std::uint32_t rgb = layout.palette[i];
                if (IsGrey(rgb)) m_greySample[Blue(rgb)] = std::uint8_t(i);
            }
        }
    }

    void Pack(const std::uint32_t* row, int width, std::uint8_t* out) {
        if (m_layout.colourType == kColourRgb) {
            for (int x = 0; x < width; ++x) {
                *out++ = std::uint8_t(Red(row[x]));
                *out++ = std::uint8_t(Green(row[x]));
                *out++ = std::uint8_t(Blue(row[x]));
            }
            return;
        }
        const int depth = m_layout.bitDepth;
        if (depth == 8 && m_layout.colourType == kColourGrey) {
            // Every pixel is grey: its blue byte is the level.
            for (int x = 0; x < width; ++x) out[x] = std::uint8_t(row[x]);
            return;
        }
        if (depth == 8) {
            for (int x = 0; x < width; ++x) out[x] = Sample(row[x]);
            return;
        }
        const int perByte = 8 / depth;
        for (int x = 0; x < width; x += perByte) {
            std::uint8_t byte = 0;
            const int end = std::min(width, x + perByte);
            for (int i = x; i < end; ++i)
                byte |= std::uint8_t(Sample(row[i]) << (8 - depth * (i - x + 1)));
            *out++ = byte;
        }
    }

  private:
    std::uint8_t Sample(std::uint32_t rgb) {
        if (IsGrey(rgb)) return m_greySample[Blue(rgb)];
        rgb &= 0xFFFFFFu;
        if (rgb != m_lastColour || !m_haveLast) {
            const auto& palette = m_layout.palette;
            m_lastIndex = std::uint8_t(std::lower_bound(palette.begin(), palette.end(), rgb) -
                                       palette.begin());
            m_lastColour = rgb;
            m_haveLast = true;
        }
        return m_lastIndex;
    }

    const Layout& m_layout;
    // The sample of each grey level: the level scaled to the depth, or its palette index.
    std::array<std::uint8_t, 256> m_greySample{};
    std::uint32_t m_lastColour = 0;
    std::uint8_t m_lastIndex = 0;
    bool m_haveLast = false;
};

// Writes bits least significant first, as deflate packs them, into a buffer large enough
// for everything written.
class BitWriter {
  public:
    explicit BitWriter(std::uint8_t* out) : m_out(out) {}
    void Put(std::uint32_t bits, int count) {
        m_buffer |= std::uint64_t(bits) << m_count;
        m_count += count;
        if (m_count >= 32) {
            StoreLittleEndian(std::uint32_t(m_buffer), m_out);
            m_out += 4;
            m_buffer >>= 32;
            m_count -= 32;
        }
    }
    // Writes out what is left, padded to a whole byte; returns the end of the output.
    std::uint8_t* Finish() {
        for (; m_count > 0; m_count -= 8) {
            *m_out++ = std::uint8_t(m_buffer);
            m_buffer >>= 8;
        }
        m_count = 0;
        return m_out;
    }

  private:
    std::uint8_t* m_out;
    std::uint64_t m_buffer = 0;
    int m_count = 0;
};

struct HuffmanCode {
    std::uint16_t bits;  // already reversed, ready for BitWriter::Put
    std::uint8_t length;
};

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kEndOfBlock = 256;
constexpr int kFirstLengthSymbol = 257;
// Literals 0..255, the end of block and the length symbols 257..285.
constexpr int kLiteralSymbols = 286;
constexpr int kFixedLiteralSymbols = 288;
constexpr int kMaxCodeBits = 15;
constexpr int kCodeLengthSymbols = 19;
constexpr int kMaxCodeLengthBits = 7;
// A stream's only distance is 1 (distance code 0). A code of two symbols of one bit each is
// complete, which every decoder takes; one symbol alone would be an incomplete code.
constexpr int kDistanceSymbols = 2;
// The order in which a dynamic block gives the lengths of the code-length code.
constexpr int kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

// The low `length` bits of code in reverse order: deflate sends Huffman codes from their
// most significant bit, BitWriter from the least.
std::uint16_t Reversed(std::uint32_t code, int length) {
    static const std::array<std::uint8_t, 256> kReversedByte = [] {
        std::array<std::uint8_t, 256> table{};
        for (int b = 0; b < 256; ++b) {
            for (int i = 0; i < 8; ++i)
                table[std::size_t(b)] |= std::uint8_t(((b >> i) & 1) << (7 - i));
        }
        return table;
    }();
    const std::uint32_t reversed16 =
        std::uint32_t(kReversedByte[code & 0xFFu]) << 8 | kReversedByte[(code >> 8) & 0xFFu];
    return std::uint16_t(reversed16 >> (16 - length));
}

// The canonical code of deflate for the given code lengths (0: symbol not used).
void CanonicalCodes(const std::uint8_t* lengths, int symbols, HuffmanCode* codes) {
    std::array<std::uint32_t, kMaxCodeBits + 2> count{}, next{};
    for (int s = 0; s < symbols; ++s) ++count[lengths[s]];
    count[0] = 0;
    std::uint32_t code = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        code = (code + count[std::size_t(bits - 1)]) << 1;
        next[std::size_t(bits)] = code;
    }
    for (int s = 0; s < symbols; ++s) {
        const int length = lengths[s];
        codes[s] = {length ? Reversed(next[std::size_t(length)]++, length) : std::uint16_t(0),
                    std::uint8_t(length)};
    }
}

// The fixed literal/length code of deflate, symbol by symbol.
const std::array<HuffmanCode, kFixedLiteralSymbols>& FixedLiteralCodes() {
    static const std::array<HuffmanCode, kFixedLiteralSymbols> codes = [] {
        std::array<std::uint8_t, kFixedLiteralSymbols> lengths{};
        for (int s = 0; s < kFixedLiteralSymbols; ++s)
            lengths[std::size_t(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        std::array<HuffmanCode, kFixedLiteralSymbols> table{};
        CanonicalCodes(lengths.data(), kFixedLiteralSymbols, table.data());
        return table;
    }();
    return codes;
}

// Code lengths of a Huffman code for the symbols' counts, none longer than maxBits; a symbol
// not counted gets 0. Each round builds the code from weights sorted ascending with two
// queues (leaves, and the merged nodes, which come out in ascending order too); a code
// too long is built again from halved weights, which flattens it.
// Precondition: symbols <= kLiteralSymbols.
void HuffmanLengths(const std::uint32_t* counts, int symbols, int maxBits, std::uint8_t* lengths) {
    constexpr int kNodes = 2 * kLiteralSymbols;
    std::array<std::uint64_t, kLiteralSymbols> weight{};
    std::copy_n(counts, symbols, weight.begin());
    // A code needs two symbols; a lone one gets a partner that is never written.
    int used = int(std::count_if(weight.begin(), weight.begin() + symbols,
                                 [](std::uint64_t w) { return w > 0; }));
    for (int s = 0; s < symbols && used < 2; ++s) {
        if (weight[std::size_t(s)] == 0) weight[std::size_t(s)] = 1, ++used;
    }
    // Leaves as weight and symbol in one key, so that a plain sort orders them.
    std::array<std::uint64_t, kLiteralSymbols> leaves;
    std::array<std::uint64_t, kNodes> nodeWeight;
    std::array<std::uint16_t, kNodes> left, right;
    std::array<std::uint8_t, kNodes> depth;
    for (;;) {
        int n = 0;
        for (int s = 0; s < symbols; ++s) {
            if (weight[std::size_t(s)] > 0)
                leaves[std::size_t(n++)] = (weight[std::size_t(s)] << 9) | std::uint64_t(s);
        }
        std::sort(leaves.begin(), leaves.begin() + n);
        for (int i = 0; i < n; ++i) nodeWeight[std::size_t(i)] = leaves[std::size_t(i)] >> 9;
        int nextLeaf = 0, nextInner = n;
        const auto take = [&](int innerEnd) {
            if (nextLeaf < n && (nextInner == innerEnd || nodeWeight[std::size_t(nextLeaf)] <=
                                                              nodeWeight[std::size_t(nextInner)]))
                return nextLeaf++;
            return nextInner++;
        };
        for (int k = n; k < 2 * n - 1; ++k) {
            const int a = take(k);
            const int b = take(k);
            nodeWeight[std::size_t(k)] = nodeWeight[std::size_t(a)] + nodeWeight[std::size_t(b)];
            left[std::size_t(k)] = std::uint16_t(a);
            right[std::size_t(k)] = std::uint16_t(b);
        }
        depth[std::size_t(2 * n - 2)] = 0;
        int longest = 0;
        for (int k = 2 * n - 2; k >= n; --k) {
            const std::uint8_t below = std::uint8_t(depth[std::size_t(k)] + 1);
            depth[left[std::size_t(k)]] = below;
            depth[right[std::size_t(k)]] = below;
            longest = std::max<int>(longest, below);
        }
        if (longest <= maxBits) {
            std::fill_n(lengths, symbols, std::uint8_t(0));
            for (int i = 0; i < n; ++i)
                lengths[leaves[std::size_t(i)] & 0x1FF] = depth[std::size_t(i)];
            return;
        }
        for (std::uint64_t& w : weight) {
            if (w > 0) w = (w + 1) / 2;
        }
    }
}

// A match's length symbol, and the extra bits after it that tell the length within the
// symbol's range.
struct LengthCode {
    std::uint16_t symbol;
    std::uint8_t extraBits;
    std::uint8_t extra;
};

const std::array<LengthCode, kMaxMatch + 1>& LengthCodes() {
    static const std::array<LengthCode, kMaxMatch + 1> codes = [] {
        // Length codes 257..284 come in groups of four sharing a number of extra bits; 285
        // is 258 alone.
        static constexpr int kBase[] = {3,  4,  5,  6,   7,   8,   9,   10, 11, 13,
                                        15, 17, 19, 23,  27,  31,  35,  43, 51, 59,
                                        67, 83, 99, 115, 131, 163, 195, 227};
        std::array<LengthCode, kMaxMatch + 1> table{};
        for (int length = kMinMatch; length <= kMaxMatch; ++length) {
            if (length == kMaxMatch) {
                table[std::size_t(length)] = {285, 0, 0};
                continue;
            }
            int code = 0;
            while (code + 1 < int(std::size(kBase)) && kBase[code + 1] <= length) ++code;
            table[std::size_t(length)] = {std::uint16_t(kFirstLengthSymbol + code),
                                          std::uint8_t(code < 8 ? 0 : (code - 4) / 4),
                                          std::uint8_t(length - kBase[code])};
        }
        return table;
    }();
    return codes;
}

// How many of the first `limit` bytes at `data` equal `value`, eight at a time.
std::size_t RunLength(const std::uint8_t* data, std::size_t limit, std::uint8_t value) {
    const std::uint64_t pattern = 0x0101010101010101ull * value;
    std::size_t run = 0;
    while (run + 8 <= limit) {
        std::uint64_t word;
        std::memcpy(&word, data + run, 8);
        if (word != pattern) break;
        run += 8;
    }
    while (run < limit && data[run] == value) ++run;
    return run;
}

// The Adler-32 checksum of a zlib stream, kept up as the stream is written; a run of equal
// bytes is added in closed form instead of byte by byte.
class Adler32 {
  public:
    void Add(std::uint8_t byte) {
        m_a += byte;
        m_b += m_a;
        // Both sums stay far inside 64 bits for thousands of bytes between reductions.
        if (++m_pending == kBytesPerReduction) Reduce();
    }
    void AddRun(std::uint8_t byte, std::size_t count) {
        Reduce();
        // After n more bytes v: a' = a + n v and b' = b + n a + v n (n + 1) / 2.
        const std::uint64_t n = count;
        m_b = (m_b + n * m_a + std::uint64_t(byte) * (n * (n + 1) / 2)) % kModulus;
        m_a = (m_a + n * byte) % kModulus;
    }
    std::uint32_t Value() {
        Reduce();
        return std::uint32_t((m_b << 16) | m_a);
    }

  private:
    void Reduce() {
        m_a %= kModulus;
        m_b %= kModulus;
        m_pending = 0;
    }

    static constexpr std::uint64_t kModulus = 65521;
    static constexpr int kBytesPerReduction = 4096;
    std::uint64_t m_a = 1;
    std::uint64_t m_b = 0;
    int m_pending = 0;
};

// The most bytes ZlibRunLength writes for `size` bytes: nine bits a literal at worst (the
// fixed code's longest), since a dynamic code is written only when it is smaller.
std::size_t ZlibRunLengthBound(std::size_t size) { return size + size / 8 + 16; }

// A run-length deflate stream: literals and matches at distance 1 (the previous byte
// repeated), found as RunLength finds them, in one block coded with whichever Huffman code
// is smaller, deflate's fixed one or one made for the block.
class RunLengthDeflater {
  public:
    // Writes `data` as a zlib stream to out, which holds ZlibRunLengthBound(size) bytes;
    // returns its end.
    std::uint8_t* Compress(const std::uint8_t* data, std::size_t size, std::uint8_t* out) {
        Tokenise(data, size);
        *out++ = 0x78;  // deflate, 32K window
        *out++ = 0x01;  // fastest, no dictionary; 0x7801 is a multiple of 31
        BitWriter bits(out);
        bits.Put(1, 1);  // final block
        if (PrepareDynamicCode()) {
            bits.Put(2, 2);  // a Huffman code of its own
            WriteDynamicHeader(bits);
            WriteTokens(bits, m_literalCodes.data(), HuffmanCode{0, 1});
        } else {
            bits.Put(1, 2);  // fixed Huffman codes
            WriteTokens(bits, FixedLiteralCodes().data(), HuffmanCode{0, 5});
        }
        out = bits.Finish();
        StoreBigEndian(m_checksum, out);
        if (m_tokens.capacity() > kKeptTokens) std::vector<std::uint16_t>().swap(m_tokens);
        return out + 4;
    }

  private:
    // A token below 256 is a literal byte; 256 + n is n bytes repeating the byte before.
    static constexpr std::uint16_t kRepeat = 256;
    static constexpr std::size_t kFirstTokens = std::size_t(1) << 16;
    // A thread keeps the tokens' room for its next small drawing, not for a large one.
    static constexpr std::size_t kKeptTokens = std::size_t(1) << 19;

    void Tokenise(const std::uint8_t* data, std::size_t size) {
        const auto& lengths = LengthCodes();
        // At most one token a byte, room made as needed: a large picture is mostly runs.
        m_tokens.resize(std::min(size, kFirstTokens));
        std::uint16_t* token = m_tokens.data();
        std::uint16_t* tokensEnd = token + m_tokens.size();
        const auto makeRoom = [&] {
            if (token != tokensEnd) return;
            const std::size_t at = std::size_t(token - m_tokens.data());
            m_tokens.resize(std::min(size, 2 * m_tokens.size()));
            token = m_tokens.data() + at;
            tokensEnd = m_tokens.data() + m_tokens.size();
        };
        m_literalCounts.fill(0);
        m_extraBits = 0;
        Adler32 checksum;
        std::size_t i = 0;
        while (i < size) {
            if (i > 0 && data[i] == data[i - 1]) {
                const std::size_t run =
                    RunLength(data + i, std::min(size - i, std::size_t(kMaxMatch)), data[i - 1]);
                if (run >= std::size_t(kMinMatch)) {
                    makeRoom();
                    *token++ = std::uint16_t(kRepeat + run);
                    const LengthCode code = lengths[run];
                    ++m_literalCounts[code.symbol];
                    m_extraBits += code.extraBits;
                    checksum.AddRun(data[i - 1], run);
                    i += run;
                    continue;
                }
            }
            makeRoom();
            *token++ = data[i];
            ++m_literalCounts[data[i]];
            checksum.Add(data[i]);
            ++i;
        }
        ++m_literalCounts[kEndOfBlock];
        m_tokens.resize(std::size_t(token - m_tokens.data()));
        m_checksum = checksum.Value();
    }

    // Makes the block's own codes; true when the block is smaller with them than with the
    // fixed code.
    bool PrepareDynamicCode() {
        HuffmanLengths(m_literalCounts.data(), kLiteralSymbols, kMaxCodeBits,
                       m_literalLengths.data());
        CanonicalCodes(m_literalLengths.data(), kLiteralSymbols, m_literalCodes.data());
        m_literalUsed = kLiteralSymbols;
        while (m_literalUsed > kFirstLengthSymbol &&
               m_literalLengths[std::size_t(m_literalUsed - 1)] == 0)
            --m_literalUsed;

        // The code lengths of both codes as one sequence, with runs shortened: 16 repeats
        // the length before 3 to 6 times (2 extra bits), 17 and 18 give 3 to 10 and 11 to
        // 138 zeros (3 and 7 extra bits).
        std::array<std::uint8_t, kLiteralSymbols + kDistanceSymbols> all{};
        std::copy_n(m_literalLengths.begin(), m_literalUsed, all.begin());
        const int count = m_literalUsed + kDistanceSymbols;
        for (int d = 0; d < kDistanceSymbols; ++d) all[std::size_t(m_literalUsed + d)] = 1;
        m_lengthTokens.clear();
        std::array<std::uint32_t, kCodeLengthSymbols> lengthCounts{};
        const auto putLength = [&](int symbol, int extra) {
            m_lengthTokens.push_back({std::uint8_t(symbol), std::uint8_t(extra)});
            ++lengthCounts[std::size_t(symbol)];
        };
        for (int i = 0; i < count;) {
            const std::uint8_t value = all[std::size_t(i)];
            int run = 1;
            while (i + run < count && all[std::size_t(i + run)] == value) ++run;
            i += run;
            if (value == 0) {
                for (; run >= 11; run -= std::min(run, 138)) putLength(18, std::min(run, 138) - 11);
                if (run >= 3) {
                    putLength(17, run - 3);
                    run = 0;
                }
                for (; run > 0; --run) putLength(0, 0);
                continue;
            }
            putLength(value, 0);
            --run;
            for (; run >= 3; run -= std::min(run, 6)) putLength(16, std::min(run, 6) - 3);
            for (; run > 0; --run) putLength(value, 0);
        }
        HuffmanLengths(lengthCounts.data(), kCodeLengthSymbols, kMaxCodeLengthBits,
                       m_lengthLengths.data());
        CanonicalCodes(m_lengthLengths.data(), kCodeLengthSymbols, m_lengthCodes.data());
        m_lengthUsed = kCodeLengthSymbols;
        while (m_lengthUsed > 4 &&
               m_lengthLengths[std::size_t(kCodeLengthOrder[m_lengthUsed - 1])] == 0)
            --m_lengthUsed;

        // Both sizes in bits, past the three bits of the block's header.
        std::uint64_t fixedBits = m_extraBits, ownBits = m_extraBits;
        const auto& fixed = FixedLiteralCodes();
        for (int s = 0; s < kLiteralSymbols; ++s) {
            fixedBits +=
                std::uint64_t(m_literalCounts[std::size_t(s)]) * fixed[std::size_t(s)].length;
            ownBits +=
                std::uint64_t(m_literalCounts[std::size_t(s)]) * m_literalLengths[std::size_t(s)];
        }
        std::uint64_t matches = 0;
        for (int s = kFirstLengthSymbol; s < kLiteralSymbols; ++s)
            matches += m_literalCounts[std::size_t(s)];
        fixedBits += matches * 5;
        ownBits += matches * 1;
        ownBits += 5 + 5 + 4 + 3 * std::uint64_t(m_lengthUsed);
        static constexpr int kLengthExtraBits[] = {2, 3, 7};
        for (const auto& [symbol, extra] : m_lengthTokens) {
            ownBits += m_lengthLengths[symbol] + (symbol >= 16 ? kLengthExtraBits[symbol - 16] : 0);
        }
        return ownBits < fixedBits;
    }

    void WriteDynamicHeader(BitWriter& bits) const {
        bits.Put(std::uint32_t(m_literalUsed - kFirstLengthSymbol), 5);
        bits.Put(std::uint32_t(kDistanceSymbols - 1), 5);
        bits.Put(std::uint32_t(m_lengthUsed - 4), 4);
        for (int i = 0; i < m_lengthUsed; ++i)
            bits.Put(m_lengthLengths[std::size_t(kCodeLengthOrder[i])], 3);
        static constexpr int kLengthExtraBits[] = {2, 3, 7};
        for (const auto& [symbol, extra] : m_lengthTokens) {
            const HuffmanCode code = m_lengthCodes[symbol];
            bits.Put(code.bits, code.length);
            if (symbol >= 16) bits.Put(extra, kLengthExtraBits[symbol - 16]);
        }
    }

    void WriteTokens(BitWriter& bits, const HuffmanCode* literals, HuffmanCode distance) const {
        const auto& lengths = LengthCodes();
        for (const std::uint16_t token : m_tokens) {
            if (token < kRepeat) {
                bits.Put(literals[token].bits, literals[token].length);
                continue;
            }
            const LengthCode length = lengths[token - kRepeat];
            const HuffmanCode symbol = literals[length.symbol];
            bits.Put(symbol.bits | (std::uint32_t(length.extra) << symbol.length),
                     symbol.length + length.extraBits);
            bits.Put(distance.bits, distance.length);
        }
        bits.Put(literals[kEndOfBlock].bits, literals[kEndOfBlock].length);
    }

    struct LengthToken {
        std::uint8_t symbol;
        std::uint8_t extra;
    };

    std::vector<std::uint16_t> m_tokens;
    std::array<std::uint32_t, kLiteralSymbols> m_literalCounts{};
    std::uint64_t m_extraBits = 0;
    std::uint32_t m_checksum = 1;
    std::array<std::uint8_t, kLiteralSymbols> m_literalLengths{};
    std::array<HuffmanCode, kLiteralSymbols> m_literalCodes{};
    int m_literalUsed = kLiteralSymbols;
    std::vector<LengthToken> m_lengthTokens;
    std::array<std::uint8_t, kCodeLengthSymbols> m_lengthLengths{};
    std::array<HuffmanCode, kCodeLengthSymbols> m_lengthCodes{};
    int m_lengthUsed = kCodeLengthSymbols;
};

// One zlib stream per thread, reset between files: setting one up costs more than
// compressing a small drawing.
class Deflater {
  public:
    Deflater(int level, int strategy) {
        m_ok = deflateInit2(&m_stream, level, Z_DEFLATED, kWindowBits, kMemLevel, strategy) == Z_OK;
    }
    ~Deflater() {
        if (m_ok) deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::size_t Bound(std::size_t size) {
        return m_ok ? std::size_t(deflateBound(&m_stream, uLong(size))) : 0;
    }
    // Writes the whole input as one zlib stream to out, which holds Bound(size) bytes;
    // returns its end.
    std::uint8_t* Compress(const std::uint8_t* data, std::size_t size, std::uint8_t* out) {
        if (!m_ok || deflateReset(&m_stream) != Z_OK) return out;
        m_stream.next_in = const_cast<Bytef*>(data);
        m_stream.avail_in = uInt(size);
        m_stream.next_out = out;
        m_stream.avail_out = uInt(Bound(size));
        const int result = deflate(&m_stream, Z_FINISH);
        assert(result == Z_STREAM_END);
        (void)result;
        return out + m_stream.total_out;
    }

  private:
    z_stream m_stream{};
    bool m_ok = false;
};

// Room for bytes that a thread keeps between files, left as it is: a buffer sized for the
// worst case of a large picture is mostly never written, and so never touched.
class Scratch {
  public:
    void Reserve(std::size_t size) {
        if (size <= m_size) return;
        m_data.reset(new std::uint8_t[size]);
        m_size = size;
    }
    void Release() {
        m_data.reset();
        m_size = 0;
    }
    std::uint8_t* data() { return m_data.get(); }
    std::size_t size() const { return m_size; }

  private:
    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_size = 0;
};

// Appends a chunk's length and type; the data follows, then FinishChunk.
void BeginChunk(std::vector<std::uint8_t>& out, const char type[4], std::size_t size) {
    AppendBigEndian(out, std::uint32_t(size));
    Append(out, type, 4);
}

// Appends the CRC of the chunk whose type begins at typeAt.
void FinishChunk(std::vector<std::uint8_t>& out, std::size_t typeAt) {
    const Bytef* crcFrom = out.data() + typeAt;
    AppendBigEndian(out,
                    std::uint32_t(crc32(crc32(0, nullptr, 0), crcFrom, uInt(out.size() - typeAt))));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbView& image, const PngOptions& options) {
    const int width = image.widthPx;
    const int height = image.heightPx;
    const RepeatedRows repeated(image);
    const Layout layout = ChooseLayout(CountColours(image, repeated));
    const std::size_t rowBytes =
        (std::size_t(width) * std::size_t(layout.channels() * layout.bitDepth) + 7) / 8;

    // Each row: its filter byte, then its bytes. At 8 bits a row equal to the one above is
    // filtered Up (all zeros, one long run) and any other row is left as it is (mostly runs
    // of white around the glyphs).
    const bool byteSamples = layout.bitDepth * layout.channels() >= 8;
    thread_local std::vector<std::uint8_t> filtered;
    filtered.resize((rowBytes + 1) * std::size_t(height));
    RowPacker packer(layout);
    std::uint8_t* out = filtered.data();
    for (int y = 0; y < height; ++y) {
        const bool same = repeated(y);
        *out++ = byteSamples && same ? kFilterUp : kFilterNone;
        if (!same)
            packer.Pack(Row(image, y), width, out);
        else if (byteSamples)
            std::fill_n(out, rowBytes, std::uint8_t(0));
        else
            std::memcpy(out, out - rowBytes - 1, rowBytes);
        out += rowBytes;
    }

    // The stream goes to a buffer the thread keeps, and only its own length to the file: a
    // file sized for the worst case would be allocated and trimmed again for every drawing.
    thread_local Deflater deflater(kPackedLevel, Z_DEFAULT_STRATEGY);
    thread_local Scratch packed;
    packed.Reserve(byteSamples ? ZlibRunLengthBound(filtered.size())
                               : deflater.Bound(filtered.size()));
    thread_local RunLengthDeflater runLength;
    const std::uint8_t* packedEnd =
        byteSamples ? runLength.Compress(filtered.data(), filtered.size(), packed.data())
                    : deflater.Compress(filtered.data(), filtered.size(), packed.data());
    const std::size_t packedSize = std::size_t(packedEnd - packed.data());

    std::vector<std::uint8_t> png;
    png.reserve(packedSize + 3 * layout.palette.size() + kChunksBytes);
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Append(png, kSignature, sizeof kSignature);
    BeginChunk(png, "IHDR", 13);
    std::size_t typeAt = png.size() - 4;
    AppendBigEndian(png, std::uint32_t(width));
    AppendBigEndian(png, std::uint32_t(height));
    png.push_back(std::uint8_t(layout.bitDepth));
    png.push_back(layout.colourType);
    png.resize(png.size() + 3, 0);  // deflate, adaptive filtering, no interlace
    FinishChunk(png, typeAt);
    if (layout.colourType == kColourPalette) {
        BeginChunk(png, "PLTE", 3 * layout.palette.size());
        typeAt = png.size() - 4;
        for (std::uint32_t rgb : layout.palette) {
            png.push_back(std::uint8_t(Red(rgb)));
            png.push_back(std::uint8_t(Green(rgb)));
            png.push_back(std::uint8_t(Blue(rgb)));
        }
        FinishChunk(png, typeAt);
    }
    const int dpmX = options.dotsPerMeterX, dpmY = options.dotsPerMeterY;
    if (dpmX > 0 && dpmY > 0) {
        BeginChunk(png, "pHYs", 9);
        typeAt = png.size() - 4;
        AppendBigEndian(png, std::uint32_t(dpmX));
        AppendBigEndian(png, std::uint32_t(dpmY));
        png.push_back(kPhysUnitMetre);
        FinishChunk(png, typeAt);
    }
    BeginChunk(png, "IDAT", packedSize);
    typeAt = png.size() - 4;
    Append(png, packed.data(), packedSize);
    FinishChunk(png, typeAt);
    // A thread keeps its buffers for its next small drawing, not for a large one.
    if (filtered.capacity() > kKeptBufferBytes) std::vector<std::uint8_t>().swap(filtered);
    if (packed.size() > kKeptBufferBytes) packed.Release();
    BeginChunk(png, "IEND", 0);
    FinishChunk(png, png.size() - 4);
    return png;
}

}  // namespace tarvelon
