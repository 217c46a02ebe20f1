// The level's templates: segments built from their content, one recipe per track-object kind
// (its object tree, colliders on the game's layers, data fields and a bright low-poly look),
// props, environment strips, the connection, the board anchor and the level recipes.
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/primitives.h"
#include "engine/render/renderable.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline.h"
#include "game/core/layers.h"
#include "game/core/variables.h"
#include "game/level/level.h"
#include "game/progress/save_game_manager.h"

using nlohmann::json;

namespace {

glm::vec4 Hex(const char* s) { return engine::ParseHexColour(s).value_or(glm::vec4(1, 0, 1, 1)); }

engine::MeshRenderer& Part(engine::Object& o, engine::Primitive p, const glm::vec4& color, const glm::vec3& offset,
                           const glm::vec3& size, float emission = 0.0f) {
  auto& r = o.AddComponent<engine::MeshRenderer>(p, color);
  r.offset = offset;
  // Sizes here are the part's full extents; the capsule's unit mesh is twice as tall as wide.
  const glm::vec3 unit = engine::PrimitiveHalfExtents(p) * 2.0f;
  r.size = glm::vec3(size.x / unit.x, unit.y > 0.0f ? size.y / unit.y : size.y, size.z / unit.z);
  r.material.emission = emission;
  r.castShadow = true;
  return r;
}

engine::Object& Child(engine::Object& parent, const char* name, const glm::vec3& local = glm::vec3(0.0f)) {
  engine::Object& c = parent.GetScene().CreateObject(name, &parent);
  c.SetLocalPosition(local);
  return c;
}

engine::BoxCollider& TriggerBox(engine::Object& o, int layer, const glm::vec3& center, const glm::vec3& size) {
  o.SetLayer(layer);
  auto& c = o.AddComponent<engine::BoxCollider>();
  c.isTrigger = true;
  c.center = center;
  c.size = size;
  return c;
}

engine::SphereCollider& TriggerSphere(engine::Object& o, int layer, const glm::vec3& center, float radius) {
  o.SetLayer(layer);
  auto& c = o.AddComponent<engine::SphereCollider>();
  c.isTrigger = true;
  c.center = center;
  c.radius = radius;
  return c;
}

float F(const json& a, const char* k, float d) { return a.contains(k) && a[k].is_number() ? a[k].get<float>() : d; }
int I(const json& a, const char* k, int d) { return a.contains(k) && a[k].is_number_integer() ? a[k].get<int>() : d; }
bool B(const json& a, const char* k, bool d) { return a.contains(k) && a[k].is_boolean() ? a[k].get<bool>() : d; }
std::string S(const json& a, const char* k, const char* d = "") {
  return a.contains(k) && a[k].is_string() ? a[k].get<std::string>() : d;
}

// --- Track objects -------------------------------------------------------------------------

void BanknoteLook(engine::Object& root, const glm::vec4& note, const glm::vec4& band, int value) {
  engine::Object& look = Child(root, "Look", glm::vec3(0, 0.6f, 0));
  // A bigger value is a thicker bundle.
  const float h = value > 1 ? 0.12f + 0.04f * std::min(value, 8) : 0.1f;
  Part(look, engine::Primitive::Box, note, glm::vec3(0), glm::vec3(0.9f, h, 0.45f), 0.25f);
  Part(look, engine::Primitive::Box, band, glm::vec3(0), glm::vec3(0.18f, h + 0.02f, 0.47f), 0.25f);
}

void MoneyRecipe(engine::Object& root, const json& a) {
  auto& p = root.AddComponent<MoneyPickup>();
  p.value = I(a, "value", 1);
  p.pickupSfx = "money_pickup";
  TriggerSphere(root, Layers::MoneyTrigger, glm::vec3(0, 0.6f, 0), 0.6f);
  BanknoteLook(root, Hex("#2ECC71"), Hex("#F4F1DE"), p.value);
}

void NegativeRecipe(engine::Object& root, const json& a) {
  auto& p = root.AddComponent<NegativePickup>();
  p.value = I(a, "value", 1);
  p.pickupSfx = "negative_pickup";
  TriggerSphere(root, Layers::NegativeTrigger, glm::vec3(0, 0.6f, 0), 0.6f);
  BanknoteLook(root, Hex("#E74C3C"), Hex("#2C2C2C"), 1);
}

void KeyRecipe(engine::Object& root, const json&) {
  auto& k = root.AddComponent<Key>();
  k.pickupSfx = "key";
  TriggerSphere(root, Layers::KeyTrigger, glm::vec3(0, 0.8f, 0), 0.7f);
  engine::Object& look = Child(root, "Look", glm::vec3(0, 0.8f, 0));
  const glm::vec4 gold = Hex("#FFC400");
  Part(look, engine::Primitive::Cylinder, gold, glm::vec3(0, 0.3f, 0), glm::vec3(0.45f, 0.1f, 0.45f), 0.5f);
  Part(look, engine::Primitive::Box, gold, glm::vec3(0, -0.1f, 0), glm::vec3(0.1f, 0.6f, 0.1f), 0.5f);
  Part(look, engine::Primitive::Box, gold, glm::vec3(0.1f, -0.3f, 0), glm::vec3(0.2f, 0.08f, 0.1f), 0.5f);
}

void RedFloorRecipe(engine::Object& root, const json& a) {
  root.AddComponent<RedFloorArea>();
  const float l = F(a, "length", 4), w = F(a, "width", 3);
  TriggerBox(root, Layers::RedFloor, glm::vec3(0, 0.1f, l * 0.5f), glm::vec3(w, 0.3f, l));
  Part(root, engine::Primitive::Box, Hex("#E53935"), glm::vec3(0, 0.03f, l * 0.5f), glm::vec3(w, 0.06f, l), 0.15f);
}

void WallRecipe(engine::Object& root, const json& a) {
  root.AddComponent<Wall>();
  const float l = F(a, "length", 4), w = F(a, "width", 1), h = F(a, "height", 1.5f);
  TriggerBox(root, Layers::WallTrigger, glm::vec3(0, h * 0.5f, l * 0.5f), glm::vec3(w, h, l));
  Part(root, engine::Primitive::Box, Hex("#5D6D7E"), glm::vec3(0, h * 0.5f, l * 0.5f), glm::vec3(w, h, l));
  Part(root, engine::Primitive::Box, Hex("#F4D03F"), glm::vec3(0, h + 0.05f, l * 0.5f), glm::vec3(w + 0.05f, 0.1f, l + 0.05f));
}

void MultiplierRecipe(engine::Object& root, const json&) {
  root.AddComponent<Multiplier>();
  TriggerSphere(root, Layers::MultiplierTrigger, glm::vec3(0, 1.2f, 0), 0.9f);
  // Model k shows what the end multiplier becomes with this pickup after k others.
  for (int k = 0; k < 5; ++k) {
    engine::Object& m = Child(root, "Model", glm::vec3(0, 1.2f, 0));
    Part(m, engine::Primitive::Cylinder, Hex("#F1C40F"), glm::vec3(0), glm::vec3(1.2f, 0.15f, 1.2f), 0.6f);
    auto& t = m.AddComponent<engine::TextRenderer3D>();
    t.text = "x" + std::to_string(k + 2);
    t.color = Hex("#7B3F00");
    t.height = 0.6f;
    t.billboard = true;
    m.SetActive(k == 0);
  }
}

void TaxGateRecipe(engine::Object& root, const json& a) {
  auto& g = root.AddComponent<TaxGate>();
  g.tax = F(a, "tax", -20.0f);
  const float w = F(a, "width", 8.0f);
  engine::Object& visuals = Child(root, "Visuals");
  g.visuals = engine::Ref<engine::Object>(&visuals);
  const glm::vec4 red = Hex("#C0392B");
  Part(visuals, engine::Primitive::Box, red, glm::vec3(-w * 0.5f, 1.5f, 0), glm::vec3(0.3f, 3.0f, 0.3f));
  Part(visuals, engine::Primitive::Box, red, glm::vec3(w * 0.5f, 1.5f, 0), glm::vec3(0.3f, 3.0f, 0.3f));
  Part(visuals, engine::Primitive::Box, Hex("#E74C3C"), glm::vec3(0, 3.0f, 0), glm::vec3(w, 0.8f, 0.2f), 0.3f);
  Part(visuals, engine::Primitive::Box, Hex("#F5B7B1"), glm::vec3(0, 1.4f, 0), glm::vec3(w, 2.6f, 0.05f)).material.transparent = true;
  auto& t = visuals.AddComponent<engine::TextRenderer3D>();
  t.text = std::to_string(static_cast<int>(std::lround(g.tax))) + "%";
  t.color = glm::vec4(1.0f);
  t.height = 0.6f;
  TriggerBox(Child(root, "GateTrigger"), Layers::TaxGateTrigger, glm::vec3(0, 1, -0.3f), glm::vec3(w, 2, 0.4f));
  TriggerBox(Child(root, "TaxTrigger"), Layers::TaxTrigger, glm::vec3(0, 1, 0.6f), glm::vec3(w, 2, 0.4f));
}

void GoldDiggerLook(engine::Object& o) {
  Part(o, engine::Primitive::Capsule, Hex("#D63031"), glm::vec3(0, 0.9f, 0), glm::vec3(0.7f, 1.8f, 0.7f));
  Part(o, engine::Primitive::Sphere, Hex("#FAD7A0"), glm::vec3(0, 1.95f, 0), glm::vec3(0.5f));
  Part(o, engine::Primitive::Box, Hex("#FFD700"), glm::vec3(0, 1.1f, 0.36f), glm::vec3(0.4f, 0.3f, 0.05f), 0.4f);
}

void EnemyRecipe(engine::Object& root, const json& a) {
  const std::string anim = S(a, "animation", "Idle");
  BaseAnimation base = anim == "WalkCircle" ? BaseAnimation::WalkCircle
                       : anim == "WalkStraight" ? BaseAnimation::WalkStraight
                                                : BaseAnimation::Idle;
  engine::Object* body = &root;
  if (base != BaseAnimation::Idle) {
    // A walking enemy follows a path of its own, a sibling of its body.
    const float walk = std::max(0.5f, F(a, "walk", 2.0f));
    engine::Object& pathObject = Child(root, "WalkPath");
    auto& path = pathObject.AddComponent<engine::SplinePath>();
    std::vector<engine::SplinePoint> pts;
    if (base == BaseAnimation::WalkStraight) {
      pts = {{glm::vec3(-walk, 0, 0)}, {glm::vec3(walk, 0, 0)}};
    } else {
      for (int i = 0; i <= 8; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / 8.0f;
        pts.push_back({glm::vec3(walk * std::sin(t), 0, walk * std::cos(t))});
      }
    }
    path.SetPoints(std::move(pts));
    body = &Child(root, "Body");
    auto& f = body->AddComponent<engine::SplineFollower>();
    f.SetPath(&path);
    f.followSpeed = F(a, "speed", 1.0f) * 2.0f;
    f.wrap = base == BaseAnimation::WalkStraight ? engine::FollowWrap::PingPong : engine::FollowWrap::Loop;
    f.following = false;  // the enemy starts walking with its behaviour
  }
  auto& e = body->AddComponent<Enemy>();
  e.baseAnimation = base;
  e.speed = F(a, "speed", 1.0f);
  e.normalizedAnimatonOffset = F(a, "offset", 0.0f);
  engine::Object& col = Child(*body, "Collider");
  col.SetLayer(Layers::EnemyTrigger);
  auto& c = col.AddComponent<engine::CapsuleCollider>();
  c.isTrigger = true;
  c.center = glm::vec3(0, 1, 0);
  c.radius = 0.5f;
  c.height = 2.0f;
  GoldDiggerLook(*body);
}

void SlotMachineRecipe(engine::Object& root, const json& a) {
  auto& s = root.AddComponent<ObstacleSlotMachine>();
  if (a.contains("values") && a["values"].is_array())
    for (const json& v : a["values"])
      if (v.is_number_integer()) s.possibleValues.push_back(v.get<int>());
  TriggerBox(root, Layers::ObstacleTrigger, glm::vec3(0, 1, 0), glm::vec3(1.6f, 2, 1.0f));
  Part(root, engine::Primitive::Box, Hex("#8E44AD"), glm::vec3(0, 1.1f, 0), glm::vec3(1.6f, 2.2f, 1.0f));
  Part(root, engine::Primitive::Box, Hex("#FDFEFE"), glm::vec3(0, 1.4f, -0.51f), glm::vec3(1.2f, 0.5f, 0.02f), 0.6f);
  Part(root, engine::Primitive::Sphere, Hex("#F1C40F"), glm::vec3(0.95f, 1.9f, 0), glm::vec3(0.3f), 0.5f);
}

void SurfboardRecipe(engine::Object& root, const json& a) {
  auto& s = root.AddComponent<ObstacleSurfboard>();
  s.value = I(a, "value", -1);
  engine::Object& model = Child(root, "Model");
  TriggerBox(model, Layers::ObstacleTrigger, glm::vec3(0, 0.4f, 0), glm::vec3(1.0f, 0.8f, 2.6f));
  Part(model, engine::Primitive::Capsule, Hex("#00B8D4"), glm::vec3(0, 0.15f, 0), glm::vec3(0.8f, 0.12f, 2.6f));
  Part(model, engine::Primitive::Box, Hex("#FF6F00"), glm::vec3(0, 0.22f, 0), glm::vec3(0.1f, 0.02f, 2.2f));
}

void MoneyBagRecipe(engine::Object& root, const json&) {
  root.AddComponent<MoneyBag>();
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.isKinematic = true;
  TriggerSphere(root, Layers::MoneyBagTrigger, glm::vec3(0, 0.7f, 0), 0.9f);
  engine::Object& solid = Child(root, "Body");
  solid.SetLayer(Layers::DefaultNotPlayer);
  auto& c = solid.AddComponent<engine::SphereCollider>();
  c.center = glm::vec3(0, 0.7f, 0);
  c.radius = 0.7f;
  Part(root, engine::Primitive::Sphere, Hex("#C8A165"), glm::vec3(0, 0.7f, 0), glm::vec3(1.4f, 1.3f, 1.4f));
  Part(root, engine::Primitive::Cylinder, Hex("#8D6E63"), glm::vec3(0, 1.45f, 0), glm::vec3(0.5f, 0.25f, 0.5f));
  Part(root, engine::Primitive::Box, Hex("#2ECC71"), glm::vec3(0, 0.8f, -0.68f), glm::vec3(0.5f, 0.5f, 0.04f), 0.4f);
}

void JumpPadRecipe(engine::Object& root, const json& a) {
  auto& j = root.AddComponent<JumpPad>();
  j.jumpDistance = F(a, "distance", 6.0f);
  TriggerBox(root, Layers::JumpPadTrigger, glm::vec3(0, 0.3f, 0), glm::vec3(2.4f, 0.6f, 1.6f));
  Part(root, engine::Primitive::Box, Hex("#FF9800"), glm::vec3(0, 0.1f, 0), glm::vec3(2.4f, 0.2f, 1.6f));
  Part(root, engine::Primitive::Cone, Hex("#FFEB3B"), glm::vec3(0, 0.35f, 0), glm::vec3(0.8f, 0.3f, 0.8f), 0.5f);
  engine::Object& end = Child(root, "JumpEnd", glm::vec3(0, 0, j.jumpDistance));
  Part(end, engine::Primitive::Cylinder, Hex("#FFEB3B"), glm::vec3(0), glm::vec3(1.0f, 0.02f, 1.0f));
  j.jumpEndMarker = engine::Ref<engine::Object>(&end);
  end.SetActive(false);  // shown only while authoring
}

void ArchLook(engine::Object& o, float w, const glm::vec4& posts, const glm::vec4& banner) {
  Part(o, engine::Primitive::Cylinder, posts, glm::vec3(-w * 0.5f, 1.5f, 0), glm::vec3(0.25f, 3.0f, 0.25f));
  Part(o, engine::Primitive::Cylinder, posts, glm::vec3(w * 0.5f, 1.5f, 0), glm::vec3(0.25f, 3.0f, 0.25f));
  Part(o, engine::Primitive::Box, banner, glm::vec3(0, 3.1f, 0), glm::vec3(w + 0.3f, 0.5f, 0.2f), 0.3f);
}

// An arch across the track with a trigger under it, marked by the component T.
template <class T>
void ArchGate(engine::Object& root, const json& a, int layer, const char* posts, const char* banner) {
  root.AddComponent<T>();
  const float w = F(a, "width", 8.0f);
  TriggerBox(root, layer, glm::vec3(0, 1, 0), glm::vec3(w, 2, 0.5f));
  ArchLook(root, w, Hex(posts), Hex(banner));
}

void CheckpointRecipe(engine::Object& root, const json& a) {
  ArchGate<Checkpoint>(root, a, Layers::CheckpointTrigger, "#ECF0F1", "#3498DB");
}
void CrashCheckpointRecipe(engine::Object& root, const json& a) {
  ArchGate<CrashCheckpoint>(root, a, Layers::CrashTrigger, "#2C3E50", "#FF7043");
}
void BonusStartGateRecipe(engine::Object& root, const json& a) {
  ArchGate<BonusStartGate>(root, a, Layers::BonusStartTrigger, "#F1C40F", "#9B59B6");
}

void StockGateRecipe(engine::Object& root, const json& a) {
  auto& gate = root.AddComponent<Gate>();
  const float w = F(a, "width", 8.0f);
  engine::Material neutral;
  neutral.color = Hex("#ECF0F1");
  for (int side = 0; side < 2; ++side) {
    const float cx = (side == 0 ? -0.25f : 0.25f) * w;
    engine::Object& half = Child(root, side == 0 ? "Left" : "Right", glm::vec3(cx, 0, 0));
    auto& part = half.AddComponent<GatePart>();
    part.poleNeutral = neutral;
    part.poleGood.color = Hex("#2ECC71");
    part.poleBad.color = Hex("#E74C3C");
    engine::Object& bg = Child(half, "Background");
    auto& panel = Part(bg, engine::Primitive::Box, glm::vec4(0.8f, 0.8f, 0.8f, 0.85f), glm::vec3(0, 1.7f, 0),
                       glm::vec3(w * 0.5f - 0.3f, 3.0f, 0.1f), 0.2f);
    panel.material.transparent = true;
    part.background = engine::Ref<engine::MeshRenderer>(&panel);
    engine::Object& pl = Child(half, "PoleLeft");
    part.poleLeft = engine::Ref<engine::MeshRenderer>(
        &Part(pl, engine::Primitive::Cylinder, neutral.color, glm::vec3(-w * 0.25f, 1.75f, 0), glm::vec3(0.3f, 3.5f, 0.3f)));
    engine::Object& pr = Child(half, "PoleRight");
    part.poleRight = engine::Ref<engine::MeshRenderer>(
        &Part(pr, engine::Primitive::Cylinder, neutral.color, glm::vec3(w * 0.25f, 1.75f, 0), glm::vec3(0.3f, 3.5f, 0.3f)));
    engine::Object& logo = Child(half, "Logo", glm::vec3(0, 2.0f, -0.08f));
    part.logo = engine::Ref<engine::Object>(&logo);
    (side == 0 ? gate.leftPart : gate.rightPart) = engine::Ref<GatePart>(&part);
  }
  TriggerBox(Child(root, "Trigger"), Layers::GateTrigger, glm::vec3(0, 1, 0), glm::vec3(w, 2, 0.5f));
  // The player slows down a few units before the pick.
  TriggerBox(Child(root, "PreStock"), Layers::PreStockTrigger, glm::vec3(0, 1, -8.0f), glm::vec3(w, 2, 0.5f));
}

void GoalStairsRecipe(engine::Object& root, const json& a) {
  const int steps = std::max(1, I(a, "steps", kMinGoalSteps));
  const float h = F(a, "stepHeight", 0.6f), d = F(a, "stepDepth", 2.0f), w = F(a, "width", 8.0f);
  engine::Object& entry = Child(root, "GoalEntry");
  auto& goal = entry.AddComponent<Goal>();
  TriggerBox(entry, Layers::GoalTrigger, glm::vec3(0, 1, 0), glm::vec3(w, 2, 0.5f));
  ArchLook(entry, w, Hex("#FFFFFF"), Hex("#27AE60"));
  engine::Object& confetti = Child(entry, "Confetti", glm::vec3(0, 3.5f, 0));
  confetti.SetActive(false);
  goal.confettiHat = engine::Ref<engine::Object>(&confetti);
  for (int i = 0; i < steps; ++i) {
    engine::Object& step = Child(root, "Step", glm::vec3(0, h * static_cast<float>(i + 1), 2.0f + d * static_cast<float>(i)));
    step.SetLayer(Layers::GoalFloorTrigger);
    auto& floor = step.AddComponent<GoalFloor>();
    floor.baseTransform = engine::Ref<engine::Object>(&step);
    auto& c = step.AddComponent<engine::BoxCollider>();
    c.center = glm::vec3(0, -h * 0.5f, d * 0.5f);
    c.size = glm::vec3(w, h, d);
    // From cool to warm colours as the stairs climb: richer players stop higher.
    const float t = static_cast<float>(i) / static_cast<float>(std::max(1, steps - 1));
    const glm::vec4 col = glm::mix(Hex("#4FC3F7"), Hex("#FFD54F"), t);
    Part(step, engine::Primitive::Box, col, glm::vec3(0, -h * 0.5f * (i + 1), d * 0.5f), glm::vec3(w, h * (i + 1), d));
  }
  if (B(a, "levelWin", true)) {
    engine::Object& spawn = Child(root, "LevelWinSpawn", glm::vec3(0, h * steps, 2.0f + d * steps + 2.0f));
    Part(spawn, engine::Primitive::Cylinder, Hex("#F1C40F"), glm::vec3(0, 0.05f, 0), glm::vec3(4.0f, 0.1f, 4.0f), 0.3f);
  }
}

void PropLook(engine::Object& root, const PropDef& def) {
  for (const PropPart& p : def.parts) {
    engine::Object* target = &root;
    if (p.euler != glm::vec3(0.0f)) {
      target = &Child(root, "Part", p.offset);
      target->SetLocalEulerAngles(p.euler);
      Part(*target, p.shape, p.color, glm::vec3(0), p.size, p.emission);
    } else {
      Part(*target, p.shape, p.color, p.offset, p.size, p.emission);
    }
  }
}

void PropRecipe(engine::Object& root, const json& a) {
  const std::string name = S(a, "prop");
  root.AddComponent<PropTag>().prop = name;
  const LevelContent* content = ActiveLevelContent();
  auto it = content ? content->props.find(name) : decltype(content->props.end()){};
  if (!content || it == content->props.end()) {
    engine::log::Error("Unknown prop '{}'", name);
    return;
  }
  PropLook(root, it->second);
}

void EnvStripRecipe(engine::Object& root, const json& a) {
  const std::string name = S(a, "strip");
  auto& env = root.AddComponent<WorldEnvironment>();
  const LevelContent* content = ActiveLevelContent();
  auto it = content ? content->strips.find(name) : decltype(content->strips.end()){};
  if (!content || it == content->strips.end()) {
    engine::log::Error("Unknown environment strip '{}'", name);
    return;
  }
  engine::Scene& scene = root.GetScene();
  for (const StripPiece& p : it->second.pieces) {
    engine::Object* o = scene.Instantiate("Prop", &root, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), json{{"prop", p.prop}});
    if (o) o->SetLocalPose(p.position, engine::EulerToQuat(glm::vec3(0, p.yaw, 0)));
  }
  engine::Object& end = Child(root, "End", glm::vec3(0, 0, it->second.length));
  env.end = engine::Ref<engine::Object>(&end);
}

