#include "cli/command_line.h"

// tarvelon-cli: the command line on Qt, which tarvelon becomes for every command line that
// its own quick path does not answer.
int main(int argc, char** argv) { return tarvelon::RunCommandLine(argc, argv); }
