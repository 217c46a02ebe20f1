// The game's observable values and the enums and records that travel through them.
// Every value is one shared asset for the whole process: components that are wired to the same
// value read, write and listen to the same object. Set is silent; SetAndInvoke calls every
// listener, even when the value did not change. A listener whose receiver (a scene component)
// was destroyed is skipped, so subscriptions of rebuilt level objects need no cleanup.
// May include the engine; never game/ above core.
// State: values live for the process and carry over between levels.
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "engine/scene/component.h"
#include "engine/value/observable.h"

namespace engine {
class Object;
}

struct StockData;  // a stock of the level's investment stop (level content)

enum class GameState : int32_t {
  Start = 0,      // level built, waiting for the first touch
  Ingame = 1,     // running
  GameDone = 10,  // the run ended at the goal; the end flow runs
  GameOver = 20,  // revive declined; the instant before the next level is built
  Dead = 21,      // killed; the revive offer runs
  Revived = 22,   // revived, waiting for a touch to run again
};

enum class LevelType : int32_t {
  Normal = 0,
  Bonus = 1,
};

enum class BonusGoalProgress : int32_t {
  Start = 0,
  Overview = 1,
  TapTime = 2,
  Walk = 3,
  End = 4,
};

const char* ToString(GameState s);
const char* ToString(LevelType t);
const char* ToString(BonusGoalProgress p);

// The stock a gate picked and where the board's look-at point is.
struct StockPick {
  const StockData* stock = nullptr;
  glm::vec3 boardLookAt{0.0f};

  StockPick() = default;
  StockPick(const StockData* s, const glm::vec3& lookAt) : stock(s), boardLookAt(lookAt) {}
};

// The played stock and its outcome in percent (+25: wealth grows by 25 %).
struct StockResult {
  const StockData* stock = nullptr;
  float result = 0.0f;

  StockResult() = default;
  StockResult(const StockData* s, float r) : stock(s), result(r) {}
};

namespace KovraBase {

// The generic value holder. `name` is the asset's name (for logs and content wiring).
template <class T>
class BaseValue : public engine::Observable<T> {
 public:
  using ValueType = T;
  BaseValue() = default;
  explicit BaseValue(T initial, std::string assetName = {})
      : engine::Observable<T>(std::move(initial)), name(std::move(assetName)) {}

  std::string_view Name() const override { return name.empty() ? "an unnamed value" : std::string_view(name); }

  std::string name;
};

class BoolValue : public BaseValue<bool> { public: using BaseValue::BaseValue; };
class FloatValue : public BaseValue<float> { public: using BaseValue::BaseValue; };
class IntValue : public BaseValue<int32_t> { public: using BaseValue::BaseValue; };
class StringValue : public BaseValue<std::string> { public: using BaseValue::BaseValue; };
class Vector3Value : public BaseValue<glm::vec3> { public: using BaseValue::BaseValue; };

}  // namespace KovraBase

class GameStateValue : public KovraBase::BaseValue<GameState> { public: using BaseValue::BaseValue; };
class LevelTypeValue : public KovraBase::BaseValue<LevelType> { public: using BaseValue::BaseValue; };
class BonusGoalProgressValue : public KovraBase::BaseValue<BonusGoalProgress> { public: using BaseValue::BaseValue; };
class StockPickedValue : public KovraBase::BaseValue<StockPick> { public: using BaseValue::BaseValue; };
class StockResultValue : public KovraBase::BaseValue<StockResult> { public: using BaseValue::BaseValue; };
class StockValue : public KovraBase::BaseValue<const StockData*> { public: using BaseValue::BaseValue; };

// Placed on the zones of the tap-timing multiplier; a plain component, not a value asset.
class BonusMultiplyValue : public engine::Component {
 public:
  static constexpr int32_t kFallback = 5;

  BonusMultiplyValue() = default;
  explicit BonusMultiplyValue(int32_t v) : value(v) {}

  // The value of the first active BonusMultiplyValue at or below `root` (depth first), or
  // kFallback when there is none.
  static int32_t FindMultiplier(const engine::Object& root);

  int32_t value = 0;
};