void ConnectionRecipe(engine::Object& root, const json&) {
  auto& node = root.AddComponent<engine::JunctionNode>();
  root.AddComponent<SegmentConnection>().node = engine::Ref<engine::JunctionNode>(&node);
}

void BoardAnchorRecipe(engine::Object& root, const json&) {
  auto& pos = root.AddComponent<engine::SplinePositioner>();
  pos.SetMotionOffset(glm::vec2(0.0f));
  // The board stands beside the track, facing back towards the runner.
  engine::Object& panel = Child(root, "Panel", glm::vec3(0, 3.0f, 0));
  Part(panel, engine::Primitive::Box, Hex("#1B2631"), glm::vec3(0), glm::vec3(7.0f, 5.0f, 0.3f));
  Part(panel, engine::Primitive::Box, Hex("#F8F9F9"), glm::vec3(0, 0, -0.16f), glm::vec3(6.4f, 4.4f, 0.02f), 0.5f);
  Child(root, "LookAt", glm::vec3(0, 3.0f, 0));
}

// --- Segments ------------------------------------------------------------------------------

engine::CrossSection FloorSection(float width) {
  const float hw = width * 0.5f, depth = 0.6f, curb = 0.15f;
  engine::CrossSection s;
  s.name = "floor";
  auto v = [&](float x, float y, glm::vec2 n, float u) { s.vertices.push_back({glm::vec2(x, y), n, u}); };
  v(-hw, -depth, {-1, 0}, 0.0f);
  v(-hw, curb, {-1, 0}, 0.05f);
  v(-hw, curb, {0, 1}, 0.05f);
  v(-hw + 0.3f, curb, {0, 1}, 0.08f);
  v(-hw + 0.3f, curb, {1, 0}, 0.08f);
  v(-hw + 0.3f, 0.0f, {1, 0}, 0.1f);
  v(-hw + 0.3f, 0.0f, {0, 1}, 0.1f);
  v(hw - 0.3f, 0.0f, {0, 1}, 0.9f);
  v(hw - 0.3f, 0.0f, {-1, 0}, 0.9f);
  v(hw - 0.3f, curb, {-1, 0}, 0.92f);
  v(hw - 0.3f, curb, {0, 1}, 0.92f);
  v(hw, curb, {0, 1}, 0.95f);
  v(hw, curb, {1, 0}, 0.95f);
  v(hw, -depth, {1, 0}, 1.0f);
  return s;
}

