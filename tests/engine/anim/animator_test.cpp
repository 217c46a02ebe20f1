#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "anim_fixture.h"
#include "engine/log/log.h"

namespace anim_test {
namespace {

using engine::Animator;

std::string Current(const Animator& a, int layer = 0) {
  auto info = a.GetCurrentStateInfo(layer);
  return info.name ? *info.name : "";
}
std::string Next(const Animator& a, int layer = 0) {
  auto info = a.GetNextStateInfo(layer);
  return info.name ? *info.name : "";
}

TEST_F(AnimTest, ATriggerWaitsUntilATransitionUsesItAndIsConsumedThen) {
  animator->Evaluate(0.016f);
  animator->SetTrigger("ready");  // "any state" to idle does not fire into idle itself
  animator->Evaluate(0.016f);
  EXPECT_TRUE(animator->GetBool("ready"));
  EXPECT_FALSE(animator->IsInTransition(0));

  animator->SetTrigger("slide");
  animator->Evaluate(0.016f);
  EXPECT_EQ(Next(*animator), "slide");
  EXPECT_FALSE(animator->GetBool("slide"));
  EXPECT_TRUE(animator->GetBool("ready"));  // no transition tried while cross-fading

  animator->Evaluate(0.2f);  // the fade ends; the waiting "ready" fires now, once
  EXPECT_EQ(Current(*animator), "slide");
  EXPECT_EQ(Next(*animator), "idle");
  EXPECT_FALSE(animator->GetBool("ready"));
  for (int i = 0; i < 60; ++i) animator->Evaluate(0.016f);
  EXPECT_EQ(Current(*animator), "idle");
  EXPECT_FALSE(animator->IsInTransition(0));
}

TEST_F(AnimTest, ACrossFadeBlendsByTheShareOfItsDurationThatHasPassed) {
  animator->Evaluate(0.0f);
  animator->SetBool("walking", true);
  animator->Evaluate(0.05f);  // starts the 0.2 s fade into run at its time 0
  ASSERT_EQ(Next(*animator), "run");
  const glm::quat rest = Bone("lower_leg_l").LocalRotation();

  animator->Evaluate(0.1f);  // half-way
  const glm::quat run = Sampled("run", "lower_leg_l", 0.1f);
  const float full = AngleBetween(rest, run);
  ASSERT_GT(full, 20.0f);
  EXPECT_NEAR(AngleBetween(rest, Bone("lower_leg_l").LocalRotation()), full * 0.5f, 1.0f);

  animator->Evaluate(0.15f);  // past the end of the fade: run alone
  EXPECT_EQ(Current(*animator), "run");
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_LT(AngleBetween(Bone("lower_leg_l").LocalRotation(), Sampled("run", "lower_leg_l", 0.25f)), 0.01f);
}

TEST_F(AnimTest, TheUpperBodyLayerBlendsItsMaskedBonesByItsWeight) {
  animator->Evaluate(0.0f);
  ASSERT_TRUE(animator->Play("win"));  // only layer 1 has it
  EXPECT_EQ(Current(*animator, 1), "win");
  EXPECT_EQ(Current(*animator, 0), "idle");
  const glm::quat rest = content.rig->bones[content.rig->Find("upper_arm_r")].rotation;
  const glm::quat wave = Sampled("wave", "upper_arm_r", 0.5f);
  animator->Evaluate(0.5f);
  struct Case {
    float weight;
    float share;  // of the way from the base pose to the reaction
  };
  for (Case c : {Case{0.0f, 0.0f}, Case{0.5f, 0.5f}, Case{1.0f, 1.0f}, Case{3.0f, 1.0f}}) {
    animator->SetLayerWeight(1, c.weight);
    animator->WritePose();
    EXPECT_NEAR(AngleBetween(rest, Bone("upper_arm_r").LocalRotation()), AngleBetween(rest, wave) * c.share, 2.0f)
        << "weight " << c.weight;
    // Keyed by the reaction but outside the mask: the base layer's pose stays.
    EXPECT_LT(AngleBetween(Bone("upper_leg_l").LocalRotation(), glm::quat(1, 0, 0, 0)), 0.01f) << "weight " << c.weight;
  }
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 1.0f);
  animator->SetLayerWeight(0, 0.0f);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1.0f);
}

