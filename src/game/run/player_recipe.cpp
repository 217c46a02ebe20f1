#include "game/run/player_recipe.h"

#include <nlohmann/json.hpp>

#include "engine/fx/effects.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/render/renderable.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline_tracer.h"
#include "game/core/audio_sfx.h"
#include "game/core/layers.h"
#include "game/core/variables.h"
#include "game/run/money_pile.h"
#include "game/run/pickup_feedback.h"
#include "game/run/player_behaviour.h"
#include "game/run/player_behaviour_bonus.h"
#include "game/run/stack_recipes.h"
#include "game/run/stock_board.h"

namespace {

// The contact volume: about the character's size, feet on the path.
constexpr float kCapsuleRadius = 0.4f;
constexpr float kCapsuleHeight = 1.8f;
constexpr float kTitleHeight = 2.6f;
constexpr float kFeedbackHeight = 2.2f;
constexpr glm::ivec2 kStackLayer{1, 2};

engine::Object& Child(engine::Object& parent, const char* name, const glm::vec3& at = glm::vec3(0.0f)) {
  engine::Object& o = parent.GetScene().CreateObject(name, &parent);
  o.SetLocalPosition(at);
  return o;
}

// A ring of sparks around the runner: gold rising for an upgrade, red falling for a downgrade.
engine::Object& OutfitSparks(engine::Object& root, const char* name, bool upgrade) {
  engine::Object& o = Child(root, name, glm::vec3(0, 1.0f, 0));
  auto& p = o.AddComponent<engine::ParticleSystem>();
  engine::ParticleSettings& s = p.settings;
  s = engine::BurstSettings(24, 0.6f, 0.5f);
  s.startLifetime = {0.4f, 0.8f};
  s.startSpeed = {2.0f, 3.5f};
  s.startSize = {0.1f, 0.2f};
  s.startColor = upgrade ? engine::ColorRange{glm::vec4(1, 0.85f, 0.2f, 1), glm::vec4(1, 1, 0.7f, 1)}
                         : engine::ColorRange{glm::vec4(1, 0.3f, 0.25f, 1), glm::vec4(0.6f, 0.1f, 0.1f, 1)};
  s.gravity = glm::vec3(0, upgrade ? 2.0f : -6.0f, 0);
  return o;
}

// A one-shot burst at the player's feet: a ring of sparks rising (a revive, the trust fund).
void FeetBurst(engine::Object& root, const glm::vec4& a, const glm::vec4& b, int count) {
  auto& p = root.AddComponent<engine::ParticleSystem>();
  engine::ParticleSettings& s = p.settings;
  s = engine::BurstSettings(count, 0.8f, 0.6f);
  s.startLifetime = {0.6f, 1.1f};
  s.startSpeed = {1.5f, 3.0f};
  s.startSize = {0.12f, 0.24f};
  s.startColor = {a, b};
  s.gravity = glm::vec3(0, 3.0f, 0);
  root.AddComponent<engine::EffectAutoDestroy>();
}

// Notes flying off the stack's foot while the climber spends them on the goal's stairs.
engine::Object& GoalMoneyLoss(engine::Object& root) {
  engine::Object& o = Child(root, "FxMoneyLoseGoal");
  auto& p = o.AddComponent<engine::ParticleSystem>();
  engine::ParticleSettings& s = p.settings;
  s.duration = 1.0f;
  s.looping = true;
  s.rateOverTime = 30.0f;
  s.startLifetime = {0.5f, 0.9f};
  s.startSpeed = {2.0f, 4.0f};
  s.startSize = {0.15f, 0.28f};
  s.startColor = {glm::vec4(0.35f, 0.8f, 0.35f, 1), glm::vec4(0.6f, 0.95f, 0.5f, 1)};
  s.gravity = glm::vec3(0, -5.0f, 0);
  s.endAlphaFactor = 0.0f;
  s.space = engine::SimulationSpace::World;
  s.shape = engine::EmitShape::Sphere;
  s.radius = 0.4f;
  o.SetActive(false);
  return o;
}

// The standard player, or the bonus level's (momentum instead of the standard outfit show).
void BuildPlayer(engine::Object& root, const PlayerWiring& wiring, bool bonus) {
  root.SetLayer(Layers::Player);
  auto& follower = root.AddComponent<engine::SplineFollower>();
  follower.wrap = engine::FollowWrap::Stop;
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.isKinematic = true;
  body.useGravity = false;
  auto& capsule = root.AddComponent<engine::CapsuleCollider>();
  capsule.radius = kCapsuleRadius;
  capsule.height = kCapsuleHeight;
  capsule.center = glm::vec3(0, kCapsuleHeight * 0.5f, 0);

  engine::Object& turnHat = Child(root, "TurnHat");
  engine::Object& stack = Child(root, "MoneyPile");
  auto& pile = stack.AddComponent<MoneyPile>();
  // Two notes a layer, one behind the other: a rich stack stands half as tall, so it stays in
  // the frame with the runner.
  pile.layerSize = kStackLayer;
  pile.growSfx = FindSfx("money_up");
  pile.shrinkSfx = FindSfx("money_down");
  if (wiring.variables) pile.SetTuning(&wiring.variables->moneyStack);

  engine::Object& title = Child(root, "OutfitTitle", glm::vec3(0, kTitleHeight, 0));
  auto& text = title.AddComponent<engine::TextRenderer3D>();
  text.height = 0.45f;
  text.billboard = true;
  title.SetActive(false);

  // The floating counters: gains in green a little to the left, losses in red to the right.
  auto& feedback = root.AddComponent<MoneyPickupFeedback>();
  for (bool gain : {true, false}) {
    engine::Object& o = Child(root, gain ? "AddFeedback" : "SubtractFeedback", glm::vec3(gain ? -0.35f : 0.35f, kFeedbackHeight, 0));
    auto& t = o.AddComponent<engine::TextRenderer3D>();
    t.height = 0.5f;
    t.billboard = true;
    t.color = gain ? glm::vec4(0.45f, 1.0f, 0.45f, 1.0f) : glm::vec4(1.0f, 0.35f, 0.3f, 1.0f);
    t.text.reserve(15);
    auto& a = o.AddComponent<PickupFeedbackAnimator>();
    a.text = &t;
    (gain ? feedback.addAnimator : feedback.subtractAnimator) = &a;
  }

  PlayerBehaviour* behaviour = nullptr;
  if (bonus) {
    behaviour = &root.AddComponent<PlayerBehaviourBonus>();
  } else {
    auto& standard = root.AddComponent<PlayerBehaviourStandard>();
    standard.titleText = &text;
    behaviour = &standard;
  }
  behaviour->upgradeSfx = FindSfx("outfit_up");
  behaviour->downgradeSfx = FindSfx("outfit_down");
  behaviour->fxUpgrade = &OutfitSparks(root, "FxUpgrade", true);
  behaviour->fxDowngrade = &OutfitSparks(root, "FxDowngrade", false);

  auto& player = root.AddComponent<Player>();
  player.wiring = wiring;
  player.turnHat = &turnHat;
  player.fxMoneyLoseGoal = &GoalMoneyLoss(root);
  player.capsule = &capsule;
  player.moneyPile = &pile;
  player.investFeedback = &AddPlayerInvestFeedback(root);
  player.moneyPickupFeedback = &feedback;
}

}  // namespace

void RegisterPlayerRecipe(PlayerWiring wiring) {
  RegisterStackRecipes();
  // Back from the dead: white and gold; the trust fund's money: green.
  engine::Templates::Register("FxRevive", [](engine::Object& root, const nlohmann::json&) {
    FeetBurst(root, glm::vec4(1, 1, 1, 1), glm::vec4(1, 0.85f, 0.3f, 1), 40);
  });
  engine::Templates::Register("FxTrustfund", [](engine::Object& root, const nlohmann::json&) {
    FeetBurst(root, glm::vec4(0.18f, 0.8f, 0.44f, 1), glm::vec4(0.66f, 0.96f, 0.77f, 1), 40);
  });
  engine::Templates::Register("Player", [wiring](engine::Object& root, const nlohmann::json&) { BuildPlayer(root, wiring, false); });
  engine::Templates::Register("PlayerBonus", [wiring](engine::Object& root, const nlohmann::json&) { BuildPlayer(root, wiring, true); });
}
