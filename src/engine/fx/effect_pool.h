// A pool of spawned effects: effects spawned through it are switched off when they are done
// instead of being destroyed, and the next spawn of the same template switches one back on
// where it is wanted, so effects fired every few frames (a note added to the stack) cost no
// object building once warm.
// May include the engine; never game/.
// State: one pool per scene, a component on its own root object; pooled effects live as long as the
// pool.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"

namespace engine {

class Object;
class Scene;
class TemplateRef;

class EffectPool : public Component {
 public:
  // The scene's pool, made on first use.
  static EffectPool& Of(Scene& scene);

  // An effect of `fx` at the pose (no parent): a spent one reused, or a new one. Null (and an
  // error in the log) when the template is unknown.
  Object* Spawn(const TemplateRef& fx, const glm::vec3& position, const glm::quat& rotation);
  // Effects made so far, in use or not.
  size_t Size() const;

 private:
  struct Slot {
    std::string recipe;
    Ref<Object> effect;
  };
  std::vector<Slot> slots_;
};

}  // namespace engine
