// One character's animation step: the 15-bone test rig with its base layer cross-fading from
// idle to run and the upper-body layer at half weight playing a reaction, posing every bone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>
#include <memory>
#include <string>

#include "engine/anim/anim_content.h"
#include "engine/anim/animator.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

// Times Animator::Evaluate at a 1/60 s step on a character read from the engine tests' JSON
// fixtures. Character's constructor does the setup outside the timed loop: it reads the content,
// builds the rig's objects under a root and brings the animator into its blended state. The loop
// then advances that one animator, so its playback time carries over between iterations.
std::string Fixture(const std::string& name) { return std::string(BR_SOURCE_DIR) + "/tests/engine/anim/fixture/" + name; }

struct Character {
  engine::Scene scene;
  // Built from scene, so it has to be declared after it; it is also destroyed before it.
  std::unique_ptr<engine::AnimationSystem> system = std::make_unique<engine::AnimationSystem>(scene);
  engine::AnimationContent content;
  engine::Animator* animator = nullptr;

  Character() {
    engine::StateBehaviours::Register("FixtureRecorder", [] { return std::make_unique<engine::StateBehaviour>(); });
    engine::ContentErrors errors;
    std::vector<std::filesystem::path> clips;
    for (const char* name : {"idle", "run", "wave", "slide"}) clips.push_back(Fixture(std::string("clips/") + name + ".json"));
    if (!engine::ReadAnimationContent(Fixture("rig.json"), clips, Fixture("controller.json"), Fixture(""), errors, content))
      engine::log::Error("anim bench fixture: {}", errors.Text());
    // Fades that never end, so every evaluation blends two states.
    auto def = std::make_shared<engine::ControllerDef>(*content.controller);
    // Only the copy in def is changed; content.controller keeps the durations that were read.
    for (engine::LayerDef& layer : def->layers)
      for (engine::TransitionDef& t : layer.transitions) t.duration = 1.0e6f;
    engine::Object& root = scene.CreateObject("character");
    engine::BuildRigObjects(root, *content.rig);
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
  state.counters["bones"] = static_cast<double>(c.content.rig->bones.size());
  // Shows whether the long fade held: 1 means layer 0 was still in transition after the last
  // iteration, 0 that later iterations timed a cheaper pose.
  state.counters["fading"] = c.animator->IsInTransition(0) ? 1 : 0;
}
BENCHMARK(BM_AnimatorEvaluate);

}  // namespace
