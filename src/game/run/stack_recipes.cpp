#include "game/run/stack_recipes.h"

#include <nlohmann/json.hpp>

#include "engine/content/content_types.h"
#include "engine/fx/effects.h"
#include "engine/fx/particle_system.h"
#include "engine/render/primitives.h"
#include "engine/render/renderable.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/level/build_parts.h"
#include "game/run/money_pile.h"

namespace {

using build_parts::Hex;

void Box(engine::Object& o, const glm::vec4& color, const glm::vec3& offset, const glm::vec3& size, float emission) {
  auto& r = o.AddComponent<engine::MeshRenderer>(engine::Primitive::Box, color);
  r.offset = offset;
  r.size = size / (engine::PrimitiveHalfExtents(engine::Primitive::Box) * 2.0f);
  r.material.emission = emission;
}

// The note's local scale shrinks the stack's slot (1.2 x 0.15 x 0.95) to the character's
// back; the note fills most of its slot, so the stack reads as a pile, not a column.
constexpr float kNoteScale = 0.5f;
// Narrower than the shoulders, so the outfit still shows beside a tall stack.
constexpr float kNoteWidthScale = 0.4f;
// A note a little thicker than a real one, so a short stack reads as a pile and a rich one
// still fits the frame.
constexpr float kNoteHeightScale = 0.4f;

void MoneyNoteRecipe(engine::Object& root, const nlohmann::json&) {
  root.AddComponent<MoneyPlayer>();
  root.SetLocalScale(glm::vec3(kNoteWidthScale, kNoteHeightScale, kNoteScale));
  Box(root, Hex("#2ECC71"), glm::vec3(0, 0.065f, 0), glm::vec3(1.1f, 0.13f, 0.86f), 0.2f);
  Box(root, Hex("#A9F5C4"), glm::vec3(0, 0.065f, 0), glm::vec3(0.24f, 0.14f, 0.88f), 0.3f);
}

engine::ParticleSettings Burst(const glm::vec4& a, const glm::vec4& b, int count) {
  engine::ParticleSettings s = engine::BurstSettings(count, 0.5f, 0.15f);
  s.startLifetime = {0.35f, 0.6f};
  s.startSize = {0.08f, 0.16f};
  s.startColor = {a, b};
  s.endSizeFactor = 0.3f;
  return s;
}

// A gained note: a few light-green sparks rising off it.
void FxMoneyPickupRecipe(engine::Object& root, const nlohmann::json&) {
  auto& p = root.AddComponent<engine::ParticleSystem>();
  p.settings = Burst(Hex("#7CFFB2"), Hex("#FFF59D"), 6);
  p.settings.startSpeed = {1.0f, 2.0f};
  p.settings.gravity = glm::vec3(0, 2.0f, 0);
  root.AddComponent<engine::EffectAutoDestroy>();
}

// A lost note: green and red flakes tumbling down and away.
void FxMoneyLooseRecipe(engine::Object& root, const nlohmann::json&) {
  auto& p = root.AddComponent<engine::ParticleSystem>();
  p.settings = Burst(Hex("#2ECC71"), Hex("#FF5252"), 8);
  p.settings.startSpeed = {1.5f, 3.0f};
  p.settings.gravity = glm::vec3(0, -9.0f, 0);
  root.AddComponent<engine::EffectAutoDestroy>();
}

}  // namespace

void RegisterStackRecipes() {
  engine::Templates::Register("MoneyNote", MoneyNoteRecipe);
  engine::Templates::Register("FxMoneyPickup", FxMoneyPickupRecipe);
  engine::Templates::Register("FxMoneyLoose", FxMoneyLooseRecipe);
}
