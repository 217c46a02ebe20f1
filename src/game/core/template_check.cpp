/*
 * Sorts the template names found in content by two questions: is there a recipe, and is the name
 * on the not-built-yet list. The list is a compiled-in array plus names added at run time by scope
 * objects, and both public checks consult the two together. A name that is built and unlisted
 * passes silently.
 */
#include "game/core/template_check.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "engine/scene/scene.h"

namespace {

// Templates the content names whose recipes come with later parts of the game. Remove a name
// when its recipe lands (the check says so). Every recipe the content names is built today.
constexpr std::array<std::string_view, 0> kNotBuiltYet{};

// A function-local static exists from the first call, so even a scope object built during static
// initialisation finds it ready.
std::vector<std::string>& ScopedNames() {
  static std::vector<std::string> names;
  return names;
}

bool Listed(std::string_view recipe) {
  const std::vector<std::string>& scoped = ScopedNames();
  return std::find(std::begin(kNotBuiltYet), std::end(kNotBuiltYet), recipe) != std::end(kNotBuiltYet) ||
         std::find(scoped.begin(), scoped.end(), recipe) != scoped.end();
}

}  // namespace

ScopedNotBuiltYet::ScopedNotBuiltYet(std::vector<std::string> names) : names_(std::move(names)) {
  for (const std::string& n : names_) ScopedNames().push_back(n);
}

ScopedNotBuiltYet::~ScopedNotBuiltYet() {
  std::vector<std::string>& all = ScopedNames();
  // Erases one entry per name: if two scopes both add "X", ending one leaves the other's "X"
  // listed.
  for (const std::string& n : names_)
    if (auto it = std::find(all.begin(), all.end(), n); it != all.end()) all.erase(it);
}

bool IsNotBuiltYet(std::string_view recipe) { return Listed(recipe) && !engine::Templates::Has(recipe); }

void CheckTemplateRef(const engine::TemplateRef& ref, const std::string& file, const std::string& path,
                      engine::ContentErrors& errors) {
  // An empty reference means no template was asked for, so it is not an error.
  if (ref.Empty()) return;
  const bool built = ref.HasRecipe();
  if (built && Listed(ref.Recipe()))
    errors.Add(file, path, "\"" + ref.Recipe() + "\" is built now: remove it from the not-built-yet list (src/game/core/template_check.cpp)");
  else if (!built && Listed(ref.Recipe()))
    errors.Note(file, path, "template \"" + ref.Recipe() + "\" is not built yet");
  else if (!built)
    errors.Add(file, path, "no template recipe named \"" + ref.Recipe() + "\" is registered");
}
