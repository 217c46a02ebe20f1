// The follow-up screens of the end-of-level flow, which live in layers above end/ (the chest
// room, the leaderboard, the gift and buy-item screens, the collectibles step with the world
// overlay, the bonus-level offer). The flow reaches them only through this interface, which the composition
// root binds; the base has none of them, so with nothing bound every follow-up step is skipped
// and the flow goes straight on (docs/end_flow.md lists them).
// May include the engine and the game layers below end/ (docs/layers.md).
// State: the binding is process-wide, set at start-up and cleared by whoever set it.
#pragma once

struct ChestRewardData;

class EndFlowFollowUps {
 public:
  virtual ~EndFlowFollowUps() = default;

  // The panel is shown for a new level: the buy-item and gift screens, the collectibles step and
  // the bonus-level offer it may show later are hidden.
  virtual void HideFollowUps() {}

  // The chest room: its overlay exists and it can be opened (enough keys).
  virtual bool CanOpenChestRoom() { return false; }
  // Shows it with the best prize the flow picked from the catalogue (null: none).
  virtual void ShowChestRoom(const ChestRewardData* /*bestReward*/) {}
  virtual bool ChestRoomActive() { return false; }

  // The gift screen (offered with its video "gift_qelt", which the flow checks).
  virtual bool CanShowGiftScreen() { return false; }
  virtual void ShowGiftScreen() {}
  virtual bool GiftScreenActive() { return false; }

  // The buy-item screen; showing it also refreshes the buttons of its first and second cards.
  virtual bool CanShowBuyItemScreen() { return false; }
  virtual void ShowBuyItemScreen() {}
  virtual bool BuyItemScreenActive() { return false; }

  // The leaderboard: prepared before the income is credited (its rows show the standing before
  // the level), then shown once the cash has counted up, its player's row counting over
  // `countSeconds`; the flow waits until it is done.
  virtual bool HasLeaderboard() { return false; }
  virtual void PrepareLeaderboard() {}
  virtual void ShowLeaderboard(float /*countSeconds*/) {}
  virtual bool LeaderboardDone() { return true; }
  virtual void HideLeaderboard() {}

  // The collectibles step, run when the save has a collectible to unlock (the flow asks the
  // save): shows the step and runs it with `increment`, shows the world overlay with its
  // "complete" trigger and its progress indicator hidden.
  virtual bool HasCollectiblesStep() { return false; }
  virtual void RunCollectibles(float /*increment*/) {}
  virtual bool CollectiblesDone() { return true; }
  virtual void HideCollectibles() {}

  // The bonus-level offer, shown after every third level (the flow applies the rule); choosing
  // it starts the bonus level through the level mode, which replaces the end panel.
  virtual bool HasBonusLevelOffer() { return false; }
  virtual void ShowBonusLevelOffer() {}
  virtual bool BonusLevelOfferDone() { return true; }

  // The screens bound now; the base (nothing bound) when none are.
  static EndFlowFollowUps& Current();
  // Binds `followUps` (null unbinds); it must outlive the binding.
  static void Bind(EndFlowFollowUps* followUps);
};
