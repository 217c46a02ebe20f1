// The level-win sets' recipes: the flight path from the content, the rider with its vehicle
// model, the money along the flight, the spawner, the landing puff and the landing pad that
// stands where the island is not built.
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/content/content_reader.h"
#include "engine/fx/effects.h"
#include "engine/fx/particle_system.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/spline/spline_path.h"
#include "engine/spline/spline_tracer.h"
#include "game/core/layers.h"
#include "game/core/variables.h"
#include "game/end/level_win.h"
#include "game/level/build_parts.h"
#include "game/level/track_objects.h"
#include "game/run/track_objects.h"

namespace {
using build_parts::Child;
using build_parts::Hex;
using build_parts::Part;
using engine::Primitive;

// Size of the rider's trigger-catching capsule, the same for all three vehicles whatever their
// models measure.
constexpr float kRiderRadius = 0.5f;
constexpr float kRiderHeight = 1.6f;

// The flight path's points, relative to the set; fewer than two: none (the check names it).
std::vector<engine::SplinePoint> FlightPoints(const nlohmann::json& params) {
  std::vector<engine::SplinePoint> out;
  const auto it = params.find("path");
  if (it == params.end() || !it->is_array()) return out;
  for (const auto& p : *it) {
    // One malformed point discards the whole path instead of being skipped, as a flight with a
    // missing bend would go somewhere unintended.
    if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number()) return {};
    engine::SplinePoint sp;
    sp.position = glm::vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
    out.push_back(sp);
  }
  // A single point has no direction or length to fly, so it counts as no path.
  return out.size() >= 2 ? out : std::vector<engine::SplinePoint>{};
}

// A little person: legs, body, head, in the rider's colours.
engine::Object& Rider(engine::Object& parent, const char* name, const glm::vec3& at, const glm::vec4& shirt) {
  engine::Object& o = Child(parent, name, at);
  Part(o, Primitive::Capsule, shirt, glm::vec3(0, 0.35f, 0), glm::vec3(0.35f, 0.7f, 0.3f));
  Part(o, Primitive::Sphere, Hex("#F5CBA7"), glm::vec3(0, 0.85f, 0), glm::vec3(0.3f));
  return o;
}

// A looping particle trail hung on a vehicle or the spawner. The rate sets its density: 40 a
// second, living about half a second, keeps some 20 particles in the air.
engine::Object& Exhaust(engine::Object& parent, const glm::vec3& at, const glm::vec4& a, const glm::vec4& b, float rate) {
  engine::Object& o = Child(parent, "Exhaust", at);
  auto& p = o.AddComponent<engine::ParticleSystem>();
  engine::ParticleSettings& s = p.settings;
  s.duration = 1.0f;
  s.looping = true;
  s.rateOverTime = rate;
  s.startLifetime = {0.3f, 0.7f};
  s.startSpeed = {1.0f, 2.5f};
  s.startSize = {0.2f, 0.45f};
  s.startColor = {a, b};
  s.endAlphaFactor = 0.0f;
  // World space leaves the particles where they were emitted, so they trail behind a moving parent
  // instead of travelling with it.
  s.space = engine::SimulationSpace::World;
  s.shape = engine::EmitShape::Sphere;
  s.radius = 0.2f;
  return o;
}

