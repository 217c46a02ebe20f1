// The bonus-level offer at the end of every third level (after winning levels 2, 5, 8, ...): the
// play button starts the vault's bonus level at once (no video is asked for), the decline button
// lets the end of the level go on. The end-of-level flow shows it and waits until it is done;
// choosing the bonus level goes to the level mode through the shared go-to-bonus-level value,
// and the level build that follows replaces the end-of-level screens. Either button hides the
// offer.
// Layout: game_done_bonus_level_rv.json.
// May include the engine, end/ and the game layers below it (docs/layers.md).
// State: one instance for the process; every Show starts the offer afresh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/value/event.h"
#include "game/core/ui_manager.h"
#include "game/core/values.h"

namespace engine::ui {
class Button;
}
namespace KovraBase {
class UiElementsCollection;
}

class GameDoneBonusLevelRv : public KovraBase::BasePanel {
 public:
  static constexpr const char* kLayout = "game_done_bonus_level_rv";
  static constexpr const char* kPlayPath = "Card/Play";
  static constexpr const char* kNoThanksPath = "Card/NoThanks";

  // Whether the offer follows the level just won: when the next level's number is a multiple
  // of three (levels 2, 5, 8, 11, ...).
  static bool OffersAfter(int32_t levelWon);

  // Found in the shared values when created (the go-to-bonus-level value the level mode hears).
  KovraBase::BoolValue* goToBonusLevel = nullptr;

  void Show() override;
  void Hide() override;
  void OnPlayBonusLevelClicked();
  void OnNoThanksClicked();
  // Declined: the end flow goes on to the next level.
  bool Done() const { return done_; }
  // The bonus level was chosen (and asked of the level mode) since the last Show.
  bool BonusLevelChosen() const { return chosen_; }
  std::string PilotChoice() const override;

 protected:
  void Awake() override;

 private:
  engine::ui::Button* playButton_ = nullptr;
  engine::ui::Button* noThanksButton_ = nullptr;
  std::vector<engine::Connection> wires_;
  bool done_ = false;
  bool chosen_ = false;
};

// Declares the offer's elements for the content check and lists its template.
void AddBonusLevelOffer(KovraBase::UiElementsCollection& screens);
void DeclareBonusLevelOfferElements();
