#include "ui/run_window.h"

#include <cstdio>

namespace tarvelon {

int RunWindow(int, char**) {
    std::fputs("tarvelon: the window is not built yet; try 'tarvelon draw'\n", stderr);
    return 1;
}

}  // namespace tarvelon
