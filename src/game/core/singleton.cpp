/*
 * Turns type information into readable names and writes the error lines for singleton lookups that
 * find several instances or none.
 */
#include "game/core/singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/scene/object.h"

namespace KovraBase {

std::string ReadableTypeName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its text with malloc, so free must release it.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                               std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

namespace detail {

// Keeps the lookup's order, so number 1 is the instance that gets registered.
void LogDuplicateSingletons(const std::string& typeName, const std::vector<engine::Component*>& found) {
  engine::log::Error("There are more than one instances of singleton: " + typeName);
  for (size_t i = 0; i < found.size(); ++i)
    engine::log::Error("{}: {}", i + 1, found[i]->GetObject().Name());
}

void LogMissingSingleton(const std::string& typeName) {
  engine::log::Error("Can't find any instance of singleton " + typeName);
}

}  // namespace detail
}  // namespace KovraBase
