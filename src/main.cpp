#include "cli/command_line.h"
#include "ui/run_window.h"

// No arguments opens the window; a verb or an option runs the command line.
int main(int argc, char** argv) {
    if (argc <= 1) return tarvelon::RunWindow(argc, argv);
    return tarvelon::RunCommandLine(argc, argv);
}
