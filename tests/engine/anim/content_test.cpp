// Controllers, clips and rigs from content: the fixture reads clean, and bad content is named
// by file and field.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "anim_fixture.h"

namespace anim_test {
namespace {

using engine::ContentErrors;
using engine::ContentReader;
using engine::ParamKind;

// Parses `text` as `file`, runs `read` on its root and returns every error line.
template <class Read>
std::string Errors(const char* file, const char* text, Read&& read) {
  ContentErrors errors;
  nlohmann::json root;
  // When parsing fails, `read` is skipped and the text holds just what ParseContent reported.
  if (engine::ParseContent(text, file, root, errors)) {
    ContentReader r(root, file, errors);
    read(r);
    // Called after `read` has taken its fields and before the text is fetched, so whatever Finish
    // adds is part of the result.
    r.Finish();
  }
  return errors.Text();
}

// One row of a table of bad content. `expected` is searched for inside the error text rather than
// compared with all of it, so it may stop early: "k.json: bones.head.rotaton" pins the file and
// the field and leaves the rest of the message free. `name` appears only when a check fails.
struct BadCase {
  const char* name;
  const char* json;
  const char* expected;  // a line of the error text
};

// Loads the fixture's rig, clips and controller afresh for each test, without the scene, character
// or animator that AnimTest sets up. The good content doubles as the surroundings for the bad: a
// broken controller is read against the fixture's rig and clips, so a name it lacks is missing
// there too.
class AnimContentTest : public ::testing::Test {
 protected:
  AnimContent fixture;
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so a broken fixture shows its own
    // error lines instead of confusing failures further on.
    ContentErrors errors;
    fixture = LoadFixture(errors);
    ASSERT_TRUE(errors.Empty()) << errors.Text();
  }
  std::string ControllerErrors(const char* text) {
    // The controller that is read is thrown away; the error lines are the result. Clip names
    // resolve against the fixture, which loads idle, run, wave and slide, so a case that names
    // "fly" gets the missing clip error.
    return Errors("c.json", text, [&](ContentReader& r) {
      engine::ReadController(r, fixture.rig, [&](std::string_view n) { return fixture.FindClip(n); });
    });
  }
};

// Guards the other animation tests: a parameter or state renamed in the fixture fails here by
// name, where elsewhere it would show up as a transition that never starts.
TEST_F(AnimContentTest, TheFixtureHasEveryNameItsTestsUse) {
  const engine::ControllerDef& c = *fixture.controller;
  EXPECT_TRUE(c.HasParameter("walking", ParamKind::Bool));
  EXPECT_TRUE(c.HasParameter("ready", ParamKind::Trigger));
  EXPECT_TRUE(c.HasParameter("walk_style", ParamKind::Int));
  EXPECT_TRUE(c.HasParameter("lean", ParamKind::Float));
  EXPECT_FALSE(c.HasParameter("walking", ParamKind::Trigger)) << "the kind is part of the check";
  EXPECT_FALSE(c.HasParameter("jump", ParamKind::Trigger));
  EXPECT_TRUE(c.HasState("win"));
  EXPECT_FALSE(c.HasState("fly"));
  // Other tests count on this number: an object with nothing but "hips" is expected to miss 14
  // bones, which is 15 less one.
  EXPECT_EQ(fixture.rig->bones.size(), 15u);
  EXPECT_FLOAT_EQ(fixture.clips.at("slide")->length, 0.3f);  // the last key when no length is given
  // The mask has an entry for each bone, at the index that Find gives for the rig, with 1 for a
  // bone the layer poses and 0 for one it leaves to the layer below.
  EXPECT_EQ(c.layers[1].mask[fixture.rig->Find("hand_r")], 1) << "a mask bone brings everything below it";
  EXPECT_EQ(c.layers[1].mask[fixture.rig->Find("upper_leg_l")], 0);
}


// Each row breaks one rule and expects the path down to the offending field, with list positions
// counted from 0. The parameter rows cover two different mistakes: a name that was never declared,
// and a declared one whose kind does not fit its use, such as "greater" on a bool.
TEST_F(AnimContentTest, BadControllersNameTheFileAndTheField) {
  const std::vector<BadCase> cases = {
      {"transition to a missing state",
       R"({"layers": [{"name": "b", "weight": 1, "default": "idle", "states": [{"name": "idle"}],
           "transitions": [{"from": "idle", "to": "jump", "duration": 0, "exitTime": 1}]}]})",
       "c.json: layers[0].transitions[0].to: the layer \"b\" has no state \"jump\""},
      {"condition on a missing parameter",
       R"({"layers": [{"name": "b", "weight": 1, "default": "idle", "states": [{"name": "idle"}],
           "transitions": [{"from": "any", "to": "idle", "duration": 0,
                            "conditions": [{"parameter": "walking", "mode": "if"}]}]}]})",
       "c.json: layers[0].transitions[0].conditions[0].parameter: the controller has no parameter \"walking\""},
      {"missing default state",
       R"({"layers": [{"name": "b", "weight": 1, "default": "run", "states": [{"name": "idle"}]}]})",
       "c.json: layers[0].default: the layer \"b\" has no state \"run\""},
      {"missing clip",
       R"({"layers": [{"name": "b", "weight": 1, "default": "idle", "states": [{"name": "idle", "clip": "fly"}]}]})",
       "c.json: layers[0].states[0].clip: there is no clip \"fly\""},
      {"mode that does not fit the kind",
       R"({"parameters": [{"name": "walking", "type": "bool"}],
           "layers": [{"name": "b", "weight": 1, "default": "idle", "states": [{"name": "idle"}],
           "transitions": [{"from": "any", "to": "idle", "duration": 0,
                            "conditions": [{"parameter": "walking", "mode": "greater", "value": 1}]}]}]})",
       "c.json: layers[0].transitions[0].conditions[0].mode: \"greater\" does not apply to the bool \"walking\""},
      {"transition that could never wait",
       R"({"layers": [{"name": "b", "weight": 1, "default": "idle", "states": [{"name": "idle"}],
           "transitions": [{"from": "idle", "to": "idle", "duration": 0}]}]})",
       "c.json: layers[0].transitions[0]: a transition needs \"conditions\" or an \"exitTime\""},
      {"mask bone the rig lacks",
       R"({"layers": [{"name": "b", "weight": 1, "default": "idle", "mask": ["tail"], "states": [{"name": "idle"}]}]})",
       "c.json: layers[0].mask[0]: expected a bone of the rig, found \"tail\""},
      {"unregistered behaviour",
       R"({"layers": [{"name": "b", "weight": 1, "default": "idle",
           "states": [{"name": "idle", "behaviours": ["NoSuchSMB"]}]}]})",
       "c.json: layers[0].states[0].behaviours[0]: no state behaviour is called \"NoSuchSMB\""},
      {"speed parameter that is no float",
       R"({"parameters": [{"name": "walking", "type": "bool"}],
           "layers": [{"name": "b", "weight": 1, "default": "idle",
           "states": [{"name": "idle", "speedParameter": "walking"}]}]})",
       "c.json: layers[0].states[0].speedParameter: expected a float parameter of the controller, found \"walking\""},
      {"unknown parameter type",
       R"({"parameters": [{"name": "x", "type": "vector"}],
           "layers": [{"name": "b", "weight": 1, "default": "idle", "states": [{"name": "idle"}]}]})",
       "c.json: parameters[0].type: expected \"trigger\", \"bool\", \"int\" or \"float\", found \"vector\""},
  };
  for (const BadCase& c : cases) {
    std::string text = ControllerErrors(c.json);
    // A search, not an equality check: one mistake may cause further error lines, and those do not
    // fail the case.
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.name << ":\n" << text;
  }
}

