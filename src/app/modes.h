// The modes of the bullrun executable, chosen from the parsed options.
// May include the engine and every game layer. Stateless.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"

namespace app {

// Runs the mode the options ask for and returns the process exit code.
int RunMode(const Options& options);

// The whole program on the words after its name: parses them once, prints the help or runs
// the mode. Returns the exit code (2 for a bad command line, with one sentence on stderr).
int Run(const std::vector<std::string>& args);

}  // namespace app
