/*
 * Turns level data into track objects. Each kind pairs a reader, which checks JSON and fills a
 * parameter record, with a builder, which makes the objects, colliders, behaviours and plain
 * shapes from that record. Content checking runs the reader alone; building runs it again into a
 * fresh record, logs what was wrong and builds anyway. Builders link behaviours to the child
 * objects they drive and hand the moving part to an animator, so the track motions must be set
 * before objects are built if those are to move. The kinds and the particle templates that
 * builders and behaviours name are registered together.
 */
#include "game/run/track_kinds.h"
#include "game/run/gold_digger.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/fx/effects.h"
#include "engine/fx/particle_system.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/render/renderable.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline.h"
#include "game/core/layers.h"
#include "game/core/variables.h"
#include "game/level/build_parts.h"
#include "game/level/track_kind.h"
#include "game/run/bonus_goal.h"
#include "game/progress/album_content.h"
#include "game/run/track_animator.h"

using nlohmann::json;

// Gives the same spellings that ReadEnemy accepts. The switch has no default, so a compiler can
// warn when an enumerator is added without a name here; a value outside the enum gives "?".
const char* ToString(BaseAnimation a) {
  switch (a) {
    case BaseAnimation::Idle: return "Idle";
    case BaseAnimation::WalkCircle: return "WalkCircle";
    case BaseAnimation::WalkStraight: return "WalkStraight";
  }
  return "?";
}