TEST_F(AnimContentTest, BadClipsAndRigsNameTheFileAndTheField) {
  // The last row has its only key at time 0 and gives no length. A clip without a length takes the
  // time of its last key, as "slide" gets 0.3, so this one would last 0 seconds and is refused.
  // The "tail" row has a key at time 1, so its length is sound and the bone is its one mistake.
  const std::vector<BadCase> clips = {
      {"a clip on a missing bone", R"({"bones": {"tail": {"rotation": {"x": [[0, 0], [1, 1]]}}}})",
       "k.json: bones.tail: the rig has no bone \"tail\""},
      {"no axis", R"({"bones": {"head": {"rotation": {}}}})",
       "k.json: bones.head.rotation: expected at least one of \"x\", \"y\", \"z\""},
      {"a misspelt property", R"({"length": 1, "bones": {"head": {"rotaton": {"x": [[0, 0], [1, 1]]}}}})",
       "k.json: bones.head.rotaton"},
      {"no length and keys only at 0", R"({"bones": {"head": {"rotation": {"x": {"keys": [[0, 5, 0, 0]]}}}}})",
       "k.json: a clip needs a \"length\" above 0 or keys after time 0"},
  };
  for (const BadCase& c : clips) {
    // The clip is checked against the fixture's rig, which has a "head" but no "tail".
    std::string text = Errors("k.json", c.json, [&](ContentReader& r) { engine::ReadClip(r, *fixture.rig, "k"); });
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.name << ":\n" << text;
  }
  // A parent has to come before its children in the list. In the first row "hand" at index 1 names
  // "arm" at index 2, so it is refused although "arm" does exist. In the second, the repeated
  // "hips" would leave a lookup by name ambiguous.
  const std::vector<BadCase> rigs = {
      {"parent listed later",
       R"({"bones": [{"name": "hips", "parent": "", "position": [0, 1, 0]},
                     {"name": "hand", "parent": "arm", "position": [0, 0, 0]},
                     {"name": "arm", "parent": "hips", "position": [0, 0, 0]}]})",
       "r.json: bones[1].parent: expected a bone listed earlier, found \"arm\""},
      {"a bone twice",
       R"({"bones": [{"name": "hips", "parent": "", "position": [0, 1, 0]},
                     {"name": "hips", "parent": "hips", "position": [0, 0, 0]}]})",
       "r.json: bones[1].name: the bone \"hips\" is listed twice"},
      {"a body of no shape",
       R"({"bones": [{"name": "hips", "parent": "", "position": [0, 1, 0],
                      "body": {"shape": "cone", "radius": 1, "mass": 1}}]})",
       "r.json: bones[0].body.shape: expected \"box\", \"sphere\" or \"capsule\", found \"cone\""},
  };
  for (const BadCase& c : rigs) {
    std::string text = Errors("r.json", c.json, [](ContentReader& r) { engine::ReadRig(r); });
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.name << ":\n" << text;
  }
}

