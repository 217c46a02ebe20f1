/*
 * Checks app::LoadLayerMatrix, which takes an assets folder and reads physics/layers.json below
 * it: the shipped file must load, and a bad one must be refused with an error naming it and no
 * change to the matrix.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/boot.h"
#include "engine/content/content_reader.h"
#include "engine/physics/physics.h"
#include "support/temp_dir.h"

namespace {
struct Dir : testsupport::TempDir {
  Dir() : TempDir("bullrun-app") {}
  void Write(const std::string& text) const { TempDir::Write("physics/layers.json", text); }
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
  // Four ways to be bad: a pair holding 40, a number in place of the list, a missing closing
  // brace, and an array at the top.
  const char* cases[] = {"{\"ignore\": [[6, 40]]}", "{\"ignore\": 3}", "{\"ignore\": [[6, 9]]", "[]"};
  for (const char* text : cases) {
    Dir d;
    d.Write(text);
    engine::LayerCollisionMatrix m;
    engine::ContentErrors errors;
    EXPECT_FALSE(app::LoadLayerMatrix(d.path(), m, errors)) << text;
    ASSERT_FALSE(errors.Empty()) << text;
    EXPECT_NE(errors.Text().find("assets/physics/layers.json"), std::string::npos) << errors.Text();
    EXPECT_TRUE(m.Collides(6, 9)) << "a refused file leaves the matrix as it was";
  }
}
