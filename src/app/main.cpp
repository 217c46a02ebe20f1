// bullrun: parses the command line once and runs one mode.
#include <string>
#include <vector>

#include "app/modes.h"

int main(int argc, char** argv) {
  return app::Run(std::vector<std::string>(argv + 1, argv + argc));
}
