// The end-of-level panel: it turns a won run into cash. Shown by the level mode as soon as the
// player enters the goal, so the income follows the wealth live through the climb and the win
// ride; the flow starts when the level mode calls StartEndFlow, after GameDone and the
// end-of-level interstitial. In order: the income is fixed (the run's money times the
// multipliers collected plus one), a multiplier game is offered for a video, the chest room may
// open, the income is credited as cash and net worth exactly once, the cash counts up while the
// income counts down, then the follow-up screens (gift or buy-item, collectibles, the bonus-level
// offer) and OnNextClicked. docs/end_flow.md has every step.
// Rules a caller relies on:
// - StartEndFlow runs the flow once per showing; a second call before the next Show is ignored.
// - Hiding the panel (the level mode's next level shows the main panel) stops the flow.
// - The follow-up screens are reached through EndFlowFollowUps only.
// Layout: game_done_panel.json. May include the engine and the game layers below end/
// (docs/layers.md). State: one instance for the process; Show starts each level afresh.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/routine/routine.h"
#include "engine/value/event.h"
#include "game/core/game_mode.h"
#include "game/core/ui_manager.h"
#include "game/core/values.h"

namespace engine::ui {
class Button;
class Text;
class RectTransform;
}  // namespace engine::ui
struct MetaData;
struct AlbumContent;
struct ChestRewardData;
class GameDoneIncome;
class GameDoneNetWorth;
class GameDoneExtraMultiplier;
class GameDoneBonusMultiplier;

// round(wealth) (halves to even) times (multipliers + 1), saturating at the int32 range.
int32_t EarningsOf(float wealth, int32_t multipliersCollected);
// earnings times a multiplier, saturating.
int32_t Multiplied(int32_t earnings, int32_t multiplier);
// The chest room's best prize: that of the cheapest locked item that cannot be bought, else of
// the cheapest locked buyable one, else none.
const ChestRewardData* BestChestReward(const MetaData* catalogue);

class GameDonePanel : public KovraBase::BasePanel {
 public:
  static constexpr const char* kLayout = "game_done_panel";

  // What every instance is wired to, set at start-up (the panel is made on first use).
  struct Wiring {
    KovraBase::IntValue* multipliersCollected = nullptr;
    KovraBase::FloatValue* wealth = nullptr;
    LevelTypeValue* currentLevelType = nullptr;
    KovraBase::FloatValue* bonusMoneyPileCount = nullptr;
    const MetaData* catalogue = nullptr;  // for the chest room's best prize
    // The album owns its bar: a won level adds its progressPerLevel (null: no collectibles step).
    const AlbumContent* album = nullptr;
  };
  static void Wire(const Wiring& wiring);
  // The elements the panel looks up, declared for --check-content.
  static void DeclareElements();

  void Show() override;
  void Hide() override;
  void StartEndFlow(bool playerReachedGoal);
  void SetDone();
  void multiplierCollected(const int32_t& amount);
  void OnWealtUpdated(const float& earnings);
  std::string PilotChoice() const override;

  // Raised when the flow is over; the level mode builds the next level on it.
  KovraBase::Event OnNextClicked;

  int32_t Earnings() const { return earnings; }
  bool FlowRunning() const { return flowRunning_; }
  bool Credited() const { return credited_; }
  GameDoneIncome* Income() const { return income; }
  GameDoneNetWorth* Cash() const { return cash; }
  GameDoneExtraMultiplier* ExtraMultiplier() const { return extraMultiplier; }
  GameDoneBonusMultiplier* BonusMultiplier() const { return bonusMultiplier; }
  // The badge's "multiplier" parameter and text.
  int32_t BadgeCount() const { return badgeCount_; }
  const engine::ui::Text* BadgeText() const { return multiText; }

  // Puts the panel into one state of the flow with sample values, for pictures of the screen
  // (--panel game_done_panel:STATE): count, basic, taptime, wheel, bonus. False for another.
  bool ShowPreview(const std::string& state);

 protected:
  void Awake() override;

 private:
  engine::Routine StartEndFlowCo(bool playerReachedGoal);
  engine::Routine MultiplierOffer(bool playerReachedGoal, bool bonus);
  engine::Routine ChestRoomStep();
  engine::Routine CreditAndCount();
  engine::Routine FollowUp(bool bonus);
  engine::Routine CollectiblesStep();
  engine::Routine ContinueButton();
  void SetIncomeVisible(bool on);
  void SetCashVisible(bool on);
  void SetMoneyVisible(bool on);
  void ShowBadge(int32_t amount);
  bool IsBonusLevel() const;
  float Wealth() const;
  int32_t MultipliersCollected() const;
  void BindElements();
  void BindGames();
  void BindBasic(GameDoneExtraMultiplier& extra);
  void BindTapTime(GameDoneExtraMultiplier& extra);
  void BindWheel(GameDoneExtraMultiplier& extra);
  void OnClick(engine::ui::Button* button, std::function<void()> onClick);

  GameDoneIncome* income = nullptr;
  GameDoneNetWorth* cash = nullptr;
  engine::Object* multiplier = nullptr;  // the badge
  engine::ui::Button* norContinue = nullptr;
  engine::Object* complete = nullptr;
  // Dims the top of the screen behind the flow's banner and numbers; off while the player
  // climbs and rides (the panel is up from goal entry), on from the flow's start.
  engine::Object* shade_ = nullptr;
  engine::ui::Text* multiText = nullptr;
  engine::ui::RectTransform* incomeRect_ = nullptr;
  GameDoneExtraMultiplier* extraMultiplier = nullptr;
  GameDoneBonusMultiplier* bonusMultiplier = nullptr;
  int32_t earnings = 0;
  glm::vec2 midPos{0.0f}, leftPos{0.0f};
  bool isDone = false;
  int32_t badgeCount_ = 0;
  bool flowRunning_ = false;
  bool flowStarted_ = false;
  bool credited_ = false;
  std::vector<engine::Connection> wires_;
  engine::Connection wealthListener_;
  engine::Connection multiplierListener_;
};