void Helicopter(engine::Object& rider, WinVehicleHelicopter& v) {
  // All parts hang under Body because the vehicle's LateUpdate levels that object. The rotor is
  // its child, so its spin about local y stays upright with the body.
  engine::Object& body = Child(rider, "Body");
  Part(body, Primitive::Sphere, Hex("#E74C3C"), glm::vec3(0, 1.1f, 0), glm::vec3(1.8f, 1.5f, 2.4f));
  Part(body, Primitive::Sphere, Hex("#AED6F1"), glm::vec3(0, 1.3f, 0.8f), glm::vec3(1.2f, 0.9f, 1.0f), 0.2f);
  Part(body, Primitive::Box, Hex("#C0392B"), glm::vec3(0, 1.3f, -2.0f), glm::vec3(0.3f, 0.3f, 2.4f));
  Part(body, Primitive::Box, Hex("#ECF0F1"), glm::vec3(0.3f, 1.5f, -3.1f), glm::vec3(0.08f, 0.8f, 0.3f));
  for (float x : {-0.7f, 0.7f}) Part(body, Primitive::Box, Hex("#7F8C8D"), glm::vec3(x, 0.1f, 0), glm::vec3(0.1f, 0.1f, 2.2f));
  engine::Object& rotor = Child(body, "Rotor", glm::vec3(0, 2.05f, 0));
  Part(rotor, Primitive::Cylinder, Hex("#2C3E50"), glm::vec3(0), glm::vec3(0.25f, 0.25f, 0.25f));
  // Two crossed blades, one along x and one along z, turned together by the Rotor object.
  Part(rotor, Primitive::Box, Hex("#34495E"), glm::vec3(0), glm::vec3(5.0f, 0.05f, 0.3f));
  Part(rotor, Primitive::Box, Hex("#34495E"), glm::vec3(0), glm::vec3(0.3f, 0.05f, 5.0f));
  v.rotationHat = engine::Ref<engine::Object>(&body);
  v.rotor = engine::Ref<engine::Object>(&rotor);
}

void Rocket(engine::Object& rider, WinVehicleRocket& v) {
  engine::Object& body = Child(rider, "Body", glm::vec3(0, 1.0f, 0));
  // The turn takes local +y to the flight's +z and local -z to up. The nose cone at y 2 therefore
  // points ahead, the fins at y -1.2 sit at the back and the blue window at z -0.45 is on top.
  body.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));  // lying along the flight
  Part(body, Primitive::Cylinder, Hex("#ECF0F1"), glm::vec3(0), glm::vec3(1.0f, 3.0f, 1.0f));
  Part(body, Primitive::Cone, Hex("#E74C3C"), glm::vec3(0, 2.0f, 0), glm::vec3(1.0f, 1.0f, 1.0f));
  Part(body, Primitive::Sphere, Hex("#5DADE2"), glm::vec3(0, 0.6f, -0.45f), glm::vec3(0.45f, 0.45f, 0.2f), 0.3f);
  for (float a : {0.0f, 120.0f, 240.0f}) {
    engine::Object& fin = Child(body, "Fin", glm::vec3(0, -1.2f, 0));
    // Local y is the rocket's long axis, so the three fins spread evenly around the hull.
    fin.SetLocalRotation(glm::angleAxis(glm::radians(a), glm::vec3(0, 1, 0)));
    Part(fin, Primitive::Box, Hex("#C0392B"), glm::vec3(0.65f, 0, 0), glm::vec3(0.5f, 0.8f, 0.08f));
  }
  // A child of the rider, not of the turned body, so that the z scale set in Animate runs along
  // the flight.
  engine::Object& flame = Child(rider, "Flame", glm::vec3(0, 1.0f, -1.6f));
  // The cone's centre lies 0.5 behind the flame's origin, so a longer flame also reaches further
  // back: at a length scale of 1.6 the centre is 0.8 behind.
  Part(flame, Primitive::Cone, Hex("#F39C12"), glm::vec3(0, 0, -0.5f), glm::vec3(0.7f, 0.7f, 1.0f), 1.0f);
  Exhaust(flame, glm::vec3(0, 0, -1.0f), Hex("#F5B041"), Hex("#BDC3C7"), 40.0f);
  v.flame = engine::Ref<engine::Object>(&flame);
}

