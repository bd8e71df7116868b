#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command_line.h"

namespace {

// The window's program, installed and built beside this one.
std::string WindowProgram() {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) return "tarvelon-window";
    self.resize(std::size_t(length));
    return self.substr(0, self.rfind('/') + 1) + "tarvelon-window";
}

}  // namespace

// No arguments opens the window; a verb or an option runs the command line. The window
// lives in its own program, so that the command line loads no widget library.
int main(int argc, char** argv) {
    if (argc <= 1) {
        const std::string window = WindowProgram();
        char* args[] = {argv[0], nullptr};
        ::execv(window.c_str(), args);
        std::fprintf(stderr, "tarvelon: cannot start the window (%s): %s\n", window.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return tarvelon::RunCommandLine(argc, argv);
}
