#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/plain_output.h"
#include "cli/quick_draw.h"
#include "cli/quick_read.h"
#include "lang/catalogue.h"
#include "lang/language.h"

namespace {

// A program installed and built beside this one.
std::string Beside(const char* program) {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) return program;
    self.resize(std::size_t(length));
    return self.substr(0, self.rfind('/') + 1) + program;
}

}  // namespace

// No arguments opens the window; a verb or an option runs the command line. Both live in
// programs of their own beside this one, which links no Qt: a read of the formats decoded
// without Qt (with every option but --variant), the commonest draw, bars alone into one PNG, and
// the version are answered here before any Qt library loads.
int main(int argc, char** argv) {
    // --lang may stand anywhere before "--"; the programs started below take it again from
    // the arguments as given.
    const std::vector<char*> given(argv, argv + argc + 1);
    std::string languageError;
    argc = tarvelon::TakeLanguageOption(argc, argv, &languageError);
    if (argc < 0) {
        std::fprintf(stderr, "tarvelon: %s\n%s\n", languageError.c_str(),
                     std::string(tarvelon::Tr("cli", "Try 'tarvelon --help' for more information."))
                         .c_str());
        return tarvelon::kExitUsage;
    }
    if (argc <= 1) {
        const std::string window = Beside("tarvelon-window");
        ::execv(window.c_str(), given.data());
        const std::string reason = std::strerror(errno);
        std::fprintf(stderr, "tarvelon: %s\n",
                     tarvelon::FormatMessage(
                         tarvelon::Tr("cli", "cannot start the window (%1): %2"), {window, reason})
                         .c_str());
        return 1;
    }
    if (argc == 2 && (std::strcmp(argv[1], "-V") == 0 || std::strcmp(argv[1], "--version") == 0))
        return tarvelon::PrintVersion();
    if (const std::optional<int> status = tarvelon::QuickRead(argc, argv)) return *status;
    if (const std::optional<int> status = tarvelon::QuickDraw(argc, argv, tarvelon::kCommandLineBuildId)) return *status;
    const std::string commandLine = Beside("tarvelon-cli");
    ::execv(commandLine.c_str(), given.data());
    const std::string reason = std::strerror(errno);
    std::fprintf(
        stderr, "tarvelon: %s\n",
        tarvelon::FormatMessage(tarvelon::Tr("cli", "cannot start the command line (%1): %2"),
                                {commandLine, reason})
            .c_str());
    return 2;
}
