// Effect templates: named recipes that build a particle effect (one or more ParticleSystems,
// possibly in child objects). Spawned at a world position and rotation, optionally under a
// parent; a spawned effect destroys its object once none of its systems is alive, so one-shot
// effects clean up by themselves (looping ones live until stopped or until their parent goes).
// May include the engine; never game/.
// State: the registry lives for the process; a spawned effect lives until it is done.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/fx/particle_system.h"
#include "engine/scene/scene.h"

namespace engine {

using EffectRecipe = std::function<void(Object& root)>;

class EffectTemplates {
 public:
  // Registering a name again replaces its recipe.
  static void Register(std::string name, EffectRecipe recipe);
  static bool Has(std::string_view name);
  static std::vector<std::string> Names();
  // Builds the named effect; logs an error and returns null for an unknown name.
  static Object* Spawn(Scene& scene, std::string_view name, const glm::vec3& position,
                       const glm::quat& rotation = glm::quat(1, 0, 0, 0), Object* parent = nullptr);
};

// Added to every spawned effect's root: destroys it once all its systems are done (or, for a
// pooled effect, switches it off for its next turn).
class EffectAutoDestroy : public Component {
 public:
  bool returnToPool = false;
  void LateUpdate() override;

 private:
  // Collected once: looking them up every frame would allocate.
  std::vector<Ref<ParticleSystem>> systems_;
  bool collected_ = false;
};

}  // namespace engine
