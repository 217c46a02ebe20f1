/*
 * Feeds a small JSON rig, whole or with one piece of text replaced, through LoadCameraRigContent
 * and checks the parsed definitions and the error texts. Load writes the text under a temporary
 * asset root and returns content, errors and result together. One test carries the loaded content
 * on into a scene, where a CameraRig picks the live camera. The last one loads the rig from the
 * source tree's own assets instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/camera/camera.h"
#include "engine/log/log.h"
#include "support/temp_dir.h"

namespace {

// A small rig: two cameras, a mix of them, a third camera, a blend, a signal and a shake.
const char* kRig = R"({
  "cameras": [
    {"name": "low", "priority": 10, "fov": 50, "follow": "runner", "followOffset": [0, 2, -5],
     "followDamping": [0.1, 0.2, 0.3], "lookAt": "runner", "lookAtOffset": [0, 1, 0], "lookAtDamping": 0.1},
    {"name": "high", "priority": 10, "fov": 60, "far": 500},
    {"name": "side", "priority": 12, "fov": 40, "impulseGain": 0, "follow": "ghost"}
  ],
  "mixingCameras": [{"name": "mix", "priority": 10, "children": ["low", "high"], "weights": [1, 0], "smoothTime": 0.5}],
  "defaultBlend": {"ease": "InOutSine", "duration": 0.8},
  "blends": [{"from": "*", "to": "side", "cut": true}, {"from": "mix", "to": "side", "ease": "outquad", "duration": 0.3}],
  "signals": [{"name": "bump", "y": {"tangents": "linear", "keys": [[0, 0], [0.1, 1], [0.2, 0]]}}],
  "shakes": [{"name": "hit", "signal": "bump", "amplitude": 0.3, "duration": 0.4, "decay": 0.2}]
})";

struct Loaded {
  engine::CameraRigContent content;
  engine::ContentErrors errors;
  bool ok = false;
};

Loaded Load(const std::string& text) {
  Loaded l;
  testsupport::TempDir dir;
  // kCameraRigFile is relative to the asset root, so the loader is given the directory and finds
  // the file by itself.
  dir.Write(engine::kCameraRigFile, text);
  l.ok = engine::LoadCameraRigContent(dir.path(), l.content, l.errors);
  return l;
}

TEST(CameraContentTest, ReadsEveryPartOfTheRig) {
  Loaded l = Load(kRig);
  ASSERT_TRUE(l.ok) << l.errors.Text();
  const engine::VirtualCameraDef* low = l.content.FindCamera("low");
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(low->follow, "runner");
  EXPECT_EQ(low->followDamping, glm::vec3(0.1f, 0.2f, 0.3f));
  EXPECT_FLOAT_EQ(l.content.FindCamera("high")->farPlane, 500.0f);
  EXPECT_FLOAT_EQ(l.content.FindCamera("high")->nearPlane, 0.3f) << "near defaults to 0.3";
  EXPECT_EQ(l.content.FindMixingCamera("mix")->children[1], "high");
  // Two blends lead to side. The one that names mix must win although the wildcard is listed
  // before it; from high only the wildcard fits, and that is the cut. The ease is written
  // "outquad" in the rig, so names are matched without regard to case.
  EXPECT_TRUE(l.content.blends.Find("mix", "side").duration == 0.3f);
  EXPECT_EQ(l.content.blends.Find("mix", "side").ease, engine::Ease::OutQuad);
  EXPECT_TRUE(l.content.blends.Find("high", "side").IsCut());
  const engine::ImpulseEmitterDef* hit = l.content.FindShake("hit");
  ASSERT_NE(hit, nullptr);
  ASSERT_NE(hit->definition.signal, nullptr);
  // The y curve has a key of 1 at 0.1 s, so the value there is exact. Reaching it through the
  // shake also shows that the signal's name was resolved to the signal itself.
  EXPECT_NEAR(hit->definition.signal->Evaluate(0.1f).y, 1.0f, 1e-6f);
}

TEST(CameraContentTest, BadContentNamesTheFileAndTheField) {
  // One edit to the rig text and the message it must cause. Only the first match is replaced, so
  // from includes enough of its surroundings to hit the intended entry: both blends go to side and
  // differ only in the key that follows. In the decay case, 0 + 0.5 no longer fits into the
  // duration of 0.4.
  struct Case {
    const char *from, *to, *field;
  } cases[] = {
      {R"("to": "side", "cut")", R"("to": "sidecam", "cut")", "blends[0].to: no camera named \"sidecam\""},
      {R"("to": "side", "ease")", R"("to": "low", "ease")", "blends[1].to: \"low\" is a child of a mixing camera"},
      {R"("signal": "bump")", R"("signal": "bang")", "shakes[0].signal: no signal named \"bang\""},
      {R"("name": "side")", R"("name": "high")", "cameras[2].name: \"high\" is the name of another camera"},
      {R"(["low", "high"])", R"(["low", "tall"])", "mixingCameras[0].children[1]: no camera named \"tall\""},
      {R"("ease": "InOutSine")", R"("ease": "Wobbly")", "defaultBlend.ease: expected an ease name"},
      {R"("decay": 0.2)", R"("decay": 0.5)", "shakes[0].decay: attack (0) and decay (0.5) must fit"},
      {R"("y": {)", R"("w": {)", "signals[0]: expected at least one displacement curve"},
      {R"("fov": 40)", R"("fov": 400)", "cameras[2].fov: expected a number from 1 to 170"},
      {R"("fov": 40)", R"("fov": 40, "zoom": 2)", "cameras[2].zoom"},
  };
  for (const Case& c : cases) {
    std::string text = kRig;
    const size_t at = text.find(c.from);
    // Guards the table itself: if kRig is reworded and an edit no longer matches, the case fails
    // here instead of testing an unchanged rig.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::string(c.from).size(), c.to);
    Loaded l = Load(text);
    EXPECT_FALSE(l.ok) << c.to;
    const std::string all = l.errors.Text();
    // Messages give the path as seen from the project, not the temporary directory. The text is
    // searched, not compared whole, because one edit may cause further errors elsewhere.
    EXPECT_NE(all.find(std::string("assets/camera/rig.json: ") + c.field), std::string::npos)
        << "for " << c.to << " got:\n" << all;
  }
}

TEST(CameraContentTest, BuildsCamerasWithTheirTargetsAndMixes) {
  Loaded l = Load(kRig);
  ASSERT_TRUE(l.ok) << l.errors.Text();
  engine::Scene scene;
  engine::Object& runner = scene.CreateObject("runner");
  engine::Object& root = scene.CreateObject("Cameras");
  std::vector<std::string> logged;
  engine::log::SetPrinting(false);
  engine::Connection id = engine::log::AddListener([&](engine::LogLevel, std::string_view m) { logged.emplace_back(m); });
  // The resolver maps target names to objects and returns null for unknown ones. The missing
  // "ghost" costs one log line, but the camera is still built.
  const auto built = engine::BuildVirtualCameras(root, l.content, [&](std::string_view name) -> engine::Object* {
    return name == "runner" ? &runner : nullptr;
  });
  id.Disconnect();
  engine::log::SetPrinting(true);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "Camera 'side' has no target named 'ghost'; it stays where its object is");
  ASSERT_EQ(built.size(), 2u) << "side and mix; low and high live under mix";
  // The plain camera comes first and the mix second; the mix's children are not in the list and
  // are reached through Child.
  auto* mix = dynamic_cast<engine::MixingCamera*>(built[1]);
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(mix->GetObject().Name(), "mix");
  EXPECT_FALSE(mix->GetObject().ActiveSelf()) << "cameras wait to be switched on";
  ASSERT_NE(mix->Child(0), nullptr);
  EXPECT_EQ(mix->Child(0)->Follow(), &runner);
  EXPECT_EQ(mix->Child(0)->LookAt(), &runner);
  EXPECT_EQ(mix->Child(1)->GetObject().Name(), "high");
  EXPECT_TRUE(mix->Child(0)->IsChildCamera());

  EXPECT_EQ(built[0]->Follow(), nullptr);

  engine::CameraRig rig(scene);
  // Only the mix is switched on. The side camera has the higher priority, 12 against 10, but its
  // object stays inactive, so it must not become live.
  mix->GetObject().SetActive(true);
  // The rig makes its choice while the scene runs a frame, so LiveCamera is read afterwards.
  scene.Frame(0.1f);
  EXPECT_EQ(rig.LiveCamera(), mix);
}

TEST(CameraContentTest, TheShippedRigIsSound) {
  engine::CameraRigContent content;
  engine::ContentErrors errors;
  EXPECT_TRUE(engine::LoadCameraRigContent(std::filesystem::path(BR_SOURCE_DIR) / "assets", content, errors))
      << errors.Text();
}

}  // namespace
