// The modes of the bullrun executable, chosen from the parsed options.
#pragma once

#include "app/options.h"

namespace app {

// Runs the mode the options ask for and returns the process exit code.
int RunMode(const Options& options, const char* argv0);

}  // namespace app
