#include "game/main/level_screens.h"

#include "game/channel/simulated_ad_overlay.h"
#include "game/core/ui_manager.h"
#include "game/end/end_screens.h"
#include "game/end/game_done_bonus_level_rv.h"
#include "game/level/level.h"
#include "game/main/main.h"
#include "game/meta/chest_room.h"
#include "game/meta/world_overlay.h"
#include "game/run/stock_board.h"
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
  if (KovraBase::GameModeController* modes = main ? main->GameController() : nullptr) modes->TryGetCurrentGameMode(mode);
  const bool bonus = mode && mode->Level() && mode->Level()->IsBonusLevel();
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
LevelMode* LevelScreensCurrentMode() {
  Main* main = Main::InstanceIfRegistered();
  KovraBase::GameModeController* modes = main ? main->GameController() : nullptr;
  LevelMode* mode = nullptr;
  return modes && modes->TryGetCurrentGameMode(mode) ? mode : nullptr;
}
}  // namespace

void GameLevelScreens::CacheOverlays() {
  UiManager* ui = UiManager::Instance();
  if (!ui) return;
  ui->CacheOverlay<DowngradeOverlay>();
  ui->CacheOverlay<UpgradeOverlay>();
  ui->CacheOverlay<CrashOverlay>();
  ui->CacheOverlay<ChestRoom>();
}

void GameLevelScreens::ShowMainPanel() {
  UiManager* ui = UiManager::Instance();
  MainPanel* hub = ui ? ui->ShowPanel<MainPanel>() : nullptr;
  if (!hub) return;
  ShowWorldStrip(true);
  // The home button shows when the level has an island.
  if (LevelMode* mode = LevelScreensCurrentMode()) hub->OnIslandSpawned(mode->Level() && mode->Level()->GetIsland());
}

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

KovraBase::Event* GameLevelScreens::ShowGameOverPanel() {
  ShowWorldStrip(false);
  UiManager* ui = UiManager::Instance();
  GameOverPanel* panel = ui ? ui->ShowPanel<GameOverPanel>() : nullptr;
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

bool GameLevelScreens::GameDonePanelIsCurrent() {
  UiManager* ui = UiManager::Instance();
  GameDonePanel* panel = nullptr;
  return ui && ui->TryGetCurrentPanel(panel);
}

bool GameLevelScreens::StartEndFlow(bool reachedGoal) {
  UiManager* ui = UiManager::Instance();
  GameDonePanel* panel = nullptr;
  if (!ui || !ui->TryGetCurrentPanel(panel)) return false;
  panel->StartEndFlow(reachedGoal);
  return true;
}
