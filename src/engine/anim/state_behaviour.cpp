/*
 * Keeps a map from behaviour names to factories, which Register fills and Has and Create look up.
 */
#include "engine/anim/state_behaviour.h"

#include <map>

#include "engine/log/log.h"

namespace engine {
namespace {
std::map<std::string, StateBehaviourFactory, std::less<>>& Factories() {
  // A local static is built on first use, so Register also works during static initialisation; the
  // transparent comparator lets a string_view be looked up without a temporary string.
  static std::map<std::string, StateBehaviourFactory, std::less<>> factories;
  return factories;
}
}  // namespace

void StateBehaviours::Register(std::string name, StateBehaviourFactory factory) {
  BR_ASSERT(factory != nullptr, "StateBehaviours::Register needs a factory that makes the behaviour");
  // A second registration under the same name replaces the first.
  Factories()[std::move(name)] = std::move(factory);
}

bool StateBehaviours::Has(std::string_view name) { return Factories().find(name) != Factories().end(); }

std::unique_ptr<StateBehaviour> StateBehaviours::Create(std::string_view name) {
  auto it = Factories().find(name);
  return it == Factories().end() ? nullptr : it->second();
}

}  // namespace engine