void PlacePose(engine::Object& root, engine::SplinePath& path, const PlacedObject& p, glm::vec3& pos, glm::quat& rot) {
  if (!p.byPath) {
    pos = p.position;
    rot = engine::EulerToQuat(glm::vec3(0, p.yaw, 0));
    return;
  }
  const engine::SplineSample s = path.Evaluate(path.PercentAtDistance(p.at));
  pos = root.InverseTransformPoint(s.position + s.right * p.x + s.up * p.y);
  glm::vec3 f = root.InverseTransformDirection(s.forward);
  f.y = 0.0f;
  f = glm::length(f) > 1e-6f ? glm::normalize(f) : glm::vec3(0, 0, 1);
  rot = engine::LookRotation(f, glm::vec3(0, 1, 0)) * engine::EulerToQuat(glm::vec3(0, p.yaw, 0));
}

void AddObject(engine::Object& root, engine::Object& parent, engine::SplinePath& path, const PlacedObject& p,
               const LevelContent& content) {
  engine::Scene& scene = root.GetScene();
  glm::vec3 pos;
  glm::quat rot;
  engine::Object* o = nullptr;
  if (!p.variations.empty() || p.recipe.Recipe() == "RandomElements") {
    o = &Child(parent, "RandomElements");
    o->AddComponent<RandomElements>();
    for (size_t v = 0; v < p.variations.size(); ++v) {
      engine::Object& var = Child(*o, "Variation");
      for (const PlacedObject& piece : p.variations[v]) AddObject(root, var, path, piece, content);
      var.SetActive(v == 0);  // as authored: the first variation shows
    }
  } else {
    PlacePose(root, path, p, pos, rot);
    o = p.recipe.Instantiate(scene, &parent);
    if (!o) return;
    o->SetLocalPose(pos, rot);
  }
  if (!p.onlyInWorlds.empty()) {
    auto& only = o->AddComponent<OnlyInWorlds>();
    for (const std::string& w : p.onlyInWorlds)
      if (const WorldData* wd = content.FindWorld(w)) only.worlds.push_back(wd);
  }
}

