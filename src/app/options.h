// Command-line options of the bullrun executable.
// Includes only the standard library. State: parsed once at start.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool help = false;
  bool headless = false;
  std::optional<int> autoplay;      // --autoplay N
  std::optional<int> level;         // --level L
  bool bonus = false;               // --bonus
  std::optional<std::string> screenshot;  // --screenshot FILE.png
  std::optional<float> seconds;     // --seconds S
  std::optional<std::pair<int, int>> size;  // --size WxH
  std::optional<std::string> saveDir;   // --save-dir DIR
  std::optional<std::string> assetsDir; // --assets DIR
  bool checkContent = false;        // --check-content
  bool printSave = false;           // --print-save
  std::optional<int> describeLevel; // --describe-level L
};

// Parses argv. On a bad command line returns nullopt and fills `error` with one clear sentence.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string HelpText();

}  // namespace app
