/*
 * Stores assets of unrelated types in one map by pairing each untyped pointer with its type and a
 * function that deletes it. The templates in the header supply both, Insert files them under a
 * rising order number, Lookup compares the type before handing the pointer back, and Clear uses
 * the order to tear down.
 */
#include "engine/content/asset_set.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>

namespace engine {

AssetSet::~AssetSet() { Clear(); }

AssetSet& AssetSet::Main() {
  static AssetSet set;
  return set;
}

bool AssetSet::Insert(std::string name, std::type_index type, void* object, void (*destroy)(void*)) {
  auto it = entries_.find(name);
  if (it != entries_.end()) {
    log::Error("Asset '{}' already exists (a {}); the second one is dropped. Give each asset its own name.",
               name, ReadableTypeName(it->second.type));
    return false;
  }
  entries_.emplace(std::move(name), Entry{type, object, destroy, nextOrder_++});
  return true;
}

void* AssetSet::Lookup(std::string_view name, std::type_index type, bool report) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    if (report) log::Error("Asset '{}' ({}) is not loaded", name, ReadableTypeName(type));
    return nullptr;
  }
  // The match is exact: an asset added as a derived type is not found under its base, because the
  // void* may only be cast back to the type it came from.
  if (it->second.type != type) {
    if (report)
      log::Error("Asset '{}' is a {}, not a {}", name, ReadableTypeName(it->second.type), ReadableTypeName(type));
    return nullptr;
  }
  return it->second.object;
}

std::vector<std::string> AssetSet::Names() const {
  std::vector<std::string> out;
  for (const auto& [name, e] : entries_) out.push_back(name);
  return out;
}

void AssetSet::Clear() {
  std::vector<Entry> order;
  for (auto& [name, e] : entries_) order.push_back(e);
  // The map is emptied before the first destroy call, so a destructor that searches this set finds
  // nothing rather than a half-deleted asset.
  entries_.clear();
  // Newest first: later assets may refer to earlier ones while they are torn down.
  std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) { return a.order > b.order; });
  for (Entry& e : order) e.destroy(e.object);
}

std::string ReadableTypeName(std::type_index type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  // The demangled name is allocated with malloc and must be freed here; on failure it is null,
  // which free accepts.
  std::free(name);
  return out;
}

}  // namespace engine
