// Every field of what the library reads from each file, with doubles to the last bit, in
// three ways (one symbol; all symbols; all symbols with the check character): for comparing
// the results of two builds on the same files (bench/read/read_golden.sh).
// Usage: read_dump LIST-OF-PATHS [threads]   (one path a line; the dump goes to stdout)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tarvelon/tarvelon.h"

namespace {

void Dump(const tarvelon::ReadResult& result) {
    std::printf(" error=%s message=%s\n", tarvelon::ErrorName(result.error),
                result.message.c_str());
    for (const tarvelon::Symbol& s : result.symbols) {
        std::printf("  raw=%s text=%s angle=%a lines=%d check=%d ascii=%d page=%d corners=",
                    s.raw.c_str(), s.text.c_str(), s.angleDeg, s.linesAgreed, int(s.check),
                    int(s.fullAscii), s.page);
        for (const tarvelon::Point& p : s.corners) std::printf("%a,%a ", p.x, p.y);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: read_dump LIST-OF-PATHS [threads]\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    std::vector<std::string> paths;
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) paths.push_back(line);
    const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
    struct Way {
        const char* name;
        bool all, check;
    };
    const Way ways[] = {{"one", false, false}, {"all", true, false}, {"check", true, true}};
    std::vector<std::vector<tarvelon::ReadResult>> results;
    for (const Way& way : ways) {
        tarvelon::ReadOptions options;
        options.all = way.all;
        options.check = way.check;
        options.threads = threads;
        results.push_back(tarvelon::ReadFiles(paths, options));
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::printf("%s\n", paths[i].c_str());
        for (std::size_t w = 0; w < results.size(); ++w) {
            std::printf(" %s", ways[w].name);
            Dump(results[w][i]);
        }
    }
    return 0;
}