void SegmentRecipe(engine::Object& root, const json& a) {
  const std::string name = S(a, "segment");
  const LevelContent* content = ActiveLevelContent();
  const SegmentDef* def = content ? content->FindSegment(name) : nullptr;
  auto& seg = root.AddComponent<Segment>();
  seg.contentName = name;
  if (!def) {
    engine::log::Error("Unknown segment '{}' (is the level content loaded?)", name);
    return;
  }
  root.SetName(name);
  engine::Object& pathObject = Child(root, "Path");
  auto& path = pathObject.AddComponent<engine::SplinePath>();
  std::vector<engine::SplinePoint> pts;
  pts.reserve(def->points.size());
  for (const glm::vec3& p : def->points) pts.push_back({p});
  path.SetPoints(std::move(pts));
  seg.spline = engine::Ref<engine::SplinePath>(&path);

  engine::Object& floorObject = Child(root, "Floor");
  auto& ex = floorObject.AddComponent<engine::PathExtruder>();
  ex.SetPath(&path);
  ex.SetSpacing(1.5f);
  ex.SetVScale(0.1f);
  ex.AddChannel();
  auto& r = floorObject.AddComponent<engine::MeshRenderer>(engine::Primitive::Custom, Hex("#D5D8DC"));
  r.castShadow = false;
  floorObject.AddComponent<engine::MeshCollider>();
  seg.floor = engine::Ref<engine::PathExtruder>(&ex);
  seg.floorMesh = FloorSection(def->floorWidth);

  for (const PlacedObject& p : def->objects) AddObject(root, root, path, p, *content);

  if (def->kind == SegmentKind::Invest) {
    root.AddComponent<SegmentInvest>().variables = content->variables;
  } else if (def->kind == SegmentKind::Goal) {
    auto& goal = root.AddComponent<SegmentGoal>();
    goal.variables = content->variables;
    if (engine::Object* spawn = root.FindDeep("LevelWinSpawn")) goal.levelWinSpawn = engine::Ref<engine::Object>(spawn);
    for (GoalFloor* f : root.GetComponentsInChildren<GoalFloor>(true)) goal.steps.emplace_back(f);
    if (content->variables && !content->variables->level.levelWins.empty()) {
      const auto& wins = content->variables->level.levelWins;
      const SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
      const int n = static_cast<int>(wins.size());
      int index = save ? save->WinVehicleIndex() % n : 0;
      if (index < 0) index += n;
      goal.levelWinTemplate = wins[static_cast<size_t>(index)];
    }
  }
}

