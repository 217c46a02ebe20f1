// The game's version. Replays (and anything else that only makes sense in the build that wrote
// it) carry it; raise it with every release, and whenever a change makes old replays play out
// differently on purpose.
// Includes only the standard library. Stateless.
#pragma once

#include <string_view>

inline constexpr std::string_view kGameVersion = "0.11.0";
