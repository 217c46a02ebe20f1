/*
 * Checks that the table of shared values and a filled asset set agree: each row can be wired to an
 * object that carries the row's name, and wiring from an unfilled set gives null and logs the
 * missing name. The row list is expanded by macro inside the test, so a new row is covered without
 * a change here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/content/asset_set.h"
#include "game/core/shared_values.h"
#include "log_capture.h"

TEST(SharedValues, EveryChannelIsOneNamedAssetAndASecondFillKeepsTheSameObjects) {
  engine::AssetSet assets;
  AddSharedValues(assets);
  std::set<std::string> names;
#define BR_EXPECT_WIRED(id, type)                                          \
  {                                                                        \
    type* v = WireValue(assets, SharedValue::id);                          \
    ASSERT_NE(v, nullptr) << #id;                                          \
    EXPECT_EQ(v->name, #id) << "the value knows its asset name, for logs"; \
    names.insert(#id);                                                     \
  }
  BR_SHARED_VALUES(BR_EXPECT_WIRED)
#undef BR_EXPECT_WIRED
  EXPECT_EQ(assets.Count(), names.size()) << "one asset per row, no two rows with one name";

  // Holders wired at different times share the object; refilling does not replace it.
  KovraBase::IntValue* keys = WireValue(assets, SharedValue::ChestRoomKeys);
  // A value set before the second fill has to survive it. If refilling built new objects, holders
  // wired earlier would keep listening to a stale one.
  keys->Set(3);
  AddSharedValues(assets);
  EXPECT_EQ(WireValue(assets, SharedValue::ChestRoomKeys), keys);
  EXPECT_EQ(keys->Value(), 3);
  EXPECT_EQ(WireValue(assets, SharedValue::GameState)->Value(), GameState::Start);
  EXPECT_EQ(WireValue(assets, SharedValue::CurrentLevelType)->Value(), LevelType::Normal);
}

TEST(SharedValues, WiringFromASetThatWasNotFilledSaysWhichValueIsMissing) {
  engine::AssetSet assets;
  LogCapture log;
  EXPECT_EQ(WireValue(assets, SharedValue::Wealth), nullptr);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_NE(log.lines.back().find("Wealth"), std::string::npos) << log.lines.back();
}