namespace {

using namespace build_parts;
namespace limits = content_limits;

// --- Readers -------------------------------------------------------------------------------
// A missing optional field keeps its default; so does a bad one, after its error is added, so
// a build from odd arguments still gives the default object while content checks fail.

void Opt(engine::ContentReader& r, const char* key, float& field, engine::NumberRule rule) {
  // Accept comes before the presence test, so the reader is told of the key even when the data
  // leaves it out.
  r.Accept(key);
  if (!r.Has(key)) return;
  // The value itself cannot show whether the read went well, so the error count is compared before
  // and after. With 3 errors from earlier fields, a good value leaves 3 and is stored; a bad one
  // makes 4 and the field is left alone.
  const size_t before = r.Errors().Count();
  const float v = r.Float(key, rule);
  if (r.Errors().Count() == before) field = v;
}
void Opt(engine::ContentReader& r, const char* key, int32_t& field, engine::NumberRule rule) {
  r.Accept(key);
  if (!r.Has(key)) return;
  const size_t before = r.Errors().Count();
  const int32_t v = r.Int(key, rule);
  if (r.Errors().Count() == before) field = v;
}
void Opt(engine::ContentReader& r, const char* key, bool& field) {
  r.Accept(key);
  if (!r.Has(key)) return;
  const size_t before = r.Errors().Count();
  const bool v = r.Bool(key);
  if (r.Errors().Count() == before) field = v;
}
// Required fields: missing is an error too.
void Need(engine::ContentReader& r, const char* key, float& field, engine::NumberRule rule) {
  // The result of Float is dropped on purpose when the key is missing: the call is made only for
  // its error, and the field keeps its default. A key that is present goes through Opt, so a bad
  // value is reported once.
  if (!r.Has(key)) {
    r.Float(key, rule);  // adds "missing"
    return;
  }
  Opt(r, key, field, rule);
}
void Need(engine::ContentReader& r, const char* key, int32_t& field, engine::NumberRule rule) {
  if (!r.Has(key)) {
    r.Int(key, rule);
    return;
  }
  Opt(r, key, field, rule);
}

// Shared by the readers that take a width, so floors, walls, gates and stairs keep the same
// bounds. The lower bound also keeps sizes derived from it above zero.
const engine::NumberRule kWidth = engine::Between(0.1, limits::kFloorWidth);
const engine::NumberRule kLength = engine::Between(0.1, limits::kLength);

// Serves three kinds. The amount of a negative pickup is written as a positive number from 1 up
// too; the loss lies in its kind, not in a minus sign.
void ReadPickup(engine::ContentReader& r, PickupParams& p) { Opt(r, "value", p.value, engine::Between(1, limits::kMoneyValue)); }
void ReadNothing(engine::ContentReader&, NoParams&) {}
void ReadRedFloor(engine::ContentReader& r, AreaParams& p) {
  Need(r, "length", p.length, kLength);
  Need(r, "width", p.width, kWidth);
}
// A wall takes the red floor's required length and width and adds an optional height. Both kinds
// share one record, but "height" is accepted here only.
void ReadWall(engine::ContentReader& r, AreaParams& p) {
  ReadRedFloor(r, p);
  Opt(r, "height", p.height, engine::Between(0.1, limits::kHeight));
}
void ReadTaxGate(engine::ContentReader& r, TaxGateParams& p) {
  // A percentage that can only take away: -30 is read and shown as "-30%", while 30 is an error.
  Opt(r, "tax", p.tax, engine::Between(-100.0, 0.0));
  Opt(r, "width", p.width, kWidth);
}
void ReadEnemy(engine::ContentReader& r, EnemyParams& p) {
  r.Accept("animation");
  if (r.Has("animation")) {
    // The type is tested first because get<std::string> throws on a number or list. Such a value
    // becomes text that matches no name and ends in the error below, which describes the original
    // node.
    const std::string a = r.Node()["animation"].is_string() ? r.Node()["animation"].get<std::string>() : "";
    if (a == "Idle") p.animation = BaseAnimation::Idle;
    else if (a == "WalkCircle") p.animation = BaseAnimation::WalkCircle;
    else if (a == "WalkStraight") p.animation = BaseAnimation::WalkStraight;
    else r.Error("animation", "expected Idle, WalkCircle or WalkStraight, got " + engine::DescribeJson(r.Node()["animation"]));
  }
  Opt(r, "speed", p.speed, engine::Between(0.05, 20.0));
  Opt(r, "offset", p.offset, engine::Between(0.0, 1.0));
  // Shorter walks than half a unit would only make the gold digger shiver on the spot.
  Opt(r, "walk", p.walk, engine::Between(0.5, 20.0));
  // Or a path of its own, in the enemy's space: a walk needs two points at least.
  r.Accept("path");
  // Without a path the list stays empty, and BuildEnemy makes the walk from the animation and the
  // `walk` distance.
  if (!r.Has("path")) return;
  const json& path = r.Node()["path"];
  // `ok` also steers both loops, so reading stops at the first bad point. Each entry is known to
  // be a list of three numbers before get is called on it, as get would throw on another type.
  bool ok = path.is_array() && path.size() >= 2 && path.size() <= static_cast<size_t>(limits::kListEntries);
  for (size_t i = 0; ok && i < path.size(); ++i) {
    const json& q = path[i];
    ok = q.is_array() && q.size() == 3 && q[0].is_number() && q[1].is_number() && q[2].is_number();
    for (size_t k = 0; ok && k < 3; ++k) ok = std::fabs(q[k].get<double>()) <= limits::kLength;
    if (ok) p.path.emplace_back(q[0].get<float>(), q[1].get<float>(), q[2].get<float>());
  }
  if (!ok) {
    // Points were appended as they were read, so the good ones before a bad one must go. If the
    // third of five is bad, two are already stored, and BuildEnemy would take those two as a full
    // path.
    p.path.clear();
    r.Error("path", fmt::format("expected a list of 2 to {} points [x, y, z] within {} units (the enemy's own walk)",
                                limits::kListEntries, limits::kLength));
  }
}
void ReadMultiplier(engine::ContentReader& r, MultiplierParams& p) {
  r.Accept("pitches");
  if (!r.Has("pitches")) return;
  const json& v = r.Node()["pitches"];
  bool ok = v.is_array() && !v.empty() && v.size() <= static_cast<size_t>(limits::kListEntries);
  // Collected apart from the record, so one bad entry leaves the default ladder whole instead of
  // half replaced.
  std::vector<float> pitches;
  for (size_t i = 0; ok && i < v.size(); ++i) {
    ok = v[i].is_number() && std::fabs(v[i].get<double>()) <= 24.0;
    if (ok) pitches.push_back(v[i].get<float>());
  }
  if (ok) p.pitches = std::move(pitches);
  else
    r.Error("pitches", fmt::format("expected a list of 1 to {} semitone offsets from -24 to 24 (the pickup sound's ladder)",
                                   limits::kListEntries));
}
// The list is required: a missing key leaves `v` null, which makes `list` and `whole` false and
// adds the error. Entries are judged one by one, so [50, "x", -20] reports an error but still
// stores 50 and -20.
void ReadSlotMachine(engine::ContentReader& r, SlotMachineParams& p) {
  r.Accept("values");
  const json* v = r.Has("values") ? &r.Node()["values"] : nullptr;
  const bool list = v && v->is_array() && !v->empty() && v->size() <= static_cast<size_t>(limits::kListEntries);
  bool whole = list;
  // `list` is in the loop's condition because `v` may be null; it is false then, so the size is
  // not read.
  for (size_t i = 0; list && i < v->size(); ++i) {
    const json& e = (*v)[i];
    if (e.is_number_integer() && std::llabs(e.get<long long>()) <= limits::kMoneyValue)
      p.values.push_back(e.get<int32_t>());
    else
      whole = false;
  }
  if (!whole)
    r.Error("values", fmt::format("expected a list of 1 to {} whole amounts from -{} to {} (the possible prizes and losses)",
                                     limits::kListEntries, limits::kMoneyValue, limits::kMoneyValue));
}
void ReadSurfboard(engine::ContentReader& r, SurfboardParams& p) {
  // The range is the same on both sides of zero, so a surfboard may give or take money.
  Opt(r, "value", p.value, engine::Between(-limits::kMoneyValue, limits::kMoneyValue));
}
void ReadJumpPad(engine::ContentReader& r, JumpPadParams& p) { Opt(r, "distance", p.distance, engine::Between(0.5, 50.0)); }
void ReadWidth(engine::ContentReader& r, WidthParams& p) { Opt(r, "width", p.width, kWidth); }
void ReadGoalStairs(engine::ContentReader& r, GoalStairsParams& p) {
  // The number of steps is the one field a goal must give; the others fall back to the record's
  // defaults.
  Need(r, "steps", p.steps, engine::Between(kMinGoalSteps, limits::kGoalSteps));
  Opt(r, "stepHeight", p.stepHeight, engine::Between(0.05, 5.0));
  Opt(r, "stepDepth", p.stepDepth, engine::Between(0.1, 10.0));
  Opt(r, "width", p.width, kWidth);
  Opt(r, "levelWin", p.levelWin);
  Opt(r, "triggerDepth", p.triggerDepth, engine::Between(0.1, 10.0));
}
void ReadBonusGoal(engine::ContentReader& r, BonusGoalParams& p) {
  Need(r, "steps", p.steps, engine::Between(kMinGoalSteps, limits::kGoalSteps));
  Opt(r, "stepHeight", p.stepHeight, engine::Between(0.05, 5.0));
  Opt(r, "stepDepth", p.stepDepth, engine::Between(0.1, 10.0));
  Opt(r, "spread", p.spread, engine::Between(0.5, limits::kFloorWidth * 0.5));
  Opt(r, "triggerDepth", p.triggerDepth, engine::Between(0.1, 10.0));
}

// --- Builders ------------------------------------------------------------------------------

// Gives `target` an animator moving `look` with `object`'s triggers and the idle motion
// `idle` of the loaded motions (none loaded: the object stands still).
void Animate(engine::Object& target, engine::Object* look, std::string_view object, TrackIdle TrackMotions::*idle = nullptr) {
  // `idle` is a pointer to a member, so a builder can name its idle motion without holding the
  // loaded motions. The address is formed only when motions are loaded, as applying it to a null
  // pointer would be undefined.
  const TrackMotions* m = CurrentTrackMotions();
  TrackAnimator::Add(target, look, object, m && idle ? &(m->*idle) : nullptr);
}

// A bigger value is a thicker bundle, a bigger coin.
float BundleHeight(int32_t value) { return value > 1 ? 0.12f + 0.04f * static_cast<float>(std::min(value, 8)) : 0.1f; }

// The band is 0.02 taller and deeper than the note, so it stands out from the faces instead of
// sharing a plane with them. A value of 1 gives a height of 0.1, 5 gives 0.32, and from 8 up it
// stays at 0.44.
void NoteParts(engine::Object& look, const CollectibleLook& l, int32_t value) {
  const float h = BundleHeight(value);
  Part(look, engine::Primitive::Box, l.colour, glm::vec3(0), glm::vec3(0.9f, h, 0.45f), 0.25f);
  Part(look, engine::Primitive::Box, l.band, glm::vec3(0), glm::vec3(0.18f, h + 0.02f, 0.47f), 0.25f);
}

// The width grows from 0.6 for a value of 1 to 0.85 for 6 and more. The inner disc is 0.12 thick
// against the coin's 0.1, so it shows on both faces.
void CoinParts(engine::Object& look, const CollectibleLook& l, int32_t value) {
  const float d = 0.55f + 0.05f * static_cast<float>(std::min(value, 6));
  // Standing on its edge, facing the runner as it turns.
  engine::Object& coin = Child(look, "Coin");
  // The tilt is set on a child, so it does not mix with the turning and bobbing of `look` itself.
  coin.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
  Part(coin, engine::Primitive::Cylinder, l.colour, glm::vec3(0), glm::vec3(d, 0.1f, d), 0.3f);
  Part(coin, engine::Primitive::Cylinder, l.band, glm::vec3(0), glm::vec3(d * 0.6f, 0.12f, d * 0.6f), 0.3f);
}

// The height runs from 0.21 for a value of 1 to 0.36 for 6 and more. The band is centred on the
// top face, so half of its 0.04 stands above the bar whatever the height.
void BarParts(engine::Object& look, const CollectibleLook& l, int32_t value) {
  const float h = 0.18f + 0.03f * static_cast<float>(std::min(value, 6));
  Part(look, engine::Primitive::Box, l.colour, glm::vec3(0), glm::vec3(0.8f, h, 0.38f), 0.3f);
  Part(look, engine::Primitive::Box, l.band, glm::vec3(0, h * 0.5f, 0), glm::vec3(0.6f, 0.04f, 0.26f), 0.3f);
}

// The value is taken only so that the shape functions look alike to the caller; a gem, like a
// bomb, has one size for all values.
void GemParts(engine::Object& look, const CollectibleLook& l, int32_t) {
  Part(look, engine::Primitive::Cone, l.colour, glm::vec3(0, -0.15f, 0), glm::vec3(0.6f, 0.45f, 0.6f), 0.35f)
      .offset = glm::vec3(0, -0.15f, 0);
  engine::Object& top = Child(look, "Top", glm::vec3(0, 0.12f, 0));
  Part(top, engine::Primitive::Cylinder, l.band, glm::vec3(0), glm::vec3(0.6f, 0.1f, 0.6f), 0.35f);
}

void BombParts(engine::Object& look, const CollectibleLook& l, int32_t) {
  Part(look, engine::Primitive::Sphere, l.colour, glm::vec3(0), glm::vec3(0.6f), 0.1f);
  Part(look, engine::Primitive::Cylinder, l.band, glm::vec3(0, 0.36f, 0), glm::vec3(0.08f, 0.18f, 0.08f), 0.8f);
}

// The look hangs 0.6 above the root, the height at which BuildMoney and BuildNegative centre their
// trigger spheres. Moving one without the other would part what is seen from what is hit.
engine::Object& CollectibleLookParts(engine::Object& root, const CollectibleLook& l, int32_t value) {
  engine::Object& look = Child(root, "Look", glm::vec3(0, 0.6f, 0));
  look.AddComponent<Spin>();
  // There is no fallback shape: a shape added to the enum without a case here gives a look that
  // spins but has no parts.
  switch (l.shape) {
    case CollectibleShape::Coin: CoinParts(look, l, value); break;
    case CollectibleShape::Bar: BarParts(look, l, value); break;
    case CollectibleShape::Gem: GemParts(look, l, value); break;
    case CollectibleShape::Bomb: BombParts(look, l, value); break;
    case CollectibleShape::Note: NoteParts(look, l, value); break;
  }
  return look;
}

// The root gets only behaviour and trigger here, no visible parts. The model component is given
// the value so that it can size the look it makes later, and the animator starts with a null look
// until then. The "MoneyPickup" template uses this builder too.
void BuildMoney(engine::Object& root, const PickupParams& a) {
  auto& p = root.AddComponent<MoneyPickup>();
  p.value = a.value;
  p.pickupSfx = "money_pickup";
  TriggerSphere(root, Layers::MoneyTrigger, glm::vec3(0, 0.6f, 0), 0.6f);
  auto& model = root.AddComponent<CollectibleModel>();
  model.positive = true;
  model.value = p.value;
  Animate(root, nullptr, "Pickup", &TrackMotions::pickup);  // the model hands its look over
}

// Set apart from money by its behaviour, its trigger layer and `positive` being false; the trigger
// has the same place and size.
void BuildNegative(engine::Object& root, const PickupParams& a) {
  auto& p = root.AddComponent<NegativePickup>();
  p.value = a.value;
  p.pickupSfx = "negative_pickup";
  TriggerSphere(root, Layers::NegativeTrigger, glm::vec3(0, 0.6f, 0), 0.6f);
  root.AddComponent<CollectibleModel>().positive = false;
  Animate(root, nullptr, "Pickup", &TrackMotions::pickup);
}

// A pile of notes with a video sign over it: the cash a watched video pays.
void BuildPickupRV(engine::Object& root, const PickupParams& a) {
  auto& p = root.AddComponent<PickupRV>();
  p.value = a.value;
  p.pickupSfx = "money_pickup";
  TriggerSphere(root, Layers::PickupRvTrigger, glm::vec3(0, 0.7f, 0), 0.8f);
  engine::Object& pile = Child(root, "Pile");
  // Only the pile is animated. The sign and its text are siblings of the pile, so they hold still
  // while the notes bob.
  Animate(root, &pile, "Pickup", &TrackMotions::pickup);
  const glm::vec4 note = Hex("#2ECC71"), band = Hex("#F4F1DE");
  for (int i = 0; i < 4; ++i) {
    // Each bundle is set 0.2 higher, turned about 20 degrees (0.35 radians) further and made 0.12
    // narrower than the one below: the heights are 0.12, 0.32, 0.52 and 0.72, the widths 1.0,
    // 0.88, 0.76 and 0.64.
    const float y = 0.12f + 0.2f * static_cast<float>(i), turn = 0.35f * static_cast<float>(i);
    engine::Object& layer = Child(pile, "Bundle", glm::vec3(0, y, 0));
    layer.SetLocalRotation(glm::angleAxis(turn, glm::vec3(0, 1, 0)));
    Part(layer, engine::Primitive::Box, note, glm::vec3(0), glm::vec3(1.0f - 0.12f * i, 0.18f, 0.5f), 0.25f);
    Part(layer, engine::Primitive::Box, band, glm::vec3(0), glm::vec3(0.2f, 0.2f, 0.52f), 0.25f);
  }
  engine::Object& sign = Child(root, "Sign", glm::vec3(0, 1.7f, 0));
  p.sign = engine::Ref<engine::Object>(&sign);
  Part(sign, engine::Primitive::Box, Hex("#FDFEFE"), glm::vec3(0), glm::vec3(0.9f, 0.6f, 0.06f), 0.3f);
  // The video's play triangle, a cone lying on its side towards the runner.
  engine::Object& play = Child(sign, "Play", glm::vec3(0, 0, -0.08f));
  // A quarter turn about z swings the cone's tip from up to +x. As its depth is squashed to 0.06,
  // it reads as a flat triangle from the front, and the offset of -0.08 puts it before the sign's
  // face.
  play.SetLocalRotation(glm::angleAxis(-1.5707964f, glm::vec3(0, 0, 1)));
  Part(play, engine::Primitive::Cone, Hex("#E74C3C"), glm::vec3(0), glm::vec3(0.34f, 0.34f, 0.06f), 0.5f);
  engine::Object& label = Child(root, "SignWithText", glm::vec3(0, 2.35f, 0));
  p.signWithText = engine::Ref<engine::Object>(&label);
  auto& t = label.AddComponent<engine::TextRenderer3D>();
  // The text is fixed when the object is built: a value of 5 shows "+5k", and changing `value`
  // later does not change the label by itself.
  t.text = "+" + std::to_string(p.value) + "k";
  t.color = Hex("#2ECC71");
  t.height = 0.55f;
  t.billboard = true;
}

void BuildKey(engine::Object& root, const NoParams&) {
  auto& k = root.AddComponent<Key>();
  k.pickupSfx = "key";
  TriggerSphere(root, Layers::KeyTrigger, glm::vec3(0, 0.8f, 0), 0.7f);
  // The parts lie around this object's origin with the shaft at x = 0, so the key turns about its
  // own shaft. The origin is also the trigger's centre.
  engine::Object& look = Child(root, "Look", glm::vec3(0, 0.8f, 0));
  look.AddComponent<Spin>();
  Animate(root, &look, "Pickup", &TrackMotions::pickup);
  const glm::vec4 gold = Hex("#FFC400");
  Part(look, engine::Primitive::Cylinder, gold, glm::vec3(0, 0.3f, 0), glm::vec3(0.45f, 0.1f, 0.45f), 0.5f);
  Part(look, engine::Primitive::Box, gold, glm::vec3(0, -0.1f, 0), glm::vec3(0.1f, 0.6f, 0.1f), 0.5f);
  Part(look, engine::Primitive::Box, gold, glm::vec3(0.1f, -0.3f, 0), glm::vec3(0.2f, 0.08f, 0.1f), 0.5f);
}

void BuildRedFloor(engine::Object& root, const AreaParams& a) {
  root.AddComponent<RedFloorArea>();
  const float l = a.length, w = a.width;
  TriggerBox(root, Layers::RedFloor, glm::vec3(0, 0.1f, l * 0.5f), glm::vec3(w, 0.3f, l));
  Part(root, engine::Primitive::Box, Hex("#E53935"), glm::vec3(0, 0.03f, l * 0.5f), glm::vec3(w, 0.06f, l), 0.15f);
}

// Laid out from its near edge like the red floor, with the trigger exactly as large as the visible
// block. The cap sits on top, from h to h + 0.1, and hangs over the sides a little.
void BuildWall(engine::Object& root, const AreaParams& a) {
  root.AddComponent<Wall>();
  const float l = a.length, w = a.width, h = a.height;
  TriggerBox(root, Layers::WallTrigger, glm::vec3(0, h * 0.5f, l * 0.5f), glm::vec3(w, h, l));
  Part(root, engine::Primitive::Box, Hex("#5D6D7E"), glm::vec3(0, h * 0.5f, l * 0.5f), glm::vec3(w, h, l));
  Part(root, engine::Primitive::Box, Hex("#F4D03F"), glm::vec3(0, h + 0.05f, l * 0.5f), glm::vec3(w + 0.05f, 0.1f, l + 0.05f));
}

void BuildMultiplier(engine::Object& root, const MultiplierParams& a) {
  auto& mult = root.AddComponent<Multiplier>();
  mult.sfxPitches = a.pitches;
  // The name must match the template registered in RegisterEffects; it is a plain string, so the
  // compiler does not notice a difference.
  mult.fxPickup = engine::TemplateRef("FxMultiplierPickup");
  TriggerSphere(root, Layers::MultiplierTrigger, glm::vec3(0, 1.2f, 0), 0.9f);
  engine::Object& floating = Child(root, "Float");
  Animate(root, &floating, "Multiplier", &TrackMotions::multiplier);
  // Model k shows what the end multiplier becomes with this pickup after k others.
  for (int k = 0; k < 5; ++k) {
    // The five tokens share one place, level with the trigger's centre, so no more than one should
    // be active at a time.
    engine::Object& m = Child(floating, "Model", glm::vec3(0, 1.2f, 0));
    Part(m, engine::Primitive::Cylinder, Hex("#F1C40F"), glm::vec3(0), glm::vec3(1.2f, 0.15f, 1.2f), 0.6f);
    auto& t = m.AddComponent<engine::TextRenderer3D>();
    // Index 0 reads "x2" and index 4 reads "x6".
    t.text = "x" + std::to_string(k + 2);
    t.color = Hex("#7B3F00");
    t.height = 0.6f;
    t.billboard = true;
    m.SetActive(k == 0);
    // The list is filled in the order of k, so an index into `models` is the number of multipliers
    // taken before; adding tokens in another order would show wrong numbers.
    mult.models.emplace_back(&m);
  }
}

void BuildTaxGate(engine::Object& root, const TaxGateParams& a) {
  auto& g = root.AddComponent<TaxGate>();
  g.tax = a.tax;
  const float w = a.width;
  // Posts, banner, pane and text are gathered under one child, apart from the triggers, so they
  // can be handled as one through `visuals`.
  engine::Object& visuals = Child(root, "Visuals");
  g.visuals = engine::Ref<engine::Object>(&visuals);
  const glm::vec4 red = Hex("#C0392B");
  Part(visuals, engine::Primitive::Box, red, glm::vec3(-w * 0.5f, 1.5f, 0), glm::vec3(0.3f, 3.0f, 0.3f));
  Part(visuals, engine::Primitive::Box, red, glm::vec3(w * 0.5f, 1.5f, 0), glm::vec3(0.3f, 3.0f, 0.3f));
  Part(visuals, engine::Primitive::Box, Hex("#E74C3C"), glm::vec3(0, 3.0f, 0), glm::vec3(w, 0.8f, 0.2f), 0.3f);
  Part(visuals, engine::Primitive::Box, Hex("#F5B7B1"), glm::vec3(0, 1.4f, 0), glm::vec3(w, 2.6f, 0.05f)).material.transparent = true;
  auto& t = visuals.AddComponent<engine::TextRenderer3D>();
  // Only the label is rounded: a tax of -12.6 shows "-13%", while the component keeps -12.6.
  t.text = std::to_string(static_cast<int>(std::lround(g.tax))) + "%";
  t.color = glm::vec4(1.0f);
  t.height = 0.6f;
  // The two triggers follow each other along the track: this one covers z from -0.5 to -0.1, the
  // next 0.4 to 0.8. A runner heading towards +z meets the gate first and the tax after a gap of
  // 0.5. Each has its own child because each needs its own layer.
  TriggerBox(Child(root, "GateTrigger"), Layers::TaxGateTrigger, glm::vec3(0, 1, -0.3f), glm::vec3(w, 2, 0.4f));
  TriggerBox(Child(root, "TaxTrigger"), Layers::TaxTrigger, glm::vec3(0, 1, 0.6f), glm::vec3(w, 2, 0.4f));
}

void BuildEnemy(engine::Object& root, const EnemyParams& a) {
  const BaseAnimation base = a.animation;
  engine::Object* body = &root;
  // An idle enemy is the root itself. A walking one is a child that moves while the root stays put
  // and holds the path; a path hung under the moving body would be carried along with it.
  if (base != BaseAnimation::Idle) {
    // A walking enemy follows a path of its own, a sibling of its body.
    const float walk = a.walk;
    engine::Object& pathObject = Child(root, "WalkPath");
    auto& path = pathObject.AddComponent<engine::SplinePath>();
    std::vector<engine::SplinePoint> pts;
    if (a.path.size() >= 2) {
      // A path from the content goes before both built-in walks; the animation then still decides
      // how the path repeats.
      for (const glm::vec3& q : a.path) pts.push_back({q});
    } else if (base == BaseAnimation::WalkStraight) {
      pts = {{glm::vec3(-walk, 0, 0)}, {glm::vec3(walk, 0, 0)}};
    } else {
      // Nine points make eight pieces, as the last repeats the first and closes the circle. With a
      // walk of 2, i = 0 and i = 8 both lie at (0, 0, 2), i = 2 at (2, 0, 0) and i = 4 at (0, 0,
      // -2).
      for (int i = 0; i <= 8; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / 8.0f;
        pts.push_back({glm::vec3(walk * std::sin(t), 0, walk * std::cos(t))});
      }
    }
    path.SetPoints(std::move(pts));
    body = &Child(root, "Body");
    auto& f = body->AddComponent<engine::SplineFollower>();
    f.SetPath(&path);
    // A speed of 1.5 moves the body at 3 along the path, while the Enemy component below gets the
    // plain 1.5.
    f.followSpeed = a.speed * 2.0f;
    // A straight walk has two separate ends, so it must turn back; looping would jump from one end
    // to the other. The circle is closed and can simply go round.
    f.wrap = base == BaseAnimation::WalkStraight ? engine::FollowWrap::PingPong : engine::FollowWrap::Loop;
    f.following = false;  // the enemy starts walking with its behaviour
  }
  auto& e = body->AddComponent<Enemy>();
  // Refers to the object that holds the component: the root when idle, the moving body when
  // walking.
  e.goldDigger = engine::Ref<engine::Object>(body);
  e.baseAnimation = base;
  e.speed = a.speed;
  e.normalizedAnimatonOffset = a.offset;
  engine::Object& col = Child(*body, "Collider");
  col.SetLayer(Layers::EnemyTrigger);
  auto& c = col.AddComponent<engine::CapsuleCollider>();
  c.isTrigger = true;
  c.center = glm::vec3(0, 1, 0);
  c.radius = 0.5f;
  c.height = 2.0f;
  GoldDigger& model = BuildGoldDiggerLook(*body);
  // Only an enemy that stands still is turned round; a walking one keeps the look's own facing
  // inside the body that follows the path.
  if (base == BaseAnimation::Idle) model.FaceBack();
}

void BuildSlotMachine(engine::Object& root, const SlotMachineParams& a) {
  auto& s = root.AddComponent<ObstacleSlotMachine>();
  s.possibleValues = a.values;
  // The trigger's collider is kept, so the behaviour can reach it after a hit without searching
  // for it.
  s.collider = engine::Ref<engine::Collider>(&TriggerBox(root, Layers::ObstacleTrigger, glm::vec3(0, 1, 0), glm::vec3(1.6f, 2, 1.0f)));
  Part(root, engine::Primitive::Box, Hex("#8E44AD"), glm::vec3(0, 1.1f, 0), glm::vec3(1.6f, 2.2f, 1.0f));
  // The cabinet is 1.0 deep, so its front face is at z = -0.5. At -0.51 the thin display lies just
  // before it, and only the display reacts to triggers while the cabinet stands still.
  engine::Object& display = Child(root, "Display", glm::vec3(0, 1.4f, -0.51f));
  s.display = engine::Ref<engine::Object>(&display);
  Animate(root, &display, "SlotMachine");
  Part(display, engine::Primitive::Box, Hex("#FDFEFE"), glm::vec3(0), glm::vec3(1.2f, 0.5f, 0.02f), 0.6f);
  engine::Object& reels = Child(display, "Reels", glm::vec3(0, 0, -0.2f));
  auto& sign = reels.AddComponent<engine::TextRenderer3D>();
  sign.text = "777";
  sign.color = Hex("#C0392B");
  sign.height = 0.4f;
  sign.billboard = true;
  Part(root, engine::Primitive::Sphere, Hex("#F1C40F"), glm::vec3(0.95f, 1.9f, 0), glm::vec3(0.3f), 0.5f);
}

void BuildSurfboard(engine::Object& root, const SurfboardParams& a) {
  auto& s = root.AddComponent<ObstacleSurfboard>();
  s.value = a.value;
  // The board and its trigger live on this child and the splinters beside it under the root.
  // Switching the model off thus takes the trigger along but leaves the effect free to play.
  engine::Object& model = Child(root, "Model");
  s.model = engine::Ref<engine::Object>(&model);
  // The effect is made with the board and kept switched off. If the template gives no object,
  // `destroyParticle` stays unset and the board is still built.
  if (engine::Object* fx = root.GetScene().Instantiate("FxSurfboardBreak", &root)) {
    fx->SetActive(false);
    s.destroyParticle = engine::Ref<engine::Object>(fx);
  }
  TriggerBox(model, Layers::ObstacleTrigger, glm::vec3(0, 0.4f, 0), glm::vec3(1.0f, 0.8f, 2.6f));
  Part(model, engine::Primitive::Capsule, Hex("#00B8D4"), glm::vec3(0, 0.15f, 0), glm::vec3(0.8f, 0.12f, 2.6f));
  Part(model, engine::Primitive::Box, Hex("#FF6F00"), glm::vec3(0, 0.22f, 0), glm::vec3(0.1f, 0.02f, 2.2f));
}

void BuildMoneyBag(engine::Object& root, const NoParams&) {
  auto& bag = root.AddComponent<MoneyBag>();
  // The bag stores the addresses of these two entries, not copies, so the wired Variables must
  // outlive each bag built from them. Without wiring the bag keeps its defaults.
  if (const Variables* v = CurrentTrackWiring().variables) {
    bag.moneyFab = &v->moneyBag.moneyFab;
    bag.fxBagHide = &v->moneyBag.fxBagHide;
  }
  auto& body = root.AddComponent<engine::Rigidbody>();
  // Kinematic, so the bag is moved by code and not by gravity or pushes.
  body.isKinematic = true;
  TriggerSphere(root, Layers::MoneyBagTrigger, glm::vec3(0, 0.7f, 0), 0.9f);
  // The solid sphere needs its own child because it is on another layer than the root's trigger.
  // It is smaller, 0.7 against 0.9, so a runner enters the trigger before touching the body, and
  // with its centre at 0.7 it rests on the ground.
  engine::Object& solid = Child(root, "Body");
  solid.SetLayer(Layers::DefaultNotPlayer);
  auto& c = solid.AddComponent<engine::SphereCollider>();
  c.center = glm::vec3(0, 0.7f, 0);
  c.radius = 0.7f;
  // The look is its own child: the bag's body rolls the root and shrinks it as it drops notes.
  engine::Object& look = Child(root, "Look");
  Animate(root, &look, "MoneyBag");
  Part(look, engine::Primitive::Sphere, Hex("#C8A165"), glm::vec3(0, 0.7f, 0), glm::vec3(1.4f, 1.3f, 1.4f));
  Part(look, engine::Primitive::Cylinder, Hex("#8D6E63"), glm::vec3(0, 1.45f, 0), glm::vec3(0.5f, 0.25f, 0.5f));
  Part(look, engine::Primitive::Box, Hex("#2ECC71"), glm::vec3(0, 0.8f, -0.68f), glm::vec3(0.5f, 0.5f, 0.04f), 0.4f);
}

void BuildJumpPad(engine::Object& root, const JumpPadParams& a) {
  auto& j = root.AddComponent<JumpPad>();
  j.jumpDistance = a.distance;
  // The root is its own look here, so a motion carries its parts and children along, the landing
  // marker included.
  Animate(root, &root, "JumpPad");
  TriggerBox(root, Layers::JumpPadTrigger, glm::vec3(0, 0.3f, 0), glm::vec3(2.4f, 0.6f, 1.6f));
  Part(root, engine::Primitive::Box, Hex("#FF9800"), glm::vec3(0, 0.1f, 0), glm::vec3(2.4f, 0.2f, 1.6f));
  Part(root, engine::Primitive::Cone, Hex("#FFEB3B"), glm::vec3(0, 0.35f, 0), glm::vec3(0.8f, 0.3f, 0.8f), 0.5f);
  // The marker stands where the read distance ends: 6 puts it at z = 6 in the pad's own space.
  engine::Object& end = Child(root, "JumpEnd", glm::vec3(0, 0, j.jumpDistance));
  Part(end, engine::Primitive::Cylinder, Hex("#FFEB3B"), glm::vec3(0), glm::vec3(1.0f, 0.02f, 1.0f));
  j.jumpEndMarker = engine::Ref<engine::Object>(&end);
  end.SetActive(false);  // shown only while authoring
}

// An arch across the track with a trigger under it, marked by the component T.
template <class T>
void ArchGate(engine::Object& root, const WidthParams& a, int layer, const char* posts, const char* banner, const char* object) {
  // The component is what tells one gate from another; the layer, the colours and the animator's
  // name come from the caller. The whole arch is the animated look, so its trigger child moves
  // with it.
  root.AddComponent<T>();
  Animate(root, &root, object);
  const float w = a.width;
  // The trigger is a child: the player finds the gate on the trigger's parent.
  TriggerBox(Child(root, "Trigger"), layer, glm::vec3(0, 1, 0), glm::vec3(w, 2, 0.5f));
  ArchLook(root, w, Hex(posts), Hex(banner));
}

void BuildCheckpoint(engine::Object& root, const WidthParams& a) {
  ArchGate<Checkpoint>(root, a, Layers::CheckpointTrigger, "#ECF0F1", "#3498DB", "Checkpoint");
}
void BuildCrashCheckpoint(engine::Object& root, const WidthParams& a) {
  ArchGate<CrashCheckpoint>(root, a, Layers::CrashTrigger, "#2C3E50", "#FF7043", "CrashCheckpoint");
}
void BuildBonusStartGate(engine::Object& root, const WidthParams& a) {
  ArchGate<BonusStartGate>(root, a, Layers::BonusStartTrigger, "#F1C40F", "#9B59B6", "BonusStartGate");
  // ArchGate has just added the component, so the lookup cannot fail. The banner is the whole
  // gate, so what is done to it reaches the trigger as well.
  root.GetComponent<BonusStartGate>()->banner = engine::Ref<engine::Object>(&root);
}

void BuildStockGate(engine::Object& root, const WidthParams& a) {
  auto& gate = root.AddComponent<Gate>();
  const float w = a.width;
  engine::Material neutral;
  neutral.color = Hex("#ECF0F1");
  for (int side = 0; side < 2; ++side) {
    // Each half is centred a quarter of the width from the middle. With a width of 8 the halves
    // stand at -2 and 2, and their poles, 2 to either side, at -4, 0, 0 and 4: the two inner poles
    // share one place.
    const float cx = (side == 0 ? -0.25f : 0.25f) * w;
    engine::Object& half = Child(root, side == 0 ? "Left" : "Right", glm::vec3(cx, 0, 0));
    auto& part = half.AddComponent<GatePart>();
    // The three pole materials are stored on the part, while the poles below start in the neutral
    // colour, so a half shows neither good nor bad until it is told.
    part.poleNeutral = neutral;
    part.poleGood.color = Hex("#2ECC71");
    part.poleBad.color = Hex("#E74C3C");
    engine::Object& bg = Child(half, "Background");
    auto& panel = Part(bg, engine::Primitive::Box, glm::vec4(0.8f, 0.8f, 0.8f, 0.85f), glm::vec3(0, 1.7f, 0),
                       glm::vec3(w * 0.5f - 0.3f, 3.0f, 0.1f), 0.2f);
    // The colour's alpha of 0.85 needs this flag as well; the panel's renderer is kept so that it
    // can be changed later.
    panel.material.transparent = true;
    part.background = engine::Ref<engine::MeshRenderer>(&panel);
    engine::Object& pl = Child(half, "PoleLeft");
    part.poleLeft = engine::Ref<engine::MeshRenderer>(
        &Part(pl, engine::Primitive::Cylinder, neutral.color, glm::vec3(-w * 0.25f, 1.75f, 0), glm::vec3(0.3f, 3.5f, 0.3f)));
    engine::Object& pr = Child(half, "PoleRight");
    part.poleRight = engine::Ref<engine::MeshRenderer>(
        &Part(pr, engine::Primitive::Cylinder, neutral.color, glm::vec3(w * 0.25f, 1.75f, 0), glm::vec3(0.3f, 3.5f, 0.3f)));
    // Left empty here. Its offset puts what is hung on it in front of the panel, whose face is at
    // z = -0.05.
    engine::Object& logo = Child(half, "Logo", glm::vec3(0, 2.0f, -0.08f));
    part.logo = engine::Ref<engine::Object>(&logo);
    (side == 0 ? gate.leftPart : gate.rightPart) = engine::Ref<GatePart>(&part);
  }
  // One trigger spans both halves, so a hit on it does not by itself tell left from right.
  TriggerBox(Child(root, "Trigger"), Layers::GateTrigger, glm::vec3(0, 1, 0), glm::vec3(w, 2, 0.5f));
  // The player slows down a few units before the pick.
  TriggerBox(Child(root, "PreStock"), Layers::PreStockTrigger, glm::vec3(0, 1, -8.0f), glm::vec3(w, 2, 0.5f));
}

// Bright paper raining from the gate's banner while the goal is climbed.
void Confetti(engine::Object& o, float width) {
  auto& p = o.AddComponent<engine::ParticleSystem>();
  engine::ParticleSettings& s = p.settings;
  s.duration = 2.0f;
  s.looping = true;
  s.rateOverTime = 40.0f;
  s.bursts = {engine::Burst{0.0f, 60, 1, 0.1f}};
  s.startLifetime = {1.5f, 2.5f};
  s.startSpeed = {1.0f, 4.0f};
  s.startSize = {0.1f, 0.2f};
  s.startColor = {Hex("#FF4081"), Hex("#FFD740")};
  s.gravity = glm::vec3(0, -2.5f, 0);
  s.endAlphaFactor = 0.3f;
  // In world space the paper already thrown keeps falling where it is, even when the emitter
  // moves.
  s.space = engine::SimulationSpace::World;
  s.shape = engine::EmitShape::Sphere;
  // The cloud is 0.8 of the gate's width across, so it starts between the posts: a width of 5
  // gives a radius of 2.
  s.radius = width * 0.4f;
}

// The first step's front stands this far ahead of the stairs' root.
constexpr float kFirstStepAhead = 2.0f;

void BuildBonusGoalKind(engine::Object& root, const BonusGoalParams& a) {
  // The stairs are handed on as totals: 10 steps of 0.5 by 1 become a rise of 5 and a run of 10.
  // At least one step is counted, so neither total falls to zero through the count.
  const float steps = static_cast<float>(std::max(1, a.steps));
  BuildBonusGoal(root, kFirstStepAhead, a.stepHeight * steps, a.stepDepth * steps, a.spread, a.triggerDepth);
}

void BuildGoalStairs(engine::Object& root, const GoalStairsParams& a) {
  // Keeps one step at least, since the record may reach this point with a default instead of a
  // checked count.
  const int steps = std::max(1, a.steps);
  const float h = a.stepHeight, d = a.stepDepth, w = a.width;
  engine::Object& entry = Child(root, "GoalEntry");
  auto& goal = entry.AddComponent<Goal>();
  goal.enterSfx = "goal_enter";
  TriggerBox(Child(entry, "Trigger"), Layers::GoalTrigger, glm::vec3(0, 1, 0), glm::vec3(w, 2, a.triggerDepth));
  ArchLook(entry, w, Hex("#FFFFFF"), Hex("#27AE60"));
  engine::Object& confetti = Child(entry, "Confetti", glm::vec3(0, 3.5f, 0));
  Confetti(confetti, w);
  // Switched off until something turns it on through `confettiHat`; the emitter loops, so it would
  // otherwise rain from the start.
  confetti.SetActive(false);
  goal.confettiHat = engine::Ref<engine::Object>(&confetti);
  for (int i = 0; i < steps; ++i) {
    // A step's origin is the front edge of its top face. With steps 0.5 high and 1 deep, step 0
    // stands at y = 0.5, z = 2 and step 2 at y = 1.5, z = 4.
    engine::Object& step = Child(root, "Step", glm::vec3(0, h * static_cast<float>(i + 1), kFirstStepAhead + d * static_cast<float>(i)));
    step.SetLayer(Layers::GoalFloorTrigger);
    auto& floor = step.AddComponent<GoalFloor>();
    floor.baseTransform = engine::Ref<engine::Object>(&step);
    auto& c = step.AddComponent<engine::BoxCollider>();
    // The collider is only the topmost slab of the step, one step height thick, hanging down and
    // back from the origin. The colliders of neighbouring steps thus do not lie inside each other.
    c.center = glm::vec3(0, -h * 0.5f, d * 0.5f);
    c.size = glm::vec3(w, h, d);
    // From cool to warm colours as the stairs climb: richer players stop higher.
    const float t = static_cast<float>(i) / static_cast<float>(std::max(1, steps - 1));
    const glm::vec4 col = glm::mix(Hex("#4FC3F7"), Hex("#FFD54F"), t);
    // Unlike the collider, the visible block reaches down to the root's level, so no gap shows
    // under the stairs. Step 2 at a height of 0.5 has its top at 1.5 and is 1.5 tall.
    Part(step, engine::Primitive::Box, col, glm::vec3(0, -h * 0.5f * (i + 1), d * 0.5f), glm::vec3(w, h * (i + 1), d));
  }
  if (a.levelWin) {
    // Level with the top step and 2 units behind its back edge. Ten steps of depth 1 end at z =
    // 12, so the spawn is at 14, and its disc, 4 wide, just meets the stairs.
    engine::Object& spawn = Child(root, "LevelWinSpawn", glm::vec3(0, h * steps, kFirstStepAhead + d * steps + 2.0f));
    Part(spawn, engine::Primitive::Cylinder, Hex("#F1C40F"), glm::vec3(0, 0.05f, 0), glm::vec3(4.0f, 0.1f, 4.0f), 0.3f);
  }
}


// --- Effects of the track objects -----------------------------------------------------------
// Spawned through the scene's effect pool (or, the surfboard's, switched on where it lies).

engine::ParticleSettings Sparks(const glm::vec4& a, const glm::vec4& b, int count, float speed, float gravity) {
  // Starts from the engine's burst settings and then overrides the fields the track effects vary.
  // The speed range runs from half of `speed` to all of it, and the sign of `gravity` decides
  // whether sparks rise or fall.
  engine::ParticleSettings s = engine::BurstSettings(count, 0.6f, 0.3f);
  s.startLifetime = {0.4f, 0.8f};
  s.startSpeed = {speed * 0.5f, speed};
  s.startSize = {0.1f, 0.22f};
  s.startColor = {a, b};
  s.endSizeFactor = 0.3f;
  s.gravity = glm::vec3(0, gravity, 0);
  return s;
}

void Effect(engine::Object& root, const engine::ParticleSettings& s, bool autoEnd = true) {
  root.AddComponent<engine::ParticleSystem>().settings = s;
  // Ends a spawned effect by itself; an owner that keeps a reference to the effect must pass
  // false.
  if (autoEnd) root.AddComponent<engine::EffectAutoDestroy>();
}

void RegisterEffects() {
  // Gold sparks bursting up where a multiplier token was.
  engine::Templates::Register("FxMultiplierPickup", [](engine::Object& root, const json&) {
    Effect(root, Sparks(Hex("#FFD54F"), Hex("#FFF8E1"), 18, 4.0f, 1.0f));
  });
  // A burst bag: notes flutter out and fall.
  engine::Templates::Register("FxBagHide", [](engine::Object& root, const json&) {
    Effect(root, Sparks(Hex("#2ECC71"), Hex("#C8A165"), 16, 3.5f, -6.0f));
  });
  // Splinters of a broken surfboard (lies switched off under the board until it breaks).
  engine::Templates::Register("FxSurfboardBreak", [](engine::Object& root, const json&) {
    // Passes false because the board makes this effect early and holds on to it until it breaks.
    Effect(root, Sparks(Hex("#00B8D4"), Hex("#FF6F00"), 20, 4.0f, -9.0f), false);
  });
  // Notes knocked off the stack against a goal step: a short green flutter up and back down.
  engine::Templates::Register("FxMoneyLoseGoalStep", [](engine::Object& root, const json&) {
    engine::ParticleSettings s = Sparks(Hex("#2ECC71"), Hex("#F4F1DE"), 12, 3.0f, -7.0f);
    // Set after the call because Sparks writes its own sizes and lifetimes; these make the notes
    // larger and let them last a little longer.
    s.startSize = {0.18f, 0.3f};
    s.startLifetime = {0.5f, 0.9f};
    Effect(root, s);
  });
  // What a money bag drops: a money pickup of the default value.
  engine::Templates::Register("MoneyPickup", [](engine::Object& root, const json&) { BuildMoney(root, PickupParams{}); });
}

// --- Rows ----------------------------------------------------------------------------------

// One row: the reader fills the kind's record for both the content check and the build.
template <class P>
TrackKind Row(const char* name, void (*read)(engine::ContentReader&, P&), void (*build)(engine::Object&, const P&)) {
  TrackKind k;
  k.name = name;
  // The record is thrown away; what counts is the errors the reader gathers. Only the function
  // pointer is captured, by value, so the check can outlive this call.
  k.check = [read](engine::ContentReader& r) {
    P ignored;
    read(r, ignored);
  };
  k.build = [shown = std::string("track object ") + name, read, build](engine::Object& root, const json& args) {
    // Static, so the reader has a lasting empty object to refer to when the arguments are not an
    // object. Required fields are then reported as missing, and the others keep their defaults.
    static const json kNone = json::object();
    // Content was checked when loaded; code may pass anything, which logs and keeps defaults.
    engine::ContentErrors errors;
    engine::ContentReader r(args.is_object() ? args : kNone, shown, errors);
    P params;
    read(r, params);
    for (const engine::ContentError& e : errors.All()) engine::log::Warning("{}", e.Line());
    // Runs whatever the errors were, so builders must cope with a record that holds only defaults,
    // such as an empty list of prizes.
    build(root, params);
  };
  return k;
}

}  // namespace

