/*
 * Turns requests from the level mode and the end flow into UiManager calls that pick a screen by
 * its type. The two classes keep no state: the manager and the level mode are looked up again on
 * each call, and without a manager a show or hide does nothing. Panel requests hand back pointers
 * to events inside the shown panel, for the caller to connect to. The follow-ups are overlays that
 * the end flow first asks about, then shows, then polls; a follow-up that cannot be found counts
 * as done, so it does not hold the flow up.
 */
#include "game/main/level_screens.h"

#include "game/channel/simulated_ad_overlay.h"
#include "game/core/ui_manager.h"
#include "game/end/end_screens.h"
#include "game/end/game_done_bonus_level_rv.h"
#include "game/end/game_done_leaderboard.h"
#include "game/level/level.h"
#include "game/main/main.h"
#include "game/meta/chest_room.h"
#include "game/meta/gift_screens.h"
#include "game/meta/home_screens.h"
#include "game/meta/world_overlay.h"
#include "game/run/stock_board.h"
#include "game/ui/collectible_overlay.h"
#include "game/ui/idle_earnings_panel.h"
#include "game/ui/ingame_panel.h"
#include "game/ui/main_panel.h"
#include "game/ui/options_overlay.h"
#include "game/ui/outfit_popups.h"

using KovraBase::UiManager;

namespace {
// The level-progress strip stands above the hub (not on bonus levels) and goes with it.
void ShowWorldStrip(bool on) {
  UiManager* ui = UiManager::Instance();
  if (!ui) return;
  LevelMode* mode = nullptr;
  Main* main = Main::InstanceIfRegistered();
  // Without a Main or a controller the mode stays null, which counts as no bonus level, so the
  // strip can still be shown.
  if (KovraBase::GameModeController* modes = main ? main->GameController() : nullptr) modes->TryGetCurrentGameMode(mode);
  const bool bonus = mode && mode->Level() && mode->Level()->IsBonusLevel();
  // A request to show the strip on a bonus level hides it instead, so one still up from before
  // goes away too.
  if (!on || bonus) {
    ui->HideOverlay<WorldOverlay>();
    return;
  }
  if (WorldOverlay* strip = ui->ShowOverlay<WorldOverlay>()) strip->SetProgressIndicatorActive(true);
}
}  // namespace

void AddGameScreens(KovraBase::UiElementsCollection& screens) {
  screens.Add<IngamePanel>(IngamePanel::kLayout);
  screens.Add<TutorialOverlay>(TutorialOverlay::kLayout);
  screens.Add<SimulatedAdOverlay>(SimulatedAdOverlay::kLayout);
  screens.Add<AdStandInOverlay>(AdStandInOverlay::kLayout);
  screens.Add<InvestOverlay>(InvestOverlay::kLayout);
  AddBonusLevelOffer(screens);
  screens.Add<GameOverPanel>(GameOverPanel::kLayout);
  screens.Add<CrashOverlay>(CrashOverlay::kLayout);
  screens.Add<GameDonePanel>(GameDonePanel::kLayout);
  GameDonePanel::DeclareElements();
}

namespace {
// Gives null when there is no Main, no controller or no current mode of this type. The game-over
// panel gets this function as a callback, so it sees the mode of the moment it asks, not of the
// moment it was shown.
LevelMode* LevelScreensCurrentMode() {
  Main* main = Main::InstanceIfRegistered();
  KovraBase::GameModeController* modes = main ? main->GameController() : nullptr;
  LevelMode* mode = nullptr;
  return modes && modes->TryGetCurrentGameMode(mode) ? mode : nullptr;
}
}  // namespace

// The end flow's other overlays are left to EndFlowOverlay, which caches the one it is asked for.
void GameLevelScreens::CacheOverlays() {
  UiManager* ui = UiManager::Instance();
  if (!ui) return;
  ui->CacheOverlay<DowngradeOverlay>();
  ui->CacheOverlay<UpgradeOverlay>();
  ui->CacheOverlay<CrashOverlay>();
  ui->CacheOverlay<ChestRoom>();
}

// The panel comes first: when the hub cannot be shown, the strip stays as it was.
void GameLevelScreens::ShowMainPanel() {
  UiManager* ui = UiManager::Instance();
  MainPanel* hub = ui ? ui->ShowPanel<MainPanel>() : nullptr;
  if (!hub) return;
  ShowWorldStrip(true);
  // The home button shows when the level has an island.
  if (LevelMode* mode = LevelScreensCurrentMode()) hub->OnIslandSpawned(mode->Level() && mode->Level()->GetIsland());
}

