// bullrun: parses the command line and runs one mode.
#include <cstdio>
#include <string>
#include <vector>

#include "app/modes.h"
#include "app/options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = app::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "bullrun: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(app::HelpText().c_str(), stdout);
    return 0;
  }
  return app::RunMode(*options, argv[0]);
}
