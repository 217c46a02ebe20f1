#include "game/end/game_done_bonus_level_rv.h"

#include "engine/content/asset_set.h"
#include "engine/log/log.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout_file.h"
#include "game/core/shared_values.h"

namespace {
// The bonus level comes after every third level.
constexpr int32_t kBonusLevelEvery = 3;
}  // namespace

bool GameDoneBonusLevelRv::OffersAfter(int32_t levelWon) {
  return levelWon >= 0 && (static_cast<int64_t>(levelWon) + 1) % kBonusLevelEvery == 0;
}

void GameDoneBonusLevelRv::Awake() {
  playButton_ = Element<engine::ui::Button>(kPlayPath);
  noThanksButton_ = Element<engine::ui::Button>(kNoThanksPath);
  if (playButton_) wires_.push_back(playButton_->onClick.Connect([this] { OnPlayBonusLevelClicked(); }));
  if (noThanksButton_) wires_.push_back(noThanksButton_->onClick.Connect([this] { OnNoThanksClicked(); }));
  if (!goToBonusLevel) goToBonusLevel = WireValue(engine::AssetSet::Main(), SharedValue::GoToBonusLevel);
}

void GameDoneBonusLevelRv::Show() {
  BasePanel::Show();
  done_ = false;
  chosen_ = false;
  if (playButton_) playButton_->interactable = true;
}

void GameDoneBonusLevelRv::Hide() { BasePanel::Hide(); }

void GameDoneBonusLevelRv::OnPlayBonusLevelClicked() {
  if (chosen_ || done_) return;  // a second tap before the level build must not build twice
  chosen_ = true;
  if (playButton_) playButton_->interactable = false;
  if (!goToBonusLevel) {
    engine::log::Error("The bonus-level offer has no go-to-bonus-level value; the bonus level cannot start");
    done_ = true;  // the end flow goes on rather than wait for a level that never comes
    return;
  }
  goToBonusLevel->SetAndInvoke(true);
  // The bonus level is built by now; an overlay is not replaced with the end-of-level panel.
  Hide();
}

void GameDoneBonusLevelRv::OnNoThanksClicked() {
  if (chosen_) return;
  done_ = true;
  Hide();
}

// A player who is offered more money plays for it.
std::string GameDoneBonusLevelRv::PilotChoice() const {
  if (!IsShown() || done_ || chosen_ || !playButton_ || !playButton_->interactable) return {};
  return kPlayPath;
}

void DeclareBonusLevelOfferElements() {
  using K = engine::ui::ElementKind;
  engine::ui::RequireElements(GameDoneBonusLevelRv::kLayout, {{GameDoneBonusLevelRv::kPlayPath, K::Button},
                                                              {GameDoneBonusLevelRv::kNoThanksPath, K::Button}});
}

void AddBonusLevelOffer(KovraBase::UiElementsCollection& screens) {
  DeclareBonusLevelOfferElements();
  screens.Add<GameDoneBonusLevelRv>(GameDoneBonusLevelRv::kLayout);
}