void SuperBike(engine::Object& rider, WinVehicleSuperBike& v) {
  engine::Object& body = Child(rider, "Body");
  Part(body, Primitive::Box, Hex("#8E44AD"), glm::vec3(0, 0.75f, 0), glm::vec3(0.5f, 0.45f, 1.6f));
  Part(body, Primitive::Box, Hex("#2C3E50"), glm::vec3(0, 1.0f, -0.3f), glm::vec3(0.45f, 0.12f, 0.8f));
  Part(body, Primitive::Box, Hex("#BB8FCE"), glm::vec3(0, 1.1f, 0.6f), glm::vec3(0.4f, 0.35f, 0.3f), 0.2f);
  Part(body, Primitive::Box, Hex("#BDC3C7"), glm::vec3(0, 1.3f, 0.7f), glm::vec3(0.9f, 0.06f, 0.06f));
  for (float z : {-0.75f, 0.75f}) {
    // The axle height equals kWheelRadius in level_win.cpp, which turns speed into wheel rotation;
    // change the two together or the wheels will seem to slip.
    engine::Object& wheel = Child(body, "Wheel", glm::vec3(0, 0.35f, z));
    // The tyre has its own object because Animate overwrites the wheel's local rotation each
    // frame; the quarter turn that lays the cylinder's axis along x would be lost there.
    engine::Object& tyre = Child(wheel, "Tyre");
    tyre.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    Part(tyre, Primitive::Cylinder, Hex("#17202A"), glm::vec3(0), glm::vec3(0.7f, 0.25f, 0.7f));
    // A round tyre shows no rotation, so this bright bar makes the spin visible.
    Part(wheel, Primitive::Box, Hex("#F4D03F"), glm::vec3(0), glm::vec3(0.27f, 0.5f, 0.08f), 0.3f);
    v.wheels.emplace_back(&wheel);
  }
  Exhaust(body, glm::vec3(0.2f, 0.55f, -0.9f), Hex("#D5DBDB"), Hex("#85929E"), 20.0f);
  // Both riders sit in the same place and the vehicle shows at most one of them. They hang under
  // Body so that they lean with the bike.
  v.female = engine::Ref<engine::Object>(&Rider(body, "Female", glm::vec3(0, 1.0f, -0.2f), Hex("#FF69B4")));
  v.male = engine::Ref<engine::Object>(&Rider(body, "Male", glm::vec3(0, 1.0f, -0.2f), Hex("#3498DB")));
  v.body = engine::Ref<engine::Object>(&body);
}

// Builds one complete set; Vehicle is the component that drives the ride and model the function
// that adds its parts and fills in the component's references to them.
template <class Vehicle, class Model>
void BuildLevelWin(engine::Object& root, const nlohmann::json& params, Model model) {
  auto& win = root.AddComponent<LevelWin>();
  win.pickupY = params.value("pickupY", 1.0f);
  engine::Object& path = Child(root, "FlightPath");
  auto& spline = path.AddComponent<engine::SplinePath>();
  // A bad path leaves the spline without points. LevelWin::Start then reports it and lays out
  // nothing, and the follower below is given no path.
  spline.SetPoints(FlightPoints(params));
  win.spline = engine::Ref<engine::SplinePath>(&spline);
  engine::Object& floor = Child(root, "Floor");
  Part(floor, Primitive::Box, Hex("#F7DC6F"), glm::vec3(0), glm::vec3(3, 0.1f, 3));
  win.floor = engine::Ref<engine::Object>(&floor);

  engine::Object& rider = Child(root, "PlayerLevelWin");
  rider.SetLayer(Layers::Player);
  auto& follower = rider.AddComponent<engine::SplineFollower>();
  // The landing is triggered by the follower standing at the end of the path, so it must stop
  // there and not start over.
  follower.wrap = engine::FollowWrap::Stop;
  if (spline.PointCount() >= 2) follower.SetPath(&spline);
  auto& body = rider.AddComponent<engine::Rigidbody>();
  // The spline follower moves the rider, so forces and gravity must not.
  body.isKinematic = true;
  body.useGravity = false;
  auto& capsule = rider.AddComponent<engine::CapsuleCollider>();
  capsule.radius = kRiderRadius;
  capsule.height = kRiderHeight;
  // GetSpawnPosition lifts the money above the path by the same pickupY, so the capsule's centre
  // passes at the height of the pickups.
  capsule.center = glm::vec3(0, win.pickupY, 0);
  // Follower, vehicle and player belong on the same object: PlayerLevelWin::Awake looks for the
  // other two there.
  auto& vehicle = rider.AddComponent<Vehicle>();
  model(rider, vehicle);
  auto& player = rider.AddComponent<PlayerLevelWin>();
  win.playerLevelWin = engine::Ref<PlayerLevelWin>(&player);
}

