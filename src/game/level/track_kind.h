// Track-object kinds as the level sees them: a name a segment file places ("Money", "TaxGate"), a
// check of the kind's own fields and the recipe that builds it. The kinds themselves (their
// parameters, defaults and looks) live with the run's behaviours in game/run/track_kinds.cpp, which
// registers them at start-up; level content only looks them up here.
// May include the engine, level/ and the game layers below it (docs/layers.md).
// State: the table lives for the process, filled once at start-up.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/content_reader.h"
#include "engine/scene/scene.h"

struct TrackKind {
  std::string name;
  // Reads the kind's fields (placement aside) with their defaults and adds what is wrong.
  std::function<void(engine::ContentReader&)> check;
  // Builds the object from the same fields, read by the same function as `check`.
  engine::Recipe build;
};

namespace track_kinds {

// Adds (or replaces) a kind and registers its recipe with engine::Templates under its name.
void Register(TrackKind kind);
const TrackKind* Find(std::string_view name);
// Every registered name, sorted (for messages).
std::vector<std::string> Names();
bool Empty();

}  // namespace track_kinds
