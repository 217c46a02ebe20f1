// One character's animation step: the 15-bone test rig with its base layer cross-fading from
// idle to run and the upper-body layer at half weight playing a reaction, posing every bone.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/content/content_reader.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

std::string Fixture(const std::string& name) { return std::string(BR_SOURCE_DIR) + "/tests/engine/anim/fixture/" + name; }

struct Character {
  engine::Scene scene;
  std::unique_ptr<engine::AnimationSystem> system = std::make_unique<engine::AnimationSystem>(scene);
  std::shared_ptr<engine::RigDef> rig;
  std::map<std::string, std::shared_ptr<const engine::ClipDef>, std::less<>> clips;
  engine::Animator* animator = nullptr;

  Character() {
    engine::StateBehaviours::Register("FixtureRecorder", [] { return std::make_unique<engine::StateBehaviour>(); });
    engine::ContentErrors errors;
    engine::ReadContentFile(Fixture("rig.json"), "rig.json", errors, [&](engine::ContentReader& r) {
      rig = std::make_shared<engine::RigDef>(engine::ReadRig(r));
    });
    for (const char* name : {"idle", "run", "wave", "slide"}) {
      std::string file = std::string("clips/") + name + ".json";
      engine::ReadContentFile(Fixture(file), file, errors, [&](engine::ContentReader& r) {
        clips[name] = std::make_shared<engine::ClipDef>(engine::ReadClip(r, *rig, name));
      });
    }
    nlohmann::json controller;
    engine::LoadContentFile(Fixture("controller.json"), "controller.json", controller, errors);
    // Fades that never end, so every evaluation blends two states.
    for (auto& layer : controller["layers"])
      for (auto& t : layer["transitions"]) t["duration"] = 1.0e6;
    engine::ContentReader reader(controller, "controller.json", errors);
    auto def = engine::ReadController(reader, rig, [&](std::string_view n) -> std::shared_ptr<const engine::ClipDef> {
      auto it = clips.find(n);
      return it == clips.end() ? nullptr : it->second;
    });
    if (!errors.Empty()) engine::log::Error("anim bench fixture: {}", errors.Text());
    engine::Object& root = scene.CreateObject("character");
    engine::BuildRigObjects(root, *rig);
    animator = &root.AddComponent<engine::Animator>();
    animator->SetController(def);
    animator->SetBool("walking", true);
    animator->Evaluate(0.0f);
    animator->SetLayerWeight(1, 0.5f);
    animator->Play("win");
    animator->Evaluate(1.0f / 60.0f);
  }
};

void BM_AnimatorEvaluate(benchmark::State& state) {
  Character c;
  for (auto _ : state) {
    c.animator->Evaluate(1.0f / 60.0f);
    benchmark::ClobberMemory();
  }
  state.counters["bones"] = static_cast<double>(c.rig->bones.size());
  state.counters["fading"] = c.animator->IsInTransition(0) ? 1 : 0;
}
BENCHMARK(BM_AnimatorEvaluate);

}  // namespace