// Reaches the hub only while it is the current panel; at other times the check is dropped, not
// kept for later.
void GameLevelScreens::CheckUpgradeOffer() {
  UiManager* ui = UiManager::Instance();
  MainPanel* hub = nullptr;
  if (ui && ui->TryGetCurrentPanel(hub)) hub->OnCheckUpgrade();
}

void GameLevelScreens::ShowIdleEarningsPanel() {
  ShowWorldStrip(false);
  if (UiManager* ui = UiManager::Instance()) ui->ShowPanel<IdleEarningsPanel>();
}

void GameLevelScreens::ShowIngamePanel() {
  ShowWorldStrip(false);
  if (UiManager* ui = UiManager::Instance()) ui->ShowPanel<IngamePanel>();
}

void GameLevelScreens::ShowCrashOverlay() {
  if (UiManager* ui = UiManager::Instance()) ui->ShowOverlay<CrashOverlay>();
}

void GameLevelScreens::ShowExecutiveOverlay() {
  if (UiManager* ui = UiManager::Instance()) ui->ShowOverlay<ExecutiveOverlay>();
}

// The returned event belongs to the retry button, so it is valid only as long as that button. Null
// means that the panel or its button is missing and no retry click will come.
KovraBase::Event* GameLevelScreens::ShowGameOverPanel() {
  ShowWorldStrip(false);
  UiManager* ui = UiManager::Instance();
  GameOverPanel* panel = ui ? ui->ShowPanel<GameOverPanel>() : nullptr;
  // Filled only when empty, so a callback set earlier survives the panel being shown again.
  if (panel && !panel->currentLevelMode) panel->currentLevelMode = LevelScreensCurrentMode;
  engine::ui::Button* retry = panel ? panel->retryButton.Get() : nullptr;
  return retry ? &retry->onClick : nullptr;
}

KovraBase::Event* GameLevelScreens::ShowGameDonePanel() {
  ShowWorldStrip(false);
  UiManager* ui = UiManager::Instance();
  GameDonePanel* panel = ui ? ui->ShowPanel<GameDonePanel>() : nullptr;
  return panel ? &panel->OnNextClicked : nullptr;
}

// The type of the local pointer selects the panel to match; the pointer itself is not used.
bool GameLevelScreens::GameDonePanelIsCurrent() {
  UiManager* ui = UiManager::Instance();
  GameDonePanel* panel = nullptr;
  return ui && ui->TryGetCurrentPanel(panel);
}

// ShowGameDonePanel must have made the panel current before this. False tells the caller that no
// flow was started, so it must not wait for one to finish.
bool GameLevelScreens::StartEndFlow(bool reachedGoal) {
  UiManager* ui = UiManager::Instance();
  GameDonePanel* panel = nullptr;
  if (!ui || !ui->TryGetCurrentPanel(panel)) return false;
  panel->StartEndFlow(reachedGoal);
  return true;
}

// --- The end flow's follow-up screens ----------------------------------------------------------

namespace {
// Caches before looking up, so a screen can be asked whether it may be shown, or be prepared,
// before it is first shown. Null means the manager has no such overlay to give.
template <class T>
T* EndFlowOverlay() {
  UiManager* ui = UiManager::Instance();
  if (!ui) return nullptr;
  ui->CacheOverlay<T>();
  T* overlay = nullptr;
  return ui->TryGetOverlay(overlay) ? overlay : nullptr;
}

// Looks up without caching: an overlay that the manager does not have yet is simply not shown.
template <class T>
bool EndFlowOverlayShown() {
  UiManager* ui = UiManager::Instance();
  T* overlay = nullptr;
  return ui && ui->TryGetOverlay(overlay) && overlay->IsShown();
}

template <class T>
void HideEndFlowOverlay() {
  if (UiManager* ui = UiManager::Instance()) ui->HideOverlay<T>();
}
}  // namespace

// The chest room is not in this list; its own Next and Skip buttons close it.
void GameEndFlowScreens::HideFollowUps() {
  HideEndFlowOverlay<GameDoneLeaderboard>();
  HideEndFlowOverlay<GetGiftScreen>();
  HideEndFlowOverlay<BuyItemScreen>();
  HideEndFlowOverlay<GameDoneCollectibles>();
  HideEndFlowOverlay<GameDoneBonusLevelRv>();
}

bool GameEndFlowScreens::CanOpenChestRoom() {
  ChestRoom* room = EndFlowOverlay<ChestRoom>();
  return room && room->CanBeOpened();
}

