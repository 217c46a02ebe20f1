// The test character: the fixture rig, clips and controller under tests/engine/anim/fixture,
// a scene with an animation system, and a state behaviour that records its callbacks.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/anim_content.h"
#include "engine/anim/animator.h"
#include "engine/anim/controller.h"
#include "engine/anim/rig.h"
#include "engine/content/content_reader.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace anim_test {

inline std::string FixturePath(const std::string& name) {
  return std::string(BR_SOURCE_DIR) + "/tests/engine/anim/fixture/" + name;
}

// Every callback of every "FixtureRecorder" as "enter idle", "update run", "exit win".
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

struct Recorder : engine::StateBehaviour {
  void Note(const char* what, const engine::AnimatorStateInfo& info) {
    Calls().push_back(std::string(what) + " " + *info.name);
  }
  void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo& i, int) override { Note("enter", i); }
  void OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo& i, int) override { Note("update", i); }
  void OnStateExit(engine::Animator&, const engine::AnimatorStateInfo& i, int) override { Note("exit", i); }
};

inline void RegisterRecorder() {
  engine::StateBehaviours::Register("FixtureRecorder", [] { return std::make_unique<Recorder>(); });
}

using AnimContent = engine::AnimationContent;

// Reads the fixture; every error line ends up in `errors`, files named as "fixture/...".
inline AnimContent LoadFixture(engine::ContentErrors& errors) {
  RegisterRecorder();
  AnimContent c;
  std::vector<std::filesystem::path> clips;
  for (const char* name : {"idle", "run", "wave", "slide"}) clips.push_back(FixturePath(std::string("clips/") + name + ".json"));
  engine::ReadAnimationContent(FixturePath("rig.json"), clips, FixturePath("controller.json"), FixturePath(""), errors, c);
  return c;
}

class AnimTest : public ::testing::Test {
 protected:
  std::unique_ptr<engine::Scene> scene = std::make_unique<engine::Scene>();
  std::unique_ptr<engine::AnimationSystem> system = std::make_unique<engine::AnimationSystem>(*scene);
  AnimContent content;
  engine::Object* character = nullptr;
  engine::Animator* animator = nullptr;

  void SetUp() override {
    engine::ContentErrors errors;
    content = LoadFixture(errors);
    ASSERT_TRUE(errors.Empty()) << errors.Text();
    character = &scene->CreateObject("character");
    engine::BuildRigObjects(*character, *content.rig);
    animator = &character->AddComponent<engine::Animator>();
    animator->SetController(content.controller);
    Calls().clear();
  }
  ~AnimTest() override {
    system.reset();
    scene.reset();
  }

  engine::Object& Bone(const char* name) const { return *character->FindDeep(name); }
  const engine::ClipDef& Clip(const char* name) const { return *content.clips.at(name); }
  // The local rotation `clip` gives `bone` at `time`.
  glm::quat Sampled(const char* clip, const char* bone, float time) const {
    std::vector<engine::BonePose> pose(content.rig->bones.size());
    for (size_t i = 0; i < pose.size(); ++i) pose[i] = {content.rig->bones[i].position, content.rig->bones[i].rotation};
    Clip(clip).Sample(time, pose.data());
    return pose[content.rig->Find(bone)].rotation;
  }
};

// Angle in degrees between two rotations.
inline float AngleBetween(const glm::quat& a, const glm::quat& b) {
  float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
  return glm::degrees(2.0f * std::acos(d));
}

}  // namespace anim_test