// --- Levels ----------------------------------------------------------------------------------

void LevelRecipe(engine::Object& root, const json& a) {
  const std::string name = S(a, "level");
  const LevelContent* content = ActiveLevelContent();
  auto it = content ? content->levels.find(name) : decltype(content->levels.end()){};
  if (!content || it == content->levels.end()) {
    engine::log::Error("Unknown level '{}' (is the level content loaded?)", name);
    return;
  }
  const LevelDef& def = it->second;
  root.SetName(name);
  std::vector<engine::Ref<Segment>> mirrored;
  for (const LevelSegmentEntry& e : def.segments) {
    engine::Object* o = root.GetScene().Instantiate("Segment", &root, glm::vec3(0.0f), glm::quat(1, 0, 0, 0),
                                                    json{{"segment", e.segment}});
    if (o && e.mirrored)
      if (Segment* s = o->GetComponent<Segment>()) mirrored.emplace_back(s);
    if (o && e.left)
      if (SegmentInvest* si = o->GetComponent<SegmentInvest>()) {
        si->left = e.left;
        si->right = e.right;
      }
  }
  Level& level = def.bonus ? root.AddComponent<LevelBonus>(content) : root.AddComponent<Level>(content);
  level.mirroredSegments = std::move(mirrored);
}

void LevelRandomRecipe(engine::Object& root, const json&) {
  const LevelContent* content = ActiveLevelContent();
  if (!content) engine::log::Error("The random level needs the level content to be loaded");
  root.SetName("LevelRandom");
  root.AddComponent<LevelRandom>(content);
}

}  // namespace