TEST_F(AnimContentTest, AMissingFileIsAnErrorNotACrash) {
  ContentErrors errors;
  AnimContent c;
  // The missing file is the only clip passed, so no clip gets loaded. The false result does not
  // mean reading stopped there: the controller is still read afterwards, and the last check
  // depends on its errors being collected as well.
  EXPECT_FALSE(engine::ReadAnimationContent(FixturePath("rig.json"), {FixturePath("clips/nope.json")},
                                            FixturePath("controller.json"), FixturePath(""), errors, c));
  EXPECT_NE(errors.Text().find("clips/nope.json"), std::string::npos) << errors.Text();
  // The controller's "run" states now name a clip that failed to load: reported, not crashed on.
  EXPECT_NE(errors.Text().find("controller.json: layers[0].states[1].clip: there is no clip \"run\""), std::string::npos)
      << errors.Text();
}

TEST_F(AnimContentTest, TheNameCheckListsWhatTheGameUsesAndTheControllerLacks) {
  using Kind = engine::AnimatorName::Kind;
  ContentErrors errors;
  // Seven names go in and three come back as errors. "walking" is listed twice on purpose: it
  // passes as a bool and fails as a trigger, because a name counts only together with its kind.
  engine::CheckAnimatorNames(*fixture.controller,
                             {{"walking", Kind::Bool}, {"ready", Kind::Trigger}, {"walk_style", Kind::Int},
                              {"win", Kind::State}, {"walking", Kind::Trigger}, {"climb", Kind::Trigger},
                              {"loose", Kind::State}},
                             "controller.json", errors);
  // Compared whole, unlike the tables above: this also proves that the four good names add no
  // line, that the errors keep the order of the list, and that no line break follows the last one.
  EXPECT_EQ(errors.Text(),
            "controller.json: parameters: the game sets the trigger \"walking\", which the controller does not have as a trigger\n"
            "controller.json: parameters: the game sets the trigger \"climb\", which the controller does not have as a trigger\n"
            "controller.json: layers: the game plays the state \"loose\", which no layer has");
}

}  // namespace
}  // namespace anim_test
