#pragma once

namespace tarvelon {

/// Runs the command line (draw, read, --help, --version); returns the exit status.
int RunCommandLine(int argc, char** argv);

}  // namespace tarvelon
