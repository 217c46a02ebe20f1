#include "engine/fx/effect_pool.h"

#include "engine/content/content_types.h"
#include "engine/fx/effects.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {
constexpr const char* kPoolName = "EffectPool";
}  // namespace

EffectPool& EffectPool::Of(Scene& scene) {
  for (size_t i = 0; i < scene.RootCount(); ++i)
    if (EffectPool* pool = scene.Root(i).GetComponent<EffectPool>()) return *pool;
  return scene.CreateObject(kPoolName).AddComponent<EffectPool>();
}

size_t EffectPool::Size() const { return slots_.size(); }

Object* EffectPool::Spawn(const TemplateRef& fx, const glm::vec3& position, const glm::quat& rotation) {
  for (Slot& s : slots_) {
    Object* o = s.effect.Get();
    if (!o || o->ActiveSelf() || s.recipe != fx.Recipe()) continue;
    o->SetPositionAndRotation(position, rotation);
    o->SetActive(true);  // the systems start over when switched on
    return o;
  }
  Object* o = fx.Instantiate(GetScene(), &GetObject(), position, rotation);
  if (!o) return nullptr;
  // Spent effects wait switched off for their next turn.
  if (EffectAutoDestroy* done = o->GetComponent<EffectAutoDestroy>()) done->returnToPool = true;
  else o->AddComponent<EffectAutoDestroy>().returnToPool = true;
  // Forget slots whose effects were destroyed from outside.
  std::erase_if(slots_, [](const Slot& s) { return !s.effect; });
  slots_.push_back({fx.Recipe(), o});
  return o;
}

}  // namespace engine
