// A small level content written into a fresh folder per test: a start, a goal, an investment
// segment, straight and turning ordinary segments, worlds, props, strips and stocks. Tests
// change single files before loading to show one fault at a time.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "game/level/level.h"
#include "game/run/track_kinds.h"

namespace fixture {

// The level's recipes and the track-object kinds its segments place.
inline void RegisterRecipes() {
  // Runs again for every Load and every Built, so both calls have to accept being repeated within
  // one test program.
  RegisterTrackKinds();
  RegisterLevelRecipes();
}

// Puts the middle path point at half the length, so the default 30 gives points at z 0, 15 and 30.
// The objects text is pasted between the brackets as it stands: comma-separated JSON objects, or
// an empty string for an empty list.
inline std::string Straight(const char* kind, const std::string& objects, float length = 30.0f) {
  return std::string("{\"kind\": \"") + kind + "\", \"path\": [[0,0,0],[0,0," + std::to_string(length / 2) + "],[0,0," +
         std::to_string(length) + "]], \"objects\": [" + objects + "]}";
}

// Holds the content as text in memory. The files map is edited freely between construction and
// Load, and only Write puts it on disk, so one changed entry is one changed file.
class Assets {
 public:
  Assets() {
    // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
    // writable buffer and not a constant.
    std::string tmpl = (std::filesystem::temp_directory_path() / "br_levels_XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    // A constructor cannot use the ASSERT macros, because they return a value, so a failure is
    // recorded here and dir is left empty.
    EXPECT_NE(made, nullptr);
    dir = made ? std::filesystem::path(made) : std::filesystem::path();
    files["manifest.json"] = "{}";
    files["segments/start.json"] = Straight("start", "{\"kind\": \"Checkpoint\", \"at\": 5}");
    files["segments/goal.json"] = Straight("goal", "{\"kind\": \"GoalStairs\", \"at\": 2, \"steps\": 8}");
    files["segments/invest.json"] =
        Straight("invest", "{\"kind\": \"StockGate\", \"at\": 10}", 50.0f);
    files["segments/straight.json"] = Straight("normal", "{\"kind\": \"Money\", \"at\": 4, \"line\": {\"count\": 3, \"step\": 2}}");
    files["segments/straight2.json"] = Straight("normal", "{\"kind\": \"Key\", \"at\": 6}");
    files["segments/themed.json"] = Straight("normal", "{\"kind\": \"Negative\", \"at\": 6}");
    files["worlds/worlds.json"] = R"({"worlds": ["w0", "w1", "w2"], "bonusWorld": "wb"})";
    for (const char* w : {"w0", "w1", "w2", "wb"}) files[std::string("worlds/") + w + ".json"] = World(true, true);
    files["worlds/props.json"] = R"({"props": {"tree": {"parts": [{"shape": "cone", "color": "#00ff00", "size": [1,2,1]}]}}})";
    files["worlds/strips.json"] =
        R"({"strips": {"row": {"length": 10, "pieces": [{"prop": "tree", "at": [5, 0, 2]}, {"prop": "tree", "at": [-5, 0, 2]}, {"prop": "tree", "at": [5, 0, 8]}]}}})";
    files["stocks/stocks.json"] = R"({
      "companies": {
        "a": {"company": "Alpha", "backColor": "#ff0000", "percentChange": [10, 60], "logo": [{"shape": "disc", "color": "#ffffff", "size": [0.5, 0.5, 1]}]},
        "b": {"company": "Beta", "backColor": "#00ff00", "percentChange": [-50, -5], "logo": [{"shape": "square", "color": "#000000", "size": [0.5, 0.5, 1]}]},
        "c": {"company": "Gamma", "backColor": "#0000ff", "percentChange": [-40, 0], "logo": [{"shape": "triangle", "color": "#ffff00", "size": [0.5, 0.5, 1]}]}
      },
      "pairs": [{"group": "Base", "good": "a", "bads": ["b", "c"]}, {"group": "Batch_01", "good": "c", "bads": ["b"]}]
    })";
    SetDesignedLevels(2);
    // The name does not begin with "l", so this entry survives later calls of SetDesignedLevels,
    // which drop only the keys beginning with "levels/l".
    files["levels/bonus.json"] = R"({"bonus": true, "segments": ["start", "straight", "goal"]})";
  }
  ~Assets() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    // The empty check covers a folder that could not be made.
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }

  static std::string World(bool withSegments, bool withDressing) {
    const std::string d = withDressing ? R"("pathEnvironments": ["row"], "goalFloors": ["tree"], "crashFloors": ["tree"], "attractions": ["tree"], "startAttractions": ["tree"])"
                                       : R"("pathEnvironments": [], "goalFloors": [], "crashFloors": [], "attractions": [], "startAttractions": [])";
    return std::string(R"({"sky": {"top": "#3366ff", "horizon": "#ddeeff"}, "floor": {"color": "#cccccc"}, )") + d +
           ", \"segments\": [" + (withSegments ? "\"themed\"" : "") + "]}";
  }

  // `n` designed levels named l1..ln, each start, straight (mirrored in even levels), goal.
  void SetDesignedLevels(int n, const std::string& collect = R"(["straight", "straight2"])") {
    std::string names;
    // Old designed levels go first, so going from two levels to none leaves no l1.json or l2.json
    // in the map. The step uses the iterator returned by erase, as the erased one is no longer
    // valid.
    for (auto it = files.begin(); it != files.end();)
      it = (it->first.rfind("levels/l", 0) == 0) ? files.erase(it) : std::next(it);
    for (int i = 1; i <= n; ++i) {
      const std::string name = "l" + std::to_string(i);
      names += (i > 1 ? ", \"" : "\"") + name + "\"";
      files["levels/" + name + ".json"] = std::string(R"({"segments": ["start", {"segment": "straight", "mirrored": )") +
                                          (i % 2 == 0 ? "true" : "false") +
                                          R"(}, {"segment": "invest", "stocks": ["a", "b"]}, "goal"]})";
    }
    files["levels/catalogue.json"] = "{\"levels\": [" + names +
                                     R"(], "bonus": "bonus", "start": "start", "goal": "goal", "invest": "invest", "collect": )" +
                                     collect + "}";
  }

  void Write() const {
    for (const auto& [name, text] : files) {
      std::filesystem::create_directories((dir / name).parent_path());
      // The stream is a temporary that closes at the end of the statement, so the text is complete
      // on disk before the next file is opened or the content is loaded.
      std::ofstream(dir / name) << text;
    }
  }

  // Writes the files and loads them; the test fails when the content has errors.
  bool Load(LevelContent& content, engine::ContentErrors& errors) const {
    Write();
    RegisterRecipes();
    return LoadLevelContent(dir, content, errors);
  }

  std::filesystem::path dir;
  std::map<std::string, std::string> files;
};

// A level built from content with its first frame run.
struct Built {
  engine::Scene scene;
  // Points into the scene above and lives as long as it does. The level also refers to worlds and
  // stocks inside the content, so the content must outlive this object.
  LevelBase* level = nullptr;

  Built(LevelContent& content, int levelNr, LevelType type = LevelType::Normal) {
    RegisterRecipes();
    // Active only until the constructor returns, which covers both the build and the first frame.
    ScopedLevelContent active(content);
    level = BuildLevel(scene, content.generator, levelNr, type);
    scene.Frame(1.0f / 60.0f);
  }
};

}  // namespace fixture
