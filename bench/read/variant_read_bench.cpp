// What interpreting symbols as the Code 39 family costs a read: every picture of the scan
// corpus read through the library, plain and with Variant::Auto, one after the other for
// each picture (the order swapped every other picture), on one thread. Processor time of
// this thread only, so that the other work on a shared machine counts as little as it can.
// Usage: variant_read_bench [corpus pictures folder [rounds]]
//        (default build/tests/scan/corpus/pictures, which ctest makes, and 2 rounds)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tarvelon/tarvelon.h"

namespace {

using tarvelon::bench::ThreadSeconds;

}  // namespace

int main(int argc, char** argv) {
    using namespace tarvelon;
    const std::filesystem::path folder = argc > 1 ? argv[1] : "build/tests/scan/corpus/pictures";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    if (paths.empty()) {
        std::fprintf(stderr, "variant_read_bench: no pictures in %s; run ctest -R scan first\n",
                     folder.c_str());
        return 2;
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::vector<std::uint8_t>> files;
    for (const auto& path : paths) files.push_back(tarvelon::bench::FileBytes(path));

    ReadOptions plain;
    plain.threads = 1;
    ReadOptions autoVariant = plain;
    autoVariant.variant = Variant::Auto;
    std::printf("%zu corpus pictures, %d rounds, one thread\n", files.size(), rounds);
    double totalPlain = 0, totalAuto = 0;
    for (int round = 0; round < rounds; ++round) {
        double plainSeconds = 0, autoSeconds = 0;
        std::size_t symbols = 0, interpreted = 0, differ = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            ReadResult a, b;
            const bool autoFirst = (i + std::size_t(round)) % 2 == 1;
            for (int pass = 0; pass < 2; ++pass) {
                const bool isAuto = (pass == 0) == autoFirst;
                const double start = ThreadSeconds();
                ReadResult result = ReadBytes(files[i], isAuto ? autoVariant : plain);
                const double spent = ThreadSeconds() - start;
                (isAuto ? autoSeconds : plainSeconds) += spent;
                (isAuto ? b : a) = std::move(result);
            }
            symbols += a.symbols.size();
            bool same = a.symbols.size() == b.symbols.size();
            for (std::size_t k = 0; same && k < a.symbols.size(); ++k)
                same = a.symbols[k].raw == b.symbols[k].raw;
            differ += same ? 0 : 1;
            for (const Symbol& symbol : b.symbols) interpreted += symbol.variant != Variant::None;
        }
        totalPlain += plainSeconds;
        totalAuto += autoSeconds;
        std::printf(
            "round %d: plain %.3f s, auto %.3f s, auto / plain %.4f; %zu symbols, %zu of them a "
            "variant; %zu pictures read differently\n",
            round + 1, plainSeconds, autoSeconds, autoSeconds / plainSeconds, symbols, interpreted,
            differ);
    }
    std::printf("all rounds: plain %.3f s, auto %.3f s, auto / plain %.4f\n", totalPlain, totalAuto,
                totalAuto / totalPlain);
    return 0;
}