TEST_F(AnimTest, StateBehavioursHearEnterUpdateAndExitInOrder) {
  animator->Evaluate(0.01f);
  animator->Evaluate(0.01f);
  animator->SetBool("walking", true);
  animator->Evaluate(0.01f);  // the fade starts
  animator->Evaluate(0.1f);   // both states play
  animator->Evaluate(0.15f);  // the fade ends
  EXPECT_EQ(Calls(), (std::vector<std::string>{"enter idle", "update idle", "enter run", "update idle", "update idle",
                                               "update run", "exit idle", "update run"}));

  Calls().clear();
  animator->SetBool("walking", false);
  animator->Evaluate(0.01f);  // fading back to idle
  ASSERT_TRUE(animator->Play("slide"));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"enter idle", "update run", "exit idle", "exit run", "enter slide"}));
}

TEST_F(AnimTest, ExitTimesWaitForTheirMomentAndTheirConditions) {
  animator->Evaluate(0.0f);
  ASSERT_TRUE(animator->Play("slide"));  // plays once, 0.3 s; leaves at its end when "lean" < 0.5
  animator->SetFloat("lean", 1.0f);
  animator->Evaluate(0.25f);
  EXPECT_FALSE(animator->IsInTransition(0));
  animator->Evaluate(0.1f);
  EXPECT_FALSE(animator->IsInTransition(0)) << "past the exit time, but the condition is not met";
  animator->SetFloat("lean", 0.0f);
  animator->Evaluate(0.01f);
  EXPECT_EQ(Next(*animator), "idle");

  ASSERT_TRUE(animator->Play("win"));  // 1 s, leaves at 0.9 with no condition
  animator->Evaluate(0.85f);
  EXPECT_FALSE(animator->IsInTransition(1));
  animator->Evaluate(0.1f);
  EXPECT_EQ(Next(*animator, 1), "empty");
}

TEST_F(AnimTest, ALoopingStateReachesItsExitTimeOncePerLoop) {
  engine::ContentErrors errors;
  nlohmann::json root;
  ASSERT_TRUE(engine::ParseContent(R"({
    "parameters": [{"name": "stop", "type": "trigger"}],
    "layers": [{"name": "base", "weight": 1, "default": "run",
      "states": [{"name": "run", "clip": "run"}, {"name": "idle"}],
      "transitions": [{"from": "run", "to": "idle", "duration": 0, "exitTime": 0.5,
                       "conditions": [{"parameter": "stop", "mode": "if"}]}]}]})",
                                   "loop.json", root, errors));
  engine::ContentReader reader(root, "loop.json", errors);
  animator->SetController(engine::ReadController(reader, content.rig, [&](std::string_view n) { return content.FindClip(n); }));
  ASSERT_TRUE(errors.Empty()) << errors.Text();
  const float loop = Clip("run").length;

  animator->Evaluate(0.6f * loop);  // past this loop's exit time
  animator->SetTrigger("stop");
  animator->Evaluate(0.3f * loop);  // later in the same loop: not again
  EXPECT_EQ(Current(*animator), "run");
  animator->Evaluate(0.65f * loop);  // crosses 1.5 loops
  EXPECT_EQ(Current(*animator), "idle");
}

TEST_F(AnimTest, IntegerConditionsPickTheWalkStyle) {
  struct Case {
    int style;
    const char* state;
  };
  for (Case c : {Case{0, "run"}, Case{2, "run_fast"}}) {
    animator->SetController(content.controller);
    animator->SetInteger("walk_style", c.style);
    animator->SetBool("walking", true);
    animator->Evaluate(0.01f);
    EXPECT_EQ(Next(*animator), c.state) << "walk_style " << c.style;
    EXPECT_EQ(animator->GetInteger("walk_style"), c.style);
  }
}

