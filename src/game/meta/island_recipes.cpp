// The island's recipes: "Island" (scenery, decor, a BuyableItemInstance per place, the home
// camera on its orbit, the spawn points) and "IslandItemIcon" (an item's model of primitives; under
// a UI element the same model flattened into a front-view badge of rounded shapes).
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/camera/virtual_camera.h"
#include "engine/fx/particle_system.h"
#include "engine/log/log.h"
#include "engine/render/primitives.h"
#include "engine/render/renderable.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/catalogue/meta_data.h"
#include "game/level/build_parts.h"
#include "game/meta/island.h"
#include "game/meta/island_content.h"

namespace {
using build_parts::Child;
using build_parts::Hex;
using build_parts::Part;

constexpr float kMarkerAbove = 1.2f;  // the video marker floats this far above the model

std::string ParamString(const nlohmann::json& p, const char* key) {
  const auto it = p.find(key);
  return it != p.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void Place(engine::Object& o, const IslandContent::Placement& p) {
  o.SetLocalPosition(p.at);
  o.SetLocalRotation(glm::angleAxis(glm::radians(p.yaw), glm::vec3(0, 1, 0)));
  o.SetLocalScale(glm::vec3(p.scale));
}

void BuildModel(engine::Object& root, const std::vector<PrimitivePart>& parts) {
  for (const PrimitivePart& part : parts) AddPrimitivePart(root, part, false);
}

// The model's top, for the marker above it.
float ModelTop(const std::vector<PrimitivePart>& parts) {
  float top = 0.0f;
  for (const PrimitivePart& p : parts) top = std::max(top, p.at.y + p.size.y * 0.5f);
  return top;
}

// --- The flat badge of a model (cards, gift screens) ---------------------------------------

struct FlatShape {
  glm::vec2 centre, size;
  float depth;
  bool round;
  glm::vec4 colour;
};

// The part's box turned by its rotation, as world-axis half extents.
glm::vec3 TurnedHalfExtents(const PrimitivePart& p) {
  const glm::mat3 m = glm::mat3_cast(glm::quat(glm::radians(p.rot)));
  const glm::vec3 h = p.size * 0.5f;
  glm::vec3 extent(0.0f);
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < 3; ++i) extent[i] += std::fabs(m[axis][i]) * h[axis];
  return extent;
}

// Seen from the front (looking along +z), or from above (bow up the badge) for a model whose
// front is not its telling outline (SeenFromAbove).
FlatShape Flatten(const PrimitivePart& p, bool fromAbove) {
  const glm::vec3 e = TurnedHalfExtents(p);
  const bool round = p.shape == engine::Primitive::Sphere || p.shape == engine::Primitive::Capsule;
  if (fromAbove) return {glm::vec2(p.at.x, p.at.z), glm::vec2(e.x, e.z) * 2.0f, -(p.at.y + e.y), round, p.color};
  return {glm::vec2(p.at.x, p.at.y), glm::vec2(e.x, e.y) * 2.0f, p.at.z, round, p.color};
}

// A model longer than wide (boats, the pier) or so low that its front is a sliver (the pool,
// the helipad, the jet, the flower bed) is pictured from above.
bool SeenFromAbove(const std::vector<PrimitivePart>& parts) {
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const PrimitivePart& p : parts) {
    const glm::vec3 e = TurnedHalfExtents(p);
    lo = glm::min(lo, p.at - e);
    hi = glm::max(hi, p.at + e);
  }
  const glm::vec3 span = hi - lo;
  return span.z > 1.3f * span.x || (span.y < 0.4f * span.x && span.y < span.z);
}

