/*
 * Keeps the track kinds in a table sorted by name, and passes each builder to engine::Templates so
 * that a name found here can also be instantiated.
 */
#include "game/level/track_kind.h"

#include <map>

#include "engine/log/log.h"

namespace track_kinds {
namespace {

std::map<std::string, TrackKind, std::less<>>& Table() {
  static std::map<std::string, TrackKind, std::less<>> table;
  return table;
}

}  // namespace

void Register(TrackKind kind) {
  BR_ASSERT(!kind.name.empty() && kind.check && kind.build, "Register a track kind with a name, a check and a builder.");
  engine::Templates::Register(kind.name, kind.build);
  // Copied first because the kind, name included, is moved into the table on the next line.
  std::string name = kind.name;
  Table()[std::move(name)] = std::move(kind);
}

const TrackKind* Find(std::string_view name) {
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : &it->second;
}

std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (const auto& [name, kind] : Table()) out.push_back(name);
  return out;
}

bool Empty() { return Table().empty(); }

}  // namespace track_kinds
