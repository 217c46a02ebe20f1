/*
 * Registers two named content checks, one that loads the characters and one that tests the money
 * stack's value curve, both reporting into the ContentErrors they are given.
 */
#include "game/run/run_content.h"

#include <cmath>
#include <filesystem>

#include "engine/content/content.h"
#include "game/core/misc_math.h"
#include "game/core/variables.h"
#include "game/run/character_content.h"

namespace {

void CheckRunTuning(const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  Variables v;
  engine::ContentErrors tuning;
  // The tuning's own check reports its errors; this one only looks at sound tuning.
  if (!LoadVariables(assetsDir, v, tuning)) return;
  const engine::Curve& values = v.moneyStack.indexToValue;
  // The last key's time, rounded, is the number of notes: a last key at 3 means notes 0, 1 and 2
  // are evaluated, and one value above 0 is enough to pass.
  const int notes = KovraBase::MiscMath::RoundToEvenInt(values.GetMaxTime());
  bool positive = false;
  for (int i = 0; i < notes && !positive; ++i) positive = values.Evaluate(static_cast<float>(i)) > 0.0f;
  if (notes < 1 || !positive)
    errors.Add("assets/tuning/money_stack.json", "indexToValue",
               "expected a curve whose last key lies at note 1 or later and that gives at least one note a value above 0");
}

}  // namespace

void RegisterRunContentChecks() {
  engine::ContentChecks::Register("characters", [](const std::filesystem::path& dir, engine::ContentErrors& errors) {
    LoadCharacters(dir, errors);
  });
  engine::ContentChecks::Register("run tuning", CheckRunTuning);
}