void BuildBadge(engine::Object& root, const std::vector<PrimitivePart>& parts) {
  auto& rect = root.AddComponent<engine::ui::RectTransform>();
  rect.SetAnchors(glm::vec2(0.0f), glm::vec2(1.0f));
  rect.size = glm::vec2(0.0f);
  const bool fromAbove = SeenFromAbove(parts);
  std::vector<FlatShape> shapes;
  for (const PrimitivePart& p : parts) shapes.push_back(Flatten(p, fromAbove));
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const FlatShape& s : shapes) {
    lo = glm::min(lo, s.centre - s.size * 0.5f);
    hi = glm::max(hi, s.centre + s.size * 0.5f);
  }
  const float span = std::max({hi.x - lo.x, hi.y - lo.y, 1e-3f});
  const glm::vec2 mid = (lo + hi) * 0.5f;
  // Farther parts first, so nearer ones cover them.
  std::stable_sort(shapes.begin(), shapes.end(), [](const FlatShape& a, const FlatShape& b) { return a.depth > b.depth; });
  for (const FlatShape& s : shapes) {
    engine::Object& o = root.GetScene().CreateObject("Shape", &root);
    auto& r = o.AddComponent<engine::ui::RectTransform>();
    const glm::vec2 a = (s.centre - s.size * 0.5f - mid) / span + 0.5f;
    const glm::vec2 b = (s.centre + s.size * 0.5f - mid) / span + 0.5f;
    r.SetAnchors(a, b);
    r.size = glm::vec2(0.0f);
    auto& img = o.AddComponent<engine::ui::Image>();
    img.colour = s.colour;
    img.cornerRadius = s.round ? 400.0f : 6.0f;
  }
}

void IslandItemIcon(engine::Object& root, const nlohmann::json& params) {
  const IslandContent* content = CurrentIslandContent();
  const std::string model = ParamString(params, "model");
  const std::vector<PrimitivePart>* parts = content ? content->Model(model) : nullptr;
  if (!parts) {
    // The content check names the icon; a build without the island's content shows a plain box.
    static const std::vector<PrimitivePart> fallback = {PrimitivePart{}};
    if (content) engine::log::Error("IslandItemIcon: no island model named \"" + model + "\"");
    parts = &fallback;
  }
  const engine::Object* parent = root.Parent();
  if (parent && parent->GetComponent<engine::ui::RectTransform>()) BuildBadge(root, *parts);
  else BuildModel(root, *parts);
}

// --- The island ----------------------------------------------------------------------------

// Where an item not owned will stand: a glowing spot on the ground; the video button floats over
// the marker's point (its object), above the model's height.
engine::Object& VideoMarker(engine::Object& parent, float height) {
  const float above = height + kMarkerAbove;
  engine::Object& m = Child(parent, "Video", glm::vec3(0, above, 0));
  Part(m, engine::Primitive::Cylinder, Hex("#FFD166"), glm::vec3(0, 0.1f - above, 0), glm::vec3(3.0f, 0.2f, 3.0f), 0.9f);
  Part(m, engine::Primitive::Cylinder, Hex("#FFF3C4"), glm::vec3(0, 0.12f - above, 0), glm::vec3(2.2f, 0.2f, 2.2f), 1.0f);
  Part(m, engine::Primitive::Cylinder, Hex("#FFE8A3"), glm::vec3(0, 0.5f - above * 0.5f, 0), glm::vec3(0.12f, above - 0.6f, 0.12f), 0.7f);
  return m;
}

engine::Object& CelebrationBurst(engine::Object& parent) {
  engine::Object& c = Child(parent, "Celebrate", glm::vec3(0, 1.0f, 0));
  auto& p = c.AddComponent<engine::ParticleSystem>();
  engine::ParticleSettings& s = p.settings;
  s = engine::BurstSettings(60, 1.2f, 1.5f);
  s.startLifetime = {0.6f, 1.2f};
  s.startSpeed = {4.0f, 8.0f};
  s.startSize = {0.25f, 0.5f};
  s.startColor = {Hex("#FFD166"), Hex("#EF476F")};
  return c;
}

