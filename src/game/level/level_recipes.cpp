// The level's templates: segments built from their content, props, environment strips, the
// connection, the board anchor and the level recipes. The track objects a segment places are
// built by their kinds (game/run/track_kinds.cpp).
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
#include "game/level/build_parts.h"
#include "game/level/level.h"

using nlohmann::json;

namespace {

using namespace build_parts;

// A missing key and a value of another type both give the default, so a number under "prop" reads
// as an empty name and the recipes go on to log it as unknown instead of throwing.
std::string S(const json& a, const char* k, const char* d = "") {
  return a.contains(k) && a[k].is_string() ? a[k].get<std::string>() : d;
}

// Part is given no rotation, so a turned part gets a child of its own that carries both offset and
// angles. The shape then sits at zero inside that child; passing the offset again would apply it
// twice. Unturned parts go straight on the root, which saves an object for each.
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
  // The tag is added before the lookup, so even a prop with an unknown name carries that name.
  root.AddComponent<PropTag>().prop = name;
  const LevelContent* content = ActiveLevelContent();
  auto it = content ? content->props.find(name) : decltype(content->props.end()){};
  // The null test has to stay first: without content the iterator is only a value-initialised
  // placeholder, and the comparison after it would dereference the null pointer. The decltype
  // above names a type without evaluating content.
  if (!content || it == content->props.end()) {
    engine::log::Error("Unknown prop '{}'", name);
    return;
  }
  PropLook(root, it->second);
}

void EnvStripRecipe(engine::Object& root, const json& a) {
  const std::string name = S(a, "strip");
  // Added before the lookup, so an unknown strip still yields an object with a WorldEnvironment,
  // but one whose end is unset.
  auto& env = root.AddComponent<WorldEnvironment>();
  const LevelContent* content = ActiveLevelContent();
  auto it = content ? content->strips.find(name) : decltype(content->strips.end()){};
  if (!content || it == content->strips.end()) {
    engine::log::Error("Unknown environment strip '{}'", name);
    return;
  }
  engine::Scene& scene = root.GetScene();
  for (const StripPiece& p : it->second.pieces) {
    // Pieces go through the "Prop" recipe by name, so an unknown prop is reported there and the
    // rest of the strip is still built. The pose is set afterwards because it is local to the
    // strip.
    engine::Object* o = scene.Instantiate("Prop", &root, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), json{{"prop", p.prop}});
    if (o) o->SetLocalPose(p.position, engine::EulerToQuat(glm::vec3(0, p.yaw, 0)));
  }
  engine::Object& end = Child(root, "End", glm::vec3(0, 0, it->second.length));
  env.end = engine::Ref<engine::Object>(&end);
}

void ConnectionRecipe(engine::Object& root, const json&) {
  // Node and connection share one object, so when SegmentConnection::Connect places itself between
  // two paths, the junction moves with it.
  auto& node = root.AddComponent<engine::JunctionNode>();
  root.AddComponent<SegmentConnection>().node = engine::Ref<engine::JunctionNode>(&node);
}

// The plain board that SegmentInvest::Awake falls back to when the board template gives it
// nothing.
void BoardAnchorRecipe(engine::Object& root, const json&) {
  auto& pos = root.AddComponent<engine::SplinePositioner>();
  pos.SetMotionOffset(glm::vec2(0.0f));
  // The board stands beside the track, facing back towards the runner.
  engine::Object& panel = Child(root, "Panel", glm::vec3(0, 3.0f, 0));
  Part(panel, engine::Primitive::Box, Hex("#1B2631"), glm::vec3(0), glm::vec3(7.0f, 5.0f, 0.3f));
  // The dark box is 0.3 deep, so its front is at z = -0.15. The light face is 0.02 thick around
  // -0.16 and spans -0.17 to -0.15, just in front of it; further back it would sink into the box.
  Part(panel, engine::Primitive::Box, Hex("#F8F9F9"), glm::vec3(0, 0, -0.16f), glm::vec3(6.4f, 4.4f, 0.02f), 0.5f);
  // SegmentInvest::BoardLookAt searches for this child by name, so the two strings must stay the
  // same. Its height is that of the panel's centre.
  Child(root, "LookAt", glm::vec3(0, 3.0f, 0));
}

// --- Segments ------------------------------------------------------------------------------

