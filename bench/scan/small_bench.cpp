// Small pictures read in process on one thread, each stage on its own: decoding, the exact
// search, the scan reader and the whole of ReadPicture, in processor time of this thread (a
// shared machine's other work counts as little as it can), the best of a few rounds.
// Usage: small_bench FOLDER... [-r ROUNDS] [-s STAGE]
//   -s decode, exact, exact-rgb, scan or read: only that stage (for a profile of it); exact-rgb
//   is the exact search on the same levels as RGB words, as the library reads arrays
//   every file of each folder is decoded once into memory, as `tarvelon read` decodes it
//   (bench/read/pool_bench.sh's drawings, bench/read/read_golden.sh's generated pictures)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "picture/picture_decoder.h"
#include "read/exact_geometry.h"
#include "read/read_picture.h"
#include "scan/scan_reader.h"

namespace {

using tarvelon::bench::ThreadSeconds;

struct SmallPicture {
    std::vector<std::uint8_t> file;
    tarvelon::DecodedPicture decoded;
    std::vector<std::uint32_t> rgb;  // the grey levels as opaque RGB words
    tarvelon::PixelRows Rows() const { return tarvelon::RowsOf(decoded); }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace tarvelon;
    std::vector<std::filesystem::path> folders;
    int rounds = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc)
            only = argv[++i];
        else
            folders.emplace_back(argv[i]);
    }
    if (folders.empty()) {
        std::fprintf(stderr, "usage: small_bench FOLDER... [-r ROUNDS]\n");
        return 2;
    }
    for (const std::filesystem::path& folder : folders) {
        std::vector<std::filesystem::path> paths;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file()) paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        std::vector<SmallPicture> pictures;
        for (const auto& path : paths) {
            SmallPicture p;
            p.file = tarvelon::bench::FileBytes(path);
            if (FormatOf(p.file) == PictureFormat::Other) continue;
            p.decoded = DecodePicture(p.file, PictureLayout::ForReading);
            if (!p.decoded.ok() || !p.decoded.grey) continue;
            const std::uint8_t* grey = p.decoded.grey.get();
            for (std::size_t i = 0; i < std::size_t(p.decoded.widthPx) * p.decoded.heightPx; ++i)
                p.rgb.push_back(0xFF000000u | grey[i] * 0x010101u);
            pictures.push_back(std::move(p));
        }
        if (pictures.empty()) continue;
        std::size_t read = 0;
        auto time = [&](const char* name, auto&& stage) {
            if (!only.empty() && only != name) return 0.0;
            double best = 1e300;
            for (int r = 0; r < rounds; ++r) {
                read = 0;
                const double start = ThreadSeconds();
                for (const SmallPicture& p : pictures) read += stage(p);
                best = std::min(best, ThreadSeconds() - start);
            }
            return best * 1e3 / double(pictures.size());
        };
        const double decode = time("decode", [](const SmallPicture& p) {
            return std::size_t(DecodePicture(p.file, PictureLayout::ForReading).ok());
        });
        const double exact = time("exact", [](const SmallPicture& p) {
            return std::size_t(FindExactSymbol(p.Rows()).has_value());
        });
        const std::size_t exactRead = read;
        const double exactRgb = time("exact-rgb", [](const SmallPicture& p) {
            return std::size_t(FindExactSymbol(RgbRows({p.rgb.data(), p.decoded.widthPx,
                                                        p.decoded.heightPx,
                                                        std::ptrdiff_t{p.decoded.widthPx} * 4}))
                                   .has_value());
        });
        const double scan = time("scan", [](const SmallPicture& p) {
            const LumaView luma{p.decoded.grey.get(), p.decoded.widthPx, p.decoded.heightPx,
                                p.decoded.widthPx};
            return ScanPicture(luma).symbols.size();
        });
        const std::size_t scanRead = read;
        const double whole = time("read", [](const SmallPicture& p) {
            const LumaView luma{p.decoded.grey.get(), p.decoded.widthPx, p.decoded.heightPx,
                                p.decoded.widthPx};
            return MayHoldExactSymbol(luma) ? ReadPicture(p.Rows(), false).symbols.size()
                                            : ReadPictureByScan(luma, false).symbols.size();
        });
        std::printf("%s: %zu pictures, ms a picture: decode %.4f, exact search %.4f (%zu read; on RGB %.4f), "
                    "scan %.4f (%zu read), ReadPicture %.4f (%zu read)\n",
                    folder.c_str(), pictures.size(), decode, exact, exactRead, exactRgb, scan, scanRead,
                    whole, read);
    }
    return 0;
}
