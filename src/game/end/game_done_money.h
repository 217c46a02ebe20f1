// The money displays of the end of a level: GameDoneIncome (the level's income, which follows
// the wealth live during the climb and counts down into the cash at the end) and
// GameDoneNetWorth (the cash with its piggy bank, which counts up while the bank fills). Both
// show round(value) (halves to even) and keep the unrounded value they show, so a count starts
// from where the last one ended. The "multiply" reaction punches the number.
// Layout: the displays are parts of the screens that use them (game_done_panel.json:
// Income, Cash); the piggy bank is drawn from primitives.
// May include the engine and the game layers below end/ (docs/layers.md).
// State: per screen, for the process; each count is a routine of the display.
#pragma once

#include <cstdint>
#include <functional>

#include <glm/vec2.hpp>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/tween/tween.h"

namespace engine {
class Object;
}
namespace engine::ui {
class Text;
class RectTransform;
}  // namespace engine::ui

// A number on screen with its unrounded value.
class GameDoneMoneyDisplay : public engine::Component {
 public:
  engine::ui::Text* text = nullptr;

  void SetValue(float value);
  // As SetValue, then the "multiply" reaction (the number punches, a sound and a pulse).
  void SetValueAfterMultiply(float value);
  float CachedValue() const { return cachedValue; }
  // The number as shown (round half to even).
  int32_t Shown() const;
  // The "multiply" reactions so far (tests).
  int32_t Multiplied() const { return multiplied_; }

 protected:
  void SetText(float val);
  // Counts the text linearly from `from` to `to` over `seconds`, calling onStep with every value;
  // with trackValue cachedValue follows the count. The routine ends with the count.
  engine::Routine Count(float from, float to, float seconds, bool trackValue, std::function<void(float)> onStep);
  float cachedValue = 0.0f;

 private:
  void Punch();
  engine::Tween count_;
  engine::Tween punch_;
  int32_t multiplied_ = 0;
};

class GameDoneIncome : public GameDoneMoneyDisplay {
 public:
  // Counts the display up to endValue over `duration`.
  engine::Routine CountUp(float duration, float endValue);
  // Counts the display down to 0 over `duration`; onUpdate (when given) gets every value.
  engine::Routine CountDown(float duration, std::function<void(float)> onUpdate = {});
};

// The piggy bank's "fill": while on, coins drop into its slot and the bank bobs.
class PiggyBank : public engine::Component {
 public:
  // Finds its parts ("Body", "Coin" below it); the screen that adds it calls this.
  void Bind();
  void SetFill(bool on);
  bool Filling() const { return filling_; }

 private:
  void DropCoin();
  engine::ui::RectTransform* body_ = nullptr;
  engine::ui::RectTransform* coin_ = nullptr;
  glm::vec2 coinRest_{0.0f};
  engine::Tween bob_;
  engine::Tween drop_;
  bool filling_ = false;
};

class GameDoneNetWorth : public GameDoneMoneyDisplay {
 public:
  PiggyBank* piggyBank = nullptr;
  // Counts the display from what it shows to `value` over `duration` while the bank fills;
  // cachedValue is the target at once, so a later count starts from there.
  engine::Routine AnimateValue(float value, float duration);
};

// Makes `root` a cash display: its "Amount" text and its "Piggy" bank (with "Body" and "Coin"),
// each when the layout has it. Every screen that shows the cash builds it this way.
GameDoneNetWorth& AddNetWorthDisplay(engine::Object& root);
