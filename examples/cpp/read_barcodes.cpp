// Prints the data of every Code 39 symbol in each picture file named, one a line; why a file
// gave none on standard error. Exits 1 when any file gave none.
#include <tarvelon/tarvelon.h>

#include <cstdio>

int main(int argc, char** argv) {
    tarvelon::ReadOptions options;
    options.all = true;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const tarvelon::ReadResult result = tarvelon::ReadFile(argv[i], options);
        if (!result.ok()) {
            std::fprintf(stderr, "%s: %s (%s)\n", argv[i], result.message.c_str(),
                         tarvelon::ErrorName(result.error));
            status = 1;
        }
        for (const tarvelon::Symbol& symbol : result.symbols) {
            if (symbol.check != tarvelon::CheckState::Invalid)
                std::printf("%s\n", symbol.text.c_str());
        }
    }
    return status;
}
