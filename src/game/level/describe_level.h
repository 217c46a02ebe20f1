// `bullrun --describe-level L [--bonus]`: builds level L headless (no window, no physics) from
// the game's content and prints it as text: world, segments with their layout, stocks of each
// investment stop, the gold digger model, environment pieces placed and hidden, keys kept.
// Includes the level header. Stateless (each call builds its own scene).
#pragma once

#include <string>
#include <vector>

class LevelBase;
class LevelGenerator;

// The text for a built level (its first frame has run).
std::string DescribeLevel(const LevelBase& level, const LevelGenerator& generator);

// Command line: args are the words after the program name. Returns 0 on success, 1 on bad
// arguments or bad content (with a message on stderr).
int RunDescribeLevel(const std::vector<std::string>& args);