void RegisterLevelRecipes() {
  static const std::pair<const char*, engine::Recipe> kRecipes[] = {
      {"Money", MoneyRecipe},
      {"Negative", NegativeRecipe},
      {"Key", KeyRecipe},
      {"RedFloor", RedFloorRecipe},
      {"Wall", WallRecipe},
      {"Multiplier", MultiplierRecipe},
      {"TaxGate", TaxGateRecipe},
      {"Enemy", EnemyRecipe},
      {"SlotMachine", SlotMachineRecipe},
      {"Surfboard", SurfboardRecipe},
      {"MoneyBag", MoneyBagRecipe},
      {"JumpPad", JumpPadRecipe},
      {"Checkpoint", CheckpointRecipe},
      {"CrashCheckpoint", CrashCheckpointRecipe},
      {"BonusStartGate", BonusStartGateRecipe},
      {"StockGate", StockGateRecipe},
      {"GoalStairs", GoalStairsRecipe},
      {"Prop", PropRecipe},
      {"EnvStrip", EnvStripRecipe},
      {"SegmentConnection", ConnectionRecipe},
      {"BoardAnchor", BoardAnchorRecipe},
      {"Segment", SegmentRecipe},
      {"Level", LevelRecipe},
      {"LevelRandom", LevelRandomRecipe},
  };
  for (const auto& [name, recipe] : kRecipes) engine::Templates::Register(name, recipe);
}
