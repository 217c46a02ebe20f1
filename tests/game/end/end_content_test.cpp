// The end-of-level content checks name the file and field of each fault: a flight path of fewer
// than two points, a goal with fewer steps than the characters have outfits, a normal level's
// goal without its level-win anchor.
#include "game/end/end_content.h"
#include "game/end/end_flow_tuning.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/content/content_reader.h"

namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

// Runs the end-of-level content checks against a throwaway copy of the shipped assets, so that a
// test can break single JSON fields and compare the error text. Each copy owns one temporary
// directory: the constructor fills it, Edit rewrites a file in it, and Check and CheckFlow read
// the result back from disk. Edits add up within a copy, so a test that wants one fault at a time
// starts each from a new copy.
class ShippedCopy {
 public:
  ShippedCopy() {
    std::string pattern = (fs::temp_directory_path() / "br_end_XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer itself, so the pattern has to be a writable
    // string; root_ stays empty if no directory could be made.
    if (char* made = mkdtemp(pattern.data())) root_ = made;
    fs::copy(fs::path(BR_SOURCE_DIR) / "assets", Assets(), fs::copy_options::recursive);
  }
  ~ShippedCopy() {
    // The error_code overload reports a failed removal without throwing, since an exception
    // leaving a destructor would end the whole test program.
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  fs::path Assets() const { return root_ / "assets"; }
  void Edit(const std::string& file, const std::function<void(json&)>& edit) const {
    engine::ContentErrors errors;
    json j;
    // A failed ASSERT returns from Edit only: the edit and the write are skipped, but the calling
    // test carries on.
    ASSERT_TRUE(engine::LoadContentFile(Assets() / file, file, j, errors)) << errors.Text();
    edit(j);
    // The unnamed stream is closed at the end of this statement, so a check that follows reads the
    // complete file.
    std::ofstream(Assets() / file) << j.dump(2);
  }
  std::string Check() const {
    engine::ContentErrors errors;
    CheckEndContent(Assets(), errors);
    return errors.Text();
  }
  std::string CheckFlow() const {
    engine::ContentErrors errors;
    CheckEndFlowContent(Assets(), errors);
    return errors.Text();
  }

 private:
  fs::path root_;
};

// Returns a reference into the document, so assigning to a field of the result changes what Edit
// writes back.
json& GoalStairs(json& segment) {
  for (json& o : segment["objects"])
    if (o["kind"] == "GoalStairs") return o;
  ADD_FAILURE() << "the segment has no GoalStairs";
  return segment;
}

TEST(EndContent, TheShippedContentPassesAndEachFaultNamesItsFileAndField) {
  {
    ShippedCopy copy;
    EXPECT_EQ(copy.Check(), "");
  }
  struct Case {
    const char* file;
    std::function<void(json&)> edit;
    const char* expected;
  } cases[] = {
      {"tuning/level.json", [](json& j) { j["levelWins"][1]["params"]["path"] = json::array({json::array({0, 0, 0})}); },
       "assets/tuning/level.json: levelWins[1].params.path: expected a flight path of at least two points"},
      {"tuning/level.json", [](json& j) { j["levelWins"][0]["params"].erase("path"); },
       "assets/tuning/level.json: levelWins[0].params.path: expected a flight path"},
      {"segments/goal.json", [](json& j) { GoalStairs(j)["steps"] = 4; },
       "assets/segments/goal.json: objects[0].steps: expected at least 5 steps, one per outfit of the characters, got 4"},
      {"segments/goal.json", [](json& j) { GoalStairs(j)["levelWin"] = false; },
       "assets/segments/goal.json: objects[0].levelWin: expected the level-win anchor"},
  };
  for (const Case& c : cases) {
    // A new copy for each case keeps the fault of one case out of the error text of the next.
    ShippedCopy copy;
    copy.Edit(c.file, c.edit);
    const std::string text = copy.Check();
    // Searches for the message instead of comparing the whole text, so further messages caused by
    // the same edit do not fail the case.
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

TEST(EndContent, TheBonusGoalNeedsNoLevelWinAnchor) {
  ShippedCopy copy;
  // The same edit on segments/goal.json is a fault in the cases above; here it must produce no
  // message.
  copy.Edit("segments/bonus_goal.json", [](json& j) { GoalStairs(j)["levelWin"] = false; });
  EXPECT_EQ(copy.Check(), "");
}

// The element of the end panel's layout at `path` below its root.
json& LayoutAt(json& layout, std::initializer_list<const char*> path) {
  json* node = &layout["root"];
  for (const char* name : path)
    for (json& child : (*node)["children"])
      if (child["name"] == name) {
        // The inner loop still runs over the old node's children, so it stops at the first match
        // and the next name is looked up one level deeper.
        node = &child;
        break;
      }
  return *node;
}

// A wheel label or meter zone worth nothing would wipe the income, and a sound the tuning names
// must exist: the check names each.
TEST(EndContent, EveryPrizeLabelAndMeterZoneNamesAMultiplierAndEverySoundExists) {
  ShippedCopy copy;
  EXPECT_EQ(copy.CheckFlow(), "");
  copy.Edit("ui/layouts/game_done_panel.json", [](json& j) {
    json& labels = LayoutAt(j, {"Extra", "Wheel", "Face", "Labels"})["children"];
    // Label 6 is spoiled and the last of the eight labels erased, which leaves index 6 in place:
    // the check has to report both the count of 7 and the text of entry 6.
    labels[6]["text"] = "x0";
    labels.erase(labels.begin() + 7);
    LayoutAt(j, {"Extra", "TapTime", "Meter", "Zones", "Zone2", "Label"})["text"] = "bonus";
  });
  copy.Edit("tuning/end_flow.json", [](json& j) { j["tickSound"] = "wheel_tock"; });
  const std::string file = "assets/ui/layouts/game_done_panel.json: ";
  // Compares the whole text, which fixes the order of the messages too: the tuning file first,
  // then the layout's label count, label and zone. One fault must not hide those after it.
  EXPECT_EQ(copy.CheckFlow(),
            "assets/tuning/end_flow.json: tickSound: no sound effect named \"wheel_tock\" in assets/audio/sfx.json\n" +
                file + "root/Extra/Wheel/Face/Labels: expected 8 prize labels, one per sector, got 7\n" + file +
                "root/Extra/Wheel/Face/Labels[6]: expected a text naming a multiplier of at least 1 (such as \"x3\"), got \"x0\"\n" +
                file + "root/Extra/TapTime/Meter/Zones[2]: expected a text naming a multiplier of at least 1 (such as \"x3\"), got \"bonus\"");
}

}  // namespace
