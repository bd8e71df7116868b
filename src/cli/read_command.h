#pragma once

#include "cli/cli_support.h"

namespace tarvelon {

/// tarvelon read ...: the arguments after the verb; returns the exit status.
int RunRead(Arguments args);

}  // namespace tarvelon
