// The level-progress strip above the main screen (WorldOverlay): the five levels of the current
// block of five, the ones already done filled in, and a marker on the level about to be played.
// Its "animator" is the strip's state name (the states a designer would animate) and a short
// pop of the last dot on "complete". Layout: world_overlay.json.
// May include the engine, meta/ and the game layers below it (docs/layers.md).
// State: one instance for the process (the panel manager keeps it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/tween/tween.h"
#include "game/core/ui_manager.h"

namespace engine::ui {
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

class WorldOverlay : public KovraBase::BasePanel {
 public:
  static constexpr const char* kLayout = "world_overlay";
  static constexpr int kBlock = 5;
  static constexpr float kDotSpacing = 85.0f;

  // The strip's state for level L: "ui_worldProgress_empty", "_A" .. "_D".
  static std::string StateFor(int32_t level);
  static int32_t FirstOfBlock(int32_t level);  // b + 1
  static float IndicatorX(int32_t level);

  void Show() override;
  void SetProgressIndicatorActive(bool active);
  void LevelCompleted();
  const std::string& CurrentState() const { return state_; }
  const std::string& LastTrigger() const { return trigger_; }
  std::string NumberText(int i) const;
  float IndicatorLocalX() const;
  bool IndicatorShown() const;

 protected:
  void Awake() override;

 private:
  int32_t Level() const;
  void PlayState(const std::string& state);
  void PositionIndicator();
  std::vector<engine::ui::Text*> levelNumbers;
  std::vector<engine::ui::Image*> dots_;
  engine::ui::RectTransform* progressIndicator = nullptr;
  std::string state_;
  std::string trigger_;
  engine::Tween pop_;
};
