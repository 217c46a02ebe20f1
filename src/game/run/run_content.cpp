// Content checks of the run's tuning that the tuning reader cannot make alone: the stack's
// value curve must give notes a wealth can fill.
#include <cmath>
#include <filesystem>

#include "engine/content/content.h"
#include "game/core/misc_math.h"
#include "game/core/variables.h"

namespace {

void CheckRunTuning(const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  Variables v;
  engine::ContentErrors tuning;
  // The tuning's own check reports its errors; this one only looks at sound tuning.
  if (!LoadVariables(assetsDir, v, tuning)) return;
  const engine::Curve& values = v.moneyStack.indexToValue;
  const int notes = KovraBase::MiscMath::RoundToEvenInt(values.GetMaxTime());
  bool positive = false;
  for (int i = 0; i < notes && !positive; ++i) positive = values.Evaluate(static_cast<float>(i)) > 0.0f;
  if (notes < 1 || !positive)
    errors.Add("assets/tuning/money_stack.json", "indexToValue",
               "expected a curve whose last key lies at note 1 or later and that gives at least one note a value above 0");
}

}  // namespace

BR_CONTENT_CHECK("run tuning", CheckRunTuning);
