#include <cstring>
#include <string_view>

#include "picture/decoder_support.h"

// The netpbm formats (PBM, PGM and PPM, plain and raw; what scanners' command-line tools write)
// are a text header and the samples: no library is worth its start-up. Samples are taken to
// 8 bits as Qt's reader takes them, so that a file reads as it did when Qt decoded it: grey
// by v * 255 / maxval cut toward zero, colour first to 16 bits the same way and then to the
// nearest of 8.
namespace tarvelon::picture_detail {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::int64_t kMaxSample = 65535;

bool IsSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The header's and the plain forms' text, read from the front.
class Text {
  public:
    explicit Text(std::span<const std::uint8_t> data) : m_data(data) {}
    std::size_t At() const { return m_at; }
    bool AtEnd() const { return m_at >= m_data.size(); }
    // Skips white space, and comments too in the header.
    void SkipSpace(bool comments) {
        while (m_at < m_data.size()) {
            if (IsSpace(m_data[m_at])) {
                ++m_at;
            } else if (comments && m_data[m_at] == '#') {
                while (m_at < m_data.size() && m_data[m_at] != '\n' && m_data[m_at] != '\r')
                    ++m_at;
            } else {
                break;
            }
        }
    }
    // A decimal number of at most limit, after white space (and comments, when asked for);
    // -1 for anything else.
    std::int64_t Number(bool comments, std::int64_t limit) {
        SkipSpace(comments);
        std::int64_t value = -1;
        while (m_at < m_data.size() && m_data[m_at] >= '0' && m_data[m_at] <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (m_data[m_at++] - '0');
            if (value > limit) return -1;
        }
        return value;
    }
    // The next 0 or 1 of a plain PBM, white space allowed before it; -1 for anything else.
    int Bit() {
        SkipSpace(false);
        if (m_at >= m_data.size() || (m_data[m_at] != '0' && m_data[m_at] != '1')) return -1;
        return m_data[m_at++] - '0';
    }

  private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_at = 0;
};

DecodedPicture Corrupt(std::string detail) { return Failure(PictureError::Corrupt, std::move(detail)); }

}  // namespace

DecodedPicture DecodePnm(std::span<const std::uint8_t> data) {
    const char kind = char(data[1]);
    const bool bits = kind == '1' || kind == '4';
    const bool colour = kind == '3' || kind == '6';
    const bool plain = kind <= '3';
    Text text(data.subspan(2));
    // Any size is read in full, so that one too large is refused with its figure.
    constexpr std::int64_t kLargestSide = std::int64_t{1} << 40;
    const std::int64_t width = text.Number(true, kLargestSide);
    const std::int64_t height = text.Number(true, kLargestSide);
    if (width <= 0 || height <= 0) return Corrupt("no width and height in the header");
    std::int64_t maxval = 1;
    if (!bits) {
        maxval = text.Number(true, kMaxSample);
        if (maxval <= 0) return Corrupt("no maximum sample value from 1 to 65535 in the header");
    }
    if (TooLarge(width, height)) return TooLargeFailure(width, height);
    const std::int64_t channels = colour ? 3 : 1;
    const std::int64_t samples = width * height * channels;
    // One white-space character ends the header; the raw forms' samples follow straight on.
    std::size_t at = 2 + text.At();
    if (at >= data.size()) return Truncated();
    if (!IsSpace(data[at])) return Corrupt("no white space after the header");
    ++at;
    const std::span<const std::uint8_t> raster = data.subspan(at);
    const std::int64_t sampleBytes = maxval > 255 ? 2 : 1;
    const std::int64_t rowBytes = bits ? (width + 7) / 8 : width * channels * sampleBytes;
    // Every sample takes at least a byte of the plain forms, and those of the raw forms are
    // counted: a file cut short is refused before its picture is made.
    if (std::int64_t(raster.size()) < (plain ? samples : rowBytes * height)) return Truncated();

    DecodedPicture picture = Blank(int(width), int(height));
    if (!picture.pixels) return TooLargeFailure(width, height);
    std::uint32_t* out = picture.pixels.get();
    const std::size_t count = std::size_t(width) * std::size_t(height);
    const auto grey = [maxval](std::int64_t v) {
        const unsigned g = unsigned(v * 255 / maxval);
        return Rgb(g, g, g);
    };
    const auto eight = [maxval](std::int64_t v) {
        return unsigned((v * kMaxSample / maxval + 128) / 257);
    };
    if (plain) {
        Text samplesText(raster);
        for (std::size_t i = 0; i < count; ++i) {
            if (bits) {
                const int bit = samplesText.Bit();
                if (bit < 0) return samplesText.AtEnd() ? Truncated() : Corrupt("not a 0 or 1");
                out[i] = bit ? kBlack : kWhite;
                continue;
            }
            std::int64_t v[3] = {0, 0, 0};
            for (std::int64_t c = 0; c < channels; ++c) {
                v[c] = samplesText.Number(false, maxval);
                if (v[c] < 0) {
                    samplesText.SkipSpace(false);
                    return samplesText.AtEnd() ? Truncated()
                                               : Corrupt("a sample that is no number up to the "
                                                         "maximum value");
                }
            }
            out[i] = colour ? Rgb(eight(v[0]), eight(v[1]), eight(v[2])) : grey(v[0]);
        }
        return picture;
    }
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* row = raster.data() + y * rowBytes;
        std::uint32_t* to = out + y * width;
        if (bits) {
            for (std::int64_t x = 0; x < width; ++x)
                to[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? kBlack : kWhite;
            continue;
        }
        const auto sample = [&](std::int64_t k) -> std::int64_t {
            return sampleBytes == 1 ? row[k] : std::int64_t{row[2 * k]} << 8 | row[2 * k + 1];
        };
        for (std::int64_t x = 0; x < width; ++x) {
            std::int64_t v[3] = {0, 0, 0};
            for (std::int64_t c = 0; c < channels; ++c) {
                v[c] = sample(x * channels + c);
                if (v[c] > maxval) return Corrupt("a sample above the maximum value");
            }
            to[x] = colour ? Rgb(eight(v[0]), eight(v[1]), eight(v[2])) : grey(v[0]);
        }
    }
    return picture;
}

}  // namespace tarvelon::picture_detail