// The prize is set before the room is shown, because the room deals its chests shortly after it
// appears. It is copied, so the caller's data may go afterwards. Null makes the room offer a
// larger cash sum as its best prize.
void GameEndFlowScreens::ShowChestRoom(const ChestRewardData* bestReward) {
  ChestRoom* room = EndFlowOverlay<ChestRoom>();
  if (!room) return;
  room->SetBestReward(bestReward ? std::optional<ChestRewardData>(*bestReward) : std::nullopt);
  if (UiManager* ui = UiManager::Instance()) ui->ShowOverlay<ChestRoom>();
}

bool GameEndFlowScreens::ChestRoomActive() { return EndFlowOverlayShown<ChestRoom>(); }

bool GameEndFlowScreens::HasLeaderboard() { return EndFlowOverlay<GameDoneLeaderboard>() != nullptr; }

void GameEndFlowScreens::PrepareLeaderboard() {
  if (GameDoneLeaderboard* board = EndFlowOverlay<GameDoneLeaderboard>()) board->Init();
}

void GameEndFlowScreens::ShowLeaderboard(float countSeconds) {
  UiManager* ui = UiManager::Instance();
  if (GameDoneLeaderboard* board = ui ? ui->ShowOverlay<GameDoneLeaderboard>() : nullptr) board->PlaySequence(countSeconds);
}

// A missing or hidden board counts as done, so polling this ends even if the board never came up.
bool GameEndFlowScreens::LeaderboardDone() {
  GameDoneLeaderboard* board = EndFlowOverlay<GameDoneLeaderboard>();
  return !board || !board->IsShown() || board->IsDone();
}

void GameEndFlowScreens::HideLeaderboard() { HideEndFlowOverlay<GameDoneLeaderboard>(); }

bool GameEndFlowScreens::CanShowGiftScreen() {
  GetGiftScreen* gift = EndFlowOverlay<GetGiftScreen>();
  return gift && gift->CanBeShown();
}

void GameEndFlowScreens::ShowGiftScreen() {
  if (UiManager* ui = UiManager::Instance()) ui->ShowOverlay<GetGiftScreen>();
}

bool GameEndFlowScreens::GiftScreenActive() { return EndFlowOverlayShown<GetGiftScreen>(); }

// CanBeShown is static and needs no instance, so the existence of the overlay is checked
// separately.
bool GameEndFlowScreens::CanShowBuyItemScreen() { return EndFlowOverlay<BuyItemScreen>() && BuyItemScreen::CanBeShown(); }

void GameEndFlowScreens::ShowBuyItemScreen() {
  UiManager* ui = UiManager::Instance();
  if (BuyItemScreen* screen = ui ? ui->ShowOverlay<BuyItemScreen>() : nullptr) screen->RefreshCards();
}

bool GameEndFlowScreens::BuyItemScreenActive() { return EndFlowOverlayShown<BuyItemScreen>(); }

bool GameEndFlowScreens::HasCollectiblesStep() { return EndFlowOverlay<GameDoneCollectibles>() != nullptr; }

void GameEndFlowScreens::RunCollectibles(float increment) {
  UiManager* ui = UiManager::Instance();
  if (!ui) return;
  if (GameDoneCollectibles* step = ui->ShowOverlay<GameDoneCollectibles>()) step->RunFlow(increment);
  // The strip was hidden when the end panel came up. It is shown directly here, not through
  // ShowWorldStrip, so the bonus-level rule does not apply. The indicator switched off below is
  // switched on again by the next ShowWorldStrip(true).
  if (WorldOverlay* strip = ui->ShowOverlay<WorldOverlay>()) {
    strip->LevelCompleted();
    strip->SetProgressIndicatorActive(false);
  }
}

bool GameEndFlowScreens::CollectiblesDone() {
  GameDoneCollectibles* step = EndFlowOverlay<GameDoneCollectibles>();
  return !step || !step->IsShown() || step->IsDone();
}

void GameEndFlowScreens::HideCollectibles() { HideEndFlowOverlay<GameDoneCollectibles>(); }

bool GameEndFlowScreens::HasBonusLevelOffer() { return EndFlowOverlay<GameDoneBonusLevelRv>() != nullptr; }

void GameEndFlowScreens::ShowBonusLevelOffer() {
  if (UiManager* ui = UiManager::Instance()) ui->ShowOverlay<GameDoneBonusLevelRv>();
}

// Unlike the other two checks of this kind, this one does not look at whether the overlay is
// shown; the offer's own two flags decide, and either one ends the wait.
bool GameEndFlowScreens::BonusLevelOfferDone() {
  GameDoneBonusLevelRv* offer = EndFlowOverlay<GameDoneBonusLevelRv>();
  return !offer || offer->Done() || offer->BonusLevelChosen();
}
