// The collectibles album and the end-of-level collectibles step.
// - CollectibleOverlay (opened from the hub's album button): one row per pair with its positive
//   and negative model button; a tap on an owned model makes the track show it. A random locked
//   pair can be bought for cash (the pairs owned x the price); a video gives free money.
// - GameDoneCollectibles (a step of the end-of-level flow): the bar towards the next pair, filled
//   by each won level and further by a video; a full bar is claimed for the pair in line.
// Which pair comes next, what is owned and the bar live in the save manager; the prices in
// assets/album/album.json. Layouts: collectible_overlay.json, game_done_collectibles.json.
// May include the engine and the game layers below ui/ (docs/layers.md).
// State: one instance of each screen for the process (the panel manager keeps them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/entity.h"
#include "engine/value/event.h"
#include "game/channel/vesk_channel.h"
#include "game/core/ui_manager.h"
#include "game/core/values.h"

namespace engine {
class AssetSet;
}
namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui
struct AlbumContent;
class GameDoneNetWorth;

// The album's videos, of the channel's placements.
inline constexpr const char* kAlbumMoneyVideo = VeskVideoStr::home_qelt;
inline constexpr const char* kCollectibleProgressVideo = VeskVideoStr::skin_qelt;
// The notice when a random pair costs more than the cash.
inline constexpr const char* kAlbumTooPoor = "您的存款不足!";

enum class CollectType : int32_t { Positive = 0, Negative = 1 };

// One model button. Its look says whether the model is chosen, owned or still locked.
class CollectibleButton : public engine::Component {
 public:
  enum class Look { Normal, Selected, Disabled };

  engine::ui::Button* button = nullptr;
  KovraBase::IntValue* currentCollectible = nullptr;
  int32_t index = 0;
  CollectType collectType = CollectType::Positive;

  int32_t Index() const { return index; }
  Look CurrentLook() const { return look_; }
  void Init(CollectType type, KovraBase::IntValue* value, int32_t i);
  void UpdateState();
  void OnButtonClicked();
  void OnCollectibleChanged(int32_t i);
  void GoToNormal();

 protected:
  void Awake() override;

 private:
  void SetLook(Look look);
  Look look_ = Look::Normal;
  engine::Connection click_;
  engine::Connection changed_;
};

class CollectibleOverlay : public KovraBase::BasePanel {
 public:
  GameDoneNetWorth* cash = nullptr;  // the cash balance with its piggy bank
  std::vector<CollectibleButton*> negButtons;
  std::vector<CollectibleButton*> posButtons;
  KovraBase::IntValue* negativeCollectible = nullptr;
  KovraBase::IntValue* positiveCollectible = nullptr;
  engine::Object* btnRoot = nullptr;
  engine::Object* getMoneyBtn = nullptr;
  engine::ui::Text* unlockMoneyCount = nullptr;
  engine::Event<> overlayClosed;
  bool initialized = false;
  const AlbumContent* album = nullptr;

  void Show() override;
  void OnRandomUnlock();
  void OnGetMoneyClick();
  void OnCloseClicked();
  // The price of a random pair now.
  int32_t UnlockPrice() const;
  // What a random unlock costs now with the album the game registered; whether one is left to
  // buy. The hub asks it to decide whether a player with this cash would open the album.
  static int32_t CurrentUnlockPrice();
  static bool CanBuyAPair();
  std::string PilotChoice() const override;

 protected:
  void Awake() override;

 private:
  // countCash: the cash counts up to the balance (after money came in) instead of jumping.
  void UpdateUI(bool countCash = false);
  void ShowCash(bool count);
  void FindPairButtons();
  std::vector<engine::Connection> wires_;
};

class GameDoneCollectibles : public KovraBase::BasePanel {
 public:
  engine::ui::Text* fillPercent = nullptr;
  engine::ui::Image* fill = nullptr;
  engine::ui::Button* addProgressBtn = nullptr;
  engine::ui::Button* claimBtn = nullptr;
  engine::ui::Button* nothanksBtn = nullptr;
  engine::ui::Button* continueBtn = nullptr;
  std::vector<engine::Object*> collectibles;  // entry i previews pair i + 1
  const AlbumContent* album = nullptr;

  // The end flow's step: fills the bar by `addVal` from where the save has it, then offers the
  // claim (a full bar), the video and no-thanks, or continue.
  void RunFlow(float addVal);
  void OnClaimClicked();
  void OnAddProgressClick();
  void OnNothanksClicked();
  void OnContinueClicked();
  bool IsDone() const { return isDone; }
  // The bar as the player sees it now (0..1).
  float ShownFill() const;
  // The preview that plays its unlock (-1: none yet).
  int32_t UnlockedPreview() const { return unlockedPreview_; }
  std::string PilotChoice() const override;

  void Hide() override;

 protected:
  void Awake() override;

 private:
  void ShowFill(float value);
  void OnFillDone(float end);
  void PlayUnlock(int32_t preview);
  bool isDone = false;
  int32_t unlockedPreview_ = -1;
  std::vector<engine::Connection> wires_;
};

// Declares the elements the album screens look up (with the pairs of `album`).
void DeclareAlbumElements(const AlbumContent* album);
// Adds both screens' templates to `screens`, wires the collectible values from `assets` and
// makes the hub's album button open the album. `assets` must outlive the screens.
void RegisterAlbumScreens(KovraBase::UiElementsCollection& screens, const engine::AssetSet* assets);
// Forgets what RegisterAlbumScreens wired, for when its asset set goes before the process does
// (tests): the hub then finds no album to buy from.
void UnwireAlbumScreens();