void PlaceItem(engine::Object& items, const IslandContent& content, const IslandContent::Placement& place,
               const MetaData* catalogue) {
  engine::Object& o = Child(items, ("Item_" + place.what).c_str());
  Place(o, place);
  auto& instance = o.AddComponent<BuyableItemInstance>();
  BuyableItem* item = catalogue ? catalogue->GetBuyableItemByID(place.what) : nullptr;
  instance.item = item;
  float top = 1.0f;
  if (item && item->Icon().HasRecipe()) {
    item->Icon().Instantiate(o.GetScene(), &o, o.Position(), o.Rotation());
    const std::string model = ParamString(item->Icon().Params(), "model");
    if (const auto* parts = content.Model(model)) top = ModelTop(*parts);
  }
  engine::Object& guide = Child(o, "CameraGuide", glm::vec3(0, top * 0.5f, 0));
  instance.cameraGuide = engine::Ref<engine::Object>(&guide);
  instance.rvButton = engine::Ref<engine::Object>(&VideoMarker(o, top));
  instance.celebrate = engine::Ref<engine::Object>(&CelebrationBurst(o));
}

void HomeCamera(engine::Object& root, Island& island, const IslandContent& content) {
  engine::Object& pivot = Child(root, "CameraPivot", content.cameraPivot);
  engine::Object& arm = Child(pivot, "Orbit");
  engine::Object& camObject = Child(root, "IslandCam");
  auto& cam = camObject.AddComponent<engine::VirtualCamera>();
  cam.SetFollow(&arm);
  cam.followOffset = content.cameraOffset;
  cam.SetLookAt(&arm);
  cam.lookAtOffset = content.cameraLookOffset;
  cam.fovYDegrees = content.cameraFov;
  cam.impulseGain = 0.0f;
  auto& orbit = camObject.AddComponent<IslandOrbit>();
  orbit.pivot = engine::Ref<engine::Object>(&pivot);
  orbit.arm = engine::Ref<engine::Object>(&arm);
  island.islandCam = engine::Ref<engine::VirtualCamera>(&cam);
  island.orbit = engine::Ref<IslandOrbit>(&orbit);
}

void BuildIsland(engine::Object& root, const nlohmann::json&) {
  auto& island = root.AddComponent<Island>();
  const IslandContent* content = CurrentIslandContent();
  if (!content) {
    engine::log::Error("The island's content is not loaded (assets/island/island.json); the island stays empty");
    island.playerSpawn = engine::Ref<engine::Object>(&Child(root, "PlayerSpawn"));
    return;
  }
  island.spawnOffset = engine::Ref<engine::Object>(&Child(root, "SpawnOffset", content->spawnOffset));
  engine::Object& spawn = Child(root, "PlayerSpawn");
  Place(spawn, content->playerSpawn);
  island.playerSpawn = engine::Ref<engine::Object>(&spawn);
  engine::Object& scenery = Child(root, "Scenery");
  engine::Object& sea = Child(scenery, "Sea", glm::vec3(0, content->seaY, 0));
  Part(sea, engine::Primitive::Cylinder, content->seaColour, glm::vec3(0, -0.1f, 0),
       glm::vec3(content->seaDiameter, 0.2f, content->seaDiameter));
  // The rock under the beach, one unit tall here; the island stretches it down to the sea.
  engine::Object& rock = Child(scenery, "Rock", glm::vec3(0, content->seaY, 0));
  Part(rock, engine::Primitive::Cylinder, content->rockColour, glm::vec3(0, -0.5f, 0),
       glm::vec3(content->rockDiameter, 1.0f, content->rockDiameter));
  island.sea = engine::Ref<engine::Object>(&sea);
  island.rock = engine::Ref<engine::Object>(&rock);
  island.seaWorldY = content->seaWorldY;
  BuildModel(scenery, content->scenery);
  for (const IslandContent::Placement& d : content->decor) {
    engine::Object& o = Child(scenery, ("Decor_" + d.what).c_str());
    Place(o, d);
    if (const auto* parts = content->Model(d.what)) BuildModel(o, *parts);
  }
  engine::Object& items = Child(root, "Items");
  for (const IslandContent::Placement& p : content->places) PlaceItem(items, *content, p, IslandCatalogue());
  HomeCamera(root, island, *content);
}

}  // namespace

void RegisterIslandRecipes() {
  engine::Templates::Register("Island", BuildIsland);
  engine::Templates::Register("IslandItemIcon", IslandItemIcon);
}
