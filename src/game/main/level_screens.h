// The level mode's screens, shown by type through the panel manager. Only the composition root
// knows every screen's type; the level mode, a lower layer, calls this through LevelScreens.
// A screen whose template is not listed is the manager's to report ("Panel of type T does not
// exist in list"); the level mode then goes on as docs/level_mode.md says.
// May include every game layer (docs/layers.md). State: one per main scene, for the process.
#pragma once

#include "game/end/end_flow_follow_ups.h"
#include "game/run/level_mode.h"

namespace KovraBase {
class UiElementsCollection;
}

class GameLevelScreens : public LevelScreens {
 public:
  void CacheOverlays() override;
  void ShowMainPanel() override;
  void CheckUpgradeOffer() override;
  void ShowIdleEarningsPanel() override;
  void ShowIngamePanel() override;
  void ShowCrashOverlay() override;
  void ShowExecutiveOverlay() override;
  KovraBase::Event* ShowGameOverPanel() override;
  KovraBase::Event* ShowGameDonePanel() override;
  bool GameDonePanelIsCurrent() override;
  bool StartEndFlow(bool reachedGoal) override;
};

// The end flow's follow-up screens, which live above end/: each is an overlay over the end
// panel (showing one as a panel would replace the panel and stop its flow).
class GameEndFlowScreens : public EndFlowFollowUps {
 public:
  void HideFollowUps() override;
  bool CanOpenChestRoom() override;
  void ShowChestRoom(const ChestRewardData* bestReward) override;
  bool ChestRoomActive() override;
  bool HasLeaderboard() override;
  void PrepareLeaderboard() override;
  void ShowLeaderboard(float countSeconds) override;
  bool LeaderboardDone() override;
  void HideLeaderboard() override;
  bool CanShowGiftScreen() override;
  void ShowGiftScreen() override;
  bool GiftScreenActive() override;
  bool CanShowBuyItemScreen() override;
  void ShowBuyItemScreen() override;
  bool BuyItemScreenActive() override;
  bool HasCollectiblesStep() override;
  void RunCollectibles(float increment) override;
  bool CollectiblesDone() override;
  void HideCollectibles() override;
  bool HasBonusLevelOffer() override;
  void ShowBonusLevelOffer() override;
  bool BonusLevelOfferDone() override;
};

// Lists the templates of the screens that exist, each with its layout.
void AddGameScreens(KovraBase::UiElementsCollection& screens);
