#pragma once

#include "cli/cli_support.h"

namespace tarvelon {

/// tarvelon draw ...: the arguments after the verb; returns the exit status.
int RunDraw(Arguments args);

}  // namespace tarvelon