engine::CrossSection FloorSection(float width) {
  // For a width of 6, hw is 3: the floor runs from -2.7 to 2.7 at height 0, a curb 0.15 high fills
  // the last 0.3 on either side, and the outer walls go down to -0.6. The curbs do not scale, so
  // the width must be more than 0.6 or their inner edges meet and cross.
  const float hw = width * 0.5f, depth = 0.6f, curb = 0.15f;
  engine::CrossSection s;
  s.name = "floor";
  // Corners are listed twice with different normals, which keeps the edges hard; one shared vertex
  // would shade the curb and the floor as a single rounded surface. The u coordinate rises from 0
  // at the left to 1 at the right, with 0.1 to 0.9 on the floor itself.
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

// Gives a pose in the root's space, either as authored or measured along the path. AddObject sets
// it as a local pose under the given parent, so group and variation objects in between must have
// no offset or turn of their own.
void PlacePose(engine::Object& root, engine::SplinePath& path, const PlacedObject& p, glm::vec3& pos, glm::quat& rot) {
  if (!p.byPath) {
    pos = p.position;
    rot = engine::EulerToQuat(glm::vec3(0, p.yaw, 0));
    return;
  }
  const engine::SplineSample s = path.Evaluate(path.PercentAtDistance(p.at));
  // The sample is in world space, hence the conversion; x shifts sideways and y upwards relative
  // to the track at that point.
  pos = root.InverseTransformPoint(s.position + s.right * p.x + s.up * p.y);
  glm::vec3 f = root.InverseTransformDirection(s.forward);
  // Dropping the height keeps objects upright on slopes. Where the path runs straight up or down
  // nothing is left to normalise, so +z stands in.
  f.y = 0.0f;
  f = glm::length(f) > 1e-6f ? glm::normalize(f) : glm::vec3(0, 0, 1);
  // The authored yaw adds to the path's heading: where the track heads 90 degrees, a yaw of 10
  // gives 110 - 10 = 100.
  rot = engine::LookRotation(f, glm::vec3(0, 1, 0)) * engine::EulerToQuat(glm::vec3(0, p.yaw, 0));
}

void AddObject(engine::Object& root, engine::Object& parent, engine::SplinePath& path, const PlacedObject& p,
               const LevelContent& content) {
  engine::Scene& scene = root.GetScene();
  glm::vec3 pos;
  glm::quat rot;
  engine::Object* o = nullptr;
  // Groups call this function again for the pieces of each variation, with the same root, so
  // pieces at any depth are placed relative to the segment. A group's own position is not applied.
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
  // Applies to whole groups as well as single objects. Names that match no world are dropped, and
  // Segment::Init later switches the object on or off from this list.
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
  // The points must be set before the objects are added, since PlacePose samples this path for the
  // ones placed by distance.
  path.SetPoints(std::move(pts));
  seg.spline = engine::Ref<engine::SplinePath>(&path);

  engine::Object& floorObject = Child(root, "Floor");
  auto& ex = floorObject.AddComponent<engine::PathExtruder>();
  ex.SetPath(&path);
  ex.SetSpacing(1.5f);
  ex.SetVScale(0.1f);
  // The channel stays empty here. The cross-section is only stored in floorMesh, and
  // Segment::RebuildImmediate puts it in the channel, then hands the resulting mesh to the
  // renderer and collider made below.
  ex.AddChannel();
  auto& r = floorObject.AddComponent<engine::MeshRenderer>(engine::Primitive::Custom, Hex("#D5D8DC"));
  r.castShadow = false;
  floorObject.AddComponent<engine::MeshCollider>();
  seg.floor = engine::Ref<engine::PathExtruder>(&ex);
  seg.floorMesh = FloorSection(def->floorWidth);

  for (const PlacedObject& p : def->objects) AddObject(root, root, path, p, *content);

  // Kind-specific components come after the objects: the goal searches the placed children right
  // here, and SegmentInvest::Awake looks for a gate among them.
  if (def->kind == SegmentKind::Invest) {
    root.AddComponent<SegmentInvest>().variables = content->variables;
  } else if (def->kind == SegmentKind::Goal) {
    auto& goal = root.AddComponent<SegmentGoal>();
    goal.variables = content->variables;
    if (engine::Object* spawn = root.FindDeep("LevelWinSpawn")) goal.levelWinSpawn = engine::Ref<engine::Object>(spawn);
    for (GoalFloor* f : root.GetComponentsInChildren<GoalFloor>(true)) goal.steps.emplace_back(f);
    if (content->variables && !content->variables->level.levelWins.empty()) {
      const auto& wins = content->variables->level.levelWins;
      const int n = static_cast<int>(wins.size());
      // The remainder keeps the sign of the index, so negatives are shifted up. With three sets, 7
      // gives 1, while -1 gives -1 and then 2.
      int index = content->generator.WinVehicleIndex() % n;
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
  // Only noted here and handed over at the end, because the Level component does not exist until
  // all segments do.
  std::vector<engine::Ref<Segment>> mirrored;
  for (const LevelSegmentEntry& e : def.segments) {
    // Each segment starts at the level's origin; this recipe does not lay them end to end.
    engine::Object* o = root.GetScene().Instantiate("Segment", &root, glm::vec3(0.0f), glm::quat(1, 0, 0, 0),
                                                    json{{"segment", e.segment}});
    if (o && e.mirrored)
      if (Segment* s = o->GetComponent<Segment>()) mirrored.emplace_back(s);
    // The left stock decides for the pair: without it the right one is not copied either.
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

// Must run before any level is built, since recipes instantiate one another by these names: a
// level asks for "Segment", a strip for "Prop".
void RegisterLevelRecipes() {
  static const std::pair<const char*, engine::Recipe> kRecipes[] = {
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