void MoneyPickupWin(engine::Object& root, const nlohmann::json& params) {
  // PlayerLevelWin::OnTriggerEnter ignores objects on other layers, so money off this layer could
  // be flown through without being collected.
  root.SetLayer(Layers::MoneyTrigger);
  auto& pickup = root.AddComponent<PickupOther>();
  pickup.value = params.value("value", 1);
  pickup.pickupSfx = "money_pickup";
  build_parts::TriggerSphere(root, Layers::MoneyTrigger, glm::vec3(0), 0.45f);
  Part(root, Primitive::Box, Hex("#2ECC71"), glm::vec3(0), glm::vec3(0.55f, 0.08f, 0.45f), 0.3f);
  Part(root, Primitive::Box, Hex("#A9F5C4"), glm::vec3(0), glm::vec3(0.14f, 0.09f, 0.46f), 0.4f);
}

void WinCollectibleSpawner(engine::Object& root, const nlohmann::json&) {
  Part(root, Primitive::Sphere, Hex("#F4D03F"), glm::vec3(0), glm::vec3(0.6f), 0.8f);
  // The trail of sparks marks the way as ShowUpTo moves the spawner along the path.
  Exhaust(root, glm::vec3(0), Hex("#F9E79F"), Hex("#F4D03F"), 30.0f);
}

void FxVehicleLanding(engine::Object& root, const nlohmann::json&) {
  auto& p = root.AddComponent<engine::ParticleSystem>();
  engine::ParticleSettings& s = p.settings;
  // Assigns the whole settings object, so the ranges below have to come after it or they would be
  // overwritten.
  s = engine::BurstSettings(40, 0.8f, 1.0f);
  s.startLifetime = {0.5f, 1.0f};
  s.startSpeed = {2.0f, 5.0f};
  s.startSize = {0.3f, 0.6f};
  s.startColor = {Hex("#FDFEFE"), Hex("#D5D8DC")};
  // A one-off burst: the component removes the object once the effect is over, as the ride keeps
  // no reference to it.
  root.AddComponent<engine::EffectAutoDestroy>();
}

// Where the ride lands while the island is not there: a round pad on a pillar.
void WinLandingPad(engine::Object& root, const nlohmann::json&) {
  Part(root, Primitive::Cylinder, Hex("#F0F3F4"), glm::vec3(0, -0.1f, 0), glm::vec3(8, 0.2f, 8));
  Part(root, Primitive::Cylinder, Hex("#F4D03F"), glm::vec3(0, 0.01f, 0), glm::vec3(5, 0.02f, 5), 0.3f);
  Part(root, Primitive::Cylinder, Hex("#AAB7B8"), glm::vec3(0, -10.0f, 0), glm::vec3(2, 20.0f, 2));
  // LevelWin::LandingSpot searches for this name. It lies at the pad's origin, which PlaceIsland
  // puts at the end of the flight path.
  Child(root, "PlayerSpawn", glm::vec3(0, 0, 0));
}
}  // namespace

void RegisterLevelWinRecipes() {
  // The three sets differ in vehicle type and model function, which the lambdas bind because a
  // recipe receives just the root and its parameters.
  engine::Templates::Register("LevelWinHelicopter", [](engine::Object& r, const nlohmann::json& p) { BuildLevelWin<WinVehicleHelicopter>(r, p, Helicopter); });
  engine::Templates::Register("LevelWinRocket", [](engine::Object& r, const nlohmann::json& p) { BuildLevelWin<WinVehicleRocket>(r, p, Rocket); });
  engine::Templates::Register("LevelWinSuperBike", [](engine::Object& r, const nlohmann::json& p) { BuildLevelWin<WinVehicleSuperBike>(r, p, SuperBike); });
  engine::Templates::Register("MoneyPickupWin", MoneyPickupWin);
  engine::Templates::Register("WinCollectibleSpawner", WinCollectibleSpawner);
  engine::Templates::Register("FxVehicleLanding", FxVehicleLanding);
  engine::Templates::Register("WinLandingPad", WinLandingPad);
}

void CheckLevelWins(const Variables& variables, engine::ContentErrors& errors) {
  const auto& wins = variables.level.levelWins;
  for (size_t i = 0; i < wins.size(); ++i) {
    // Uses the same parser as the build, so a path that passes here is one the set can fly. The
    // loop goes on after an error and reports all bad sets at once, counted from 0: the second one
    // is levelWins[1].
    if (!FlightPoints(wins[i].Params()).empty()) continue;
    errors.Add("assets/tuning/level.json", fmt::format("levelWins[{}].params.path", i),
               "expected a flight path of at least two points [x, y, z] (from the goal top to the landing)");
  }
}