void RegisterTrackKinds() {
  // The record type in each row ties reader and builder together: a pair that uses different
  // records does not compile. The name is what the kind is registered under and what its warnings
  // show.
  const TrackKind rows[] = {
      Row<PickupParams>("Money", ReadPickup, BuildMoney),
      Row<PickupParams>("Negative", ReadPickup, BuildNegative),
      Row<PickupParams>("PickupRV", ReadPickup, BuildPickupRV),
      Row<NoParams>("Key", ReadNothing, BuildKey),
      Row<AreaParams>("RedFloor", ReadRedFloor, BuildRedFloor),
      Row<AreaParams>("Wall", ReadWall, BuildWall),
      Row<MultiplierParams>("Multiplier", ReadMultiplier, BuildMultiplier),
      Row<TaxGateParams>("TaxGate", ReadTaxGate, BuildTaxGate),
      Row<EnemyParams>("Enemy", ReadEnemy, BuildEnemy),
      Row<SlotMachineParams>("SlotMachine", ReadSlotMachine, BuildSlotMachine),
      Row<SurfboardParams>("Surfboard", ReadSurfboard, BuildSurfboard),
      Row<NoParams>("MoneyBag", ReadNothing, BuildMoneyBag),
      Row<JumpPadParams>("JumpPad", ReadJumpPad, BuildJumpPad),
      Row<WidthParams>("Checkpoint", ReadWidth, BuildCheckpoint),
      Row<WidthParams>("CrashCheckpoint", ReadWidth, BuildCrashCheckpoint),
      Row<WidthParams>("BonusStartGate", ReadWidth, BuildBonusStartGate),
      Row<WidthParams>("StockGate", ReadWidth, BuildStockGate),
      Row<GoalStairsParams>("GoalStairs", ReadGoalStairs, BuildGoalStairs),
      Row<BonusGoalParams>("BonusGoal", ReadBonusGoal, BuildBonusGoalKind),
  };
  for (const TrackKind& k : rows) track_kinds::Register(k);
  // Must have run before a surfboard is built, because that builder instantiates its splinters at
  // once rather than when the board breaks.
  RegisterEffects();
}

// Opens the shapes above to other code. Each call adds a new "Look" child and leaves an earlier
// one in place, so a caller that changes the look must remove the old one; the returned object is
// the one to give to an animator's SetLook.
engine::Object& BuildCollectibleLook(engine::Object& root, const CollectibleLook& look, int32_t value) {
  return CollectibleLookParts(root, look, value);
}