// A state with a speed parameter plays at its speed times the parameter (the bonus slide
// follows the runner's speed this way).
TEST_F(AnimTest, ASpeedParameterScalesTheStatesPlayRate) {
  const char* text = R"({"parameters": [{"name": "rate", "type": "float", "default": 1}],
    "layers": [{"name": "b", "weight": 1, "default": "run",
      "states": [{"name": "run", "clip": "run", "speed": 0.5, "speedParameter": "rate"}]}]})";
  engine::ContentErrors errors;
  nlohmann::json root;
  ASSERT_TRUE(engine::ParseContent(text, "c.json", root, errors));
  engine::ContentReader r(root, "c.json", errors);
  auto controller = engine::ReadController(r, content.rig, [&](std::string_view n) { return content.FindClip(n); });
  ASSERT_TRUE(errors.Empty()) << errors.Text();
  const float length = content.clips.at("run")->length;
  struct Case { float rate, expected; } cases[] = {{1.0f, 0.05f}, {4.0f, 0.2f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    animator->SetController(controller);
    animator->SetFloat("rate", c.rate);
    animator->Evaluate(0.0f);
    animator->Evaluate(0.1f);
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime * length, c.expected, 1e-5f) << "rate " << c.rate;
  }
}

TEST_F(AnimTest, NamesTheControllerLacksAreLoggedAndChangeNothing) {
  int errors = 0;
  engine::Connection listening = engine::log::AddListener([&errors](engine::LogLevel level, std::string_view) {
    if (level == engine::LogLevel::Error) ++errors;
  });
  animator->SetTrigger("jump");
  animator->SetBool("ready", true);  // a trigger, not a bool
  animator->SetInteger("walking", 1);
  EXPECT_FALSE(animator->Play("fly"));
  EXPECT_FALSE(animator->Play("win", 0));  // not on that layer
  animator->SetLayerWeight(7, 1.0f);
  listening = {};
  EXPECT_EQ(errors, 6);
  EXPECT_FALSE(animator->GetBool("ready"));
  EXPECT_FALSE(animator->GetBool("walking"));
  animator->Evaluate(0.1f);
  EXPECT_EQ(Current(*animator), "idle");
  EXPECT_FALSE(animator->IsInTransition(0));
}

// Parameters set in Update are seen by the animation of the same frame, and LateUpdate sees
// the pose it wrote.
struct Driver : engine::Component {
  Animator* animator = nullptr;
  bool sawFade = false;
  void Update() override { animator->SetBool("walking", true); }
  void LateUpdate() override { sawFade = animator->IsInTransition(0); }
};

TEST_F(AnimTest, TheSceneAnimatesAfterUpdateAndBeforeLateUpdate) {
  Driver& d = scene->CreateObject("driver").AddComponent<Driver>();
  d.animator = animator;
  scene->RunFrames(2);
  EXPECT_TRUE(d.sawFade);
  EXPECT_EQ(system->AnimatorCount(), 1u);

  animator->SetEnabled(false);  // a disabled animator stands still
  EXPECT_EQ(system->AnimatorCount(), 0u);
  float before = animator->GetCurrentStateInfo(0).normalizedTime;
  scene->RunFrames(10);
  EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo(0).normalizedTime, before);
}

TEST_F(AnimTest, BonesMissingFromTheObjectAreSkipped) {
  engine::Object& partial = scene->CreateObject("partial");
  scene->CreateObject("hips", &partial);  // at the origin, where the rig's rest pose is not
  Animator& a = partial.AddComponent<Animator>();
  a.SetController(content.controller);
  EXPECT_EQ(a.MissingBoneCount(), 14);
  a.SetBool("walking", true);
  for (int i = 0; i < 30; ++i) a.Evaluate(0.02f);
  EXPECT_EQ(Current(a), "run");
  EXPECT_GE(partial.Find("hips")->LocalPosition().y, 1.0f);  // posed: the run bobs over the rest height
}

}  // namespace
}  // namespace anim_test
