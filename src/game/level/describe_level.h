// `bullrun --describe-level L [--bonus]`: builds level L headless (no window, no physics) from
// the game's content and prints it as text: world, segments with their layout, stocks of each
// investment stop, the gold digger model, environment pieces placed and hidden, keys kept.
// May include the engine, level/ and the game layers below it (docs/layers.md).
// Stateless (each call builds its own scene).
#pragma once

#include <cstdint>
#include <string>

#include "game/level/level_generator.h"

class LevelBase;

// The text for a built level (its first frame has run).
std::string DescribeLevel(const LevelBase& level, const LevelGenerator& generator);

// Builds the level from the loaded content (it must be the active content) and prints its text
// on stdout. Returns 0, or 1 with a message on stderr when the level cannot be built.
int RunDescribeLevel(LevelGenerator& generator, int32_t levelNr, LevelType type);
