#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/boot.h"
#include "engine/content/content_reader.h"
#include "engine/physics/physics.h"

namespace {
struct Dir {
  std::filesystem::path path;
  Dir() {
    std::string t = (std::filesystem::temp_directory_path() / "bullrun-app-XXXXXX").string();
    path = mkdtemp(t.data());
    std::filesystem::create_directories(path / "physics");
  }
  ~Dir() { std::filesystem::remove_all(path); }
  void Write(const std::string& text) { std::ofstream(path / "physics" / "layers.json") << text; }
};
}  // namespace

TEST(LayerMatrixContent, ShippedFileLoadsAndSeparatesThePlayerFromLooseProps) {
  engine::LayerCollisionMatrix m;
  engine::ContentErrors errors;
  ASSERT_TRUE(app::LoadLayerMatrix(std::filesystem::path(BR_SOURCE_DIR) / "assets", m, errors)) << errors.Text();
  EXPECT_FALSE(m.Collides(6, 9));
  EXPECT_TRUE(m.Collides(6, 0));
}

TEST(LayerMatrixContent, BadFilesNameTheFile) {
  const char* cases[] = {"{\"ignore\": [[6, 40]]}", "{\"ignore\": 3}", "{\"ignore\": [[6, 9]]", "[]"};
  for (const char* text : cases) {
    Dir d;
    d.Write(text);
    engine::LayerCollisionMatrix m;
    engine::ContentErrors errors;
    EXPECT_FALSE(app::LoadLayerMatrix(d.path, m, errors)) << text;
    ASSERT_FALSE(errors.Empty()) << text;
    EXPECT_NE(errors.Text().find("assets/physics/layers.json"), std::string::npos) << errors.Text();
    EXPECT_TRUE(m.Collides(6, 9)) << "a refused file leaves the matrix as it was";
  }
}
