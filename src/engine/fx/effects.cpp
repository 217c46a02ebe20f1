/*
 * Keeps a process-wide map from effect names to the functions that build them, and ends spawned
 * effects when they are spent. Spawn looks the name up, lets the recipe fill a new root object,
 * then adds the component whose LateUpdate watches the particle systems and either destroys the
 * root or switches it off.
 */
#include "engine/fx/effects.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

// The transparent comparator lets a string_view be looked up without building a std::string.
std::map<std::string, EffectRecipe, std::less<>>& Registry() {
  static std::map<std::string, EffectRecipe, std::less<>> r;
  return r;
}

}  // namespace

void EffectTemplates::Register(std::string name, EffectRecipe recipe) {
  BR_ASSERT(static_cast<bool>(recipe), "EffectTemplates::Register needs a recipe; pass a function that builds the effect");
  Registry()[std::move(name)] = std::move(recipe);
}

bool EffectTemplates::Has(std::string_view name) { return Registry().find(name) != Registry().end(); }

std::vector<std::string> EffectTemplates::Names() {
  std::vector<std::string> out;
  for (auto& [name, recipe] : Registry()) out.push_back(name);
  return out;
}

Object* EffectTemplates::Spawn(Scene& scene, std::string_view name, const glm::vec3& position,
                               const glm::quat& rotation, Object* parent) {
  auto it = Registry().find(name);
  if (it == Registry().end()) {
    log::Error("Unknown effect template '{}'", name);
    return nullptr;
  }
  if (parent && parent->IsDestroyed()) {
    log::Warning("Effect '{}' not spawned: its parent is being destroyed", name);
    return nullptr;
  }
  // Copy: a recipe may register further effects while it runs.
  EffectRecipe recipe = it->second;
  return &scene.Instantiate(name, [&recipe](Object& root, const nlohmann::json&) {
    recipe(root);
    root.AddComponent<EffectAutoDestroy>();
  }, parent, position, rotation, nlohmann::json::object());
}

void EffectAutoDestroy::LateUpdate() {
  Object& root = GetObject();
  // The list is made on the first LateUpdate and kept across pooled turns, so systems added to the
  // effect later are not waited for.
  if (!collected_) {
    for (ParticleSystem* p : root.GetComponentsInChildren<ParticleSystem>(true)) systems_.push_back(p);
    collected_ = true;
  }
  for (const Ref<ParticleSystem>& ref : systems_)
    if (ParticleSystem* p = ref.Get(); p && p->IsActiveAndEnabled() && p->IsAlive(false)) return;
  if (returnToPool) root.SetActive(false);
  else GetScene().Destroy(&root);
}

}  // namespace engine
