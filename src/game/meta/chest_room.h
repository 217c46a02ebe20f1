// The chest room: keys from the runs open chests of a grid; one chest holds the best prize (an
// item the player cannot afford yet, or a large cash amount), the others cash. The best prize is
// not tied to its chest: every opening decides with a probability whether it is won, moving
// prizes between unopened chests, so each opening while it is unclaimed wins it with exactly
// that probability and the last unopened chests always include it. Out of keys, a video gives
// a new set and better odds. Layout: assets/ui/layouts/chest_room.json; tuning: the chestRoom
// block of assets/meta/gifts.json (docs/chest_room.md).
// The end of level shows the room through CanBeOpened / SetBestReward / Show / IsActive; the
// level mode caches it when entered so it draws above the overlays made later.
// May include the engine, meta/ and the game layers below it (docs/layers.md).
// State: made once by the panel manager and kept for the process; a visit (Show to Hide) owns
// the keys it took, its video count and whether the best prize was won.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/scene/entity.h"
#include "engine/tween/tween.h"
#include "engine/value/event.h"
#include "game/catalogue/chest_reward.h"
#include "game/core/ui_manager.h"
#include "game/core/values.h"
#include "game/meta/gift_content.h"

namespace engine::ui {
class RectTransform;
class Button;
class CanvasGroup;
class Image;
class Text;
}  // namespace engine::ui
namespace KovraBase {
class RandomSource;
}
struct MetaData;

inline constexpr const char* kMoreKeysVideo = "box_qelt";

// The chance that an opening gives the best prize, by more-keys videos watched in the visit.
class IChestRoomBestPrizeProbability {
 public:
  virtual ~IChestRoomBestPrizeProbability() = default;
  virtual float Get(int32_t numberOfWatchedRewardVideos) = 0;
};

// From the tuning: no video, one video, and a fresh draw in a range for two or more.
class DefaultChestRoomBestPrizeProbability : public IChestRoomBestPrizeProbability {
 public:
  explicit DefaultChestRoomBestPrizeProbability(const ChestRoomContent& tuning) : tuning_(&tuning) {}
  float Get(int32_t numberOfWatchedRewardVideos) override;

 private:
  const ChestRoomContent* tuning_;
};

// How a chest's cash reaches the player: a routine started when the chest is opened.
class RoomChest;
class IRoomChestGetCurrencyHandler {
 public:
  virtual ~IRoomChestGetCurrencyHandler() = default;
  virtual engine::Routine Get(RoomChest& chest, int32_t amount) = 0;
};

// Credits the amount as cash and net worth through the save manager, in its first step.
class DefaultGetCurrencyHandler : public IRoomChestGetCurrencyHandler {
 public:
  engine::Routine Get(RoomChest& chest, int32_t amount) override;
};

// One opening, decided before the chest opens. The steps are exclusive: only one of them runs
// for an opening, so a prize just dealt to the tapped chest is never moved away again by a
// second draw (which would make the chance per opening lower than the stated one).
struct ChestSlot {
  bool opened = false;
  bool holdsBestPrize = false;
};
struct ChestOpening {
  int32_t swapWith = -1;  // the chest whose reward trades places with the tapped one's; -1: none
  bool wonBestPrize = false;
};
// `hit` is p > 0 and a uniform draw r in [0, 1] with r <= p; the chest taking an unwon best
// prize away is drawn uniformly among the unopened ordinary chests. Draws come from `random`.
ChestOpening DecideChestOpening(std::span<const ChestSlot> chests, int32_t tapped, bool bestPrizeWon, float p,
                                KovraBase::RandomSource& random);

// One key icon of the room.
class ChestRoomKey : public engine::Component {
 public:
  engine::ui::Image* image = nullptr;
  glm::vec4 ownedColour{1.0f}, emptyColour{0.5f};
  bool IsOwned() const { return owned_; }
  // Tweens the icon to the held or the spent look over 0.25 s (real time).
  void SetOwned(bool owned);

 private:
  bool owned_ = false;
  engine::Tween _tw;
};

// One chest: its button, the closed chest's picture, the reward shown once opened, and a burst
// of sparks when it opens.
class RoomChest : public engine::Component {
 public:
  // Raised when an unopened chest's button is pressed, and when a chest has given its reward.
  inline static engine::Event<RoomChest&> Clicked;
  inline static engine::Event<RoomChest&> Opened;

  bool IsOpened() const { return opened_; }
  const ChestRewardData& Data() const { return data_; }
  bool Interactable() const;
  bool Visible() const;

  void Click();
  // Opens it (ignored when already opened): the prize is given at once and ChestPayout::Paid
  // says what it was, then the opening plays over `openSeconds` of real time and Opened is
  // raised.
  void Open();
  void SetReward(const ChestRewardData& data);
  void SetVisible(bool visible);
  void SetInteractable(bool interactable);
  void ShowAmount(int32_t amount);

  IRoomChestGetCurrencyHandler* getCurrencyHandler = nullptr;  // null: the default one
  float openSeconds = 0.25f;

 protected:
  void Awake() override;

 private:
  engine::Routine Opening();
  void GiveReward();
  void Burst();

  engine::ui::CanvasGroup* canvasGroup = nullptr;
  engine::ui::Button* button = nullptr;
  engine::ui::CanvasGroup* chestIcon = nullptr;  // the closed chest, faded out when it opens
  engine::ui::RectTransform* chestRect = nullptr;
  engine::Object* rewardBlock = nullptr;
  engine::ui::Image* rewardIcon = nullptr;
  engine::ui::Text* amountText = nullptr;
  engine::ui::Text* nameText = nullptr;
  engine::Object* bestPrizeAnimation = nullptr;
  engine::Object* openEffect = nullptr;
  ChestRewardData data_;
  bool opened_ = false;
  engine::Connection click_;
};

class ChestRoom : public KovraBase::BasePanel {
 public:
  // Wiring, set when the room's template is registered: its tuning and the key counter.
  static void Configure(const ChestRoomContent* tuning, KovraBase::IntValue* playerKeys);

  // A key counter is set and holds at least 3 keys.
  bool CanBeOpened() const;
  const std::optional<ChestRewardData>& BestReward() const { return _bestReward; }
  // Stores the best prize; a room on screen refills its chests at once.
  void SetBestReward(std::optional<ChestRewardData> reward);
  float BestPrizeProbability();
  bool HasMoreChestsToOpen() const;
  // Opens the room when CanBeOpened (the keys move into the visit); else does nothing.
  void Show() override;
  void Hide() override;
  // The room is up (the end of level waits while it is).
  bool IsActive() const { return IsShown(); }
  void OnMoreKeysClicked();
  void SetBestPrizeBottomLabel(const std::string& label);
  std::string PilotChoice() const override;

  int32_t KeysLeft() const { return tempKeyCount; }
  bool HasGotBestPrize() const { return _hasGotBestPrize; }
  int32_t VideosWatched() const { return _numberOfRvUsed; }
  std::span<RoomChest* const> Chests() const { return _chests; }
  // The probability source; tests put a fixed one in place.
  void SetProbabilitySource(std::unique_ptr<IChestRoomBestPrizeProbability> source);
  // Raised when the room opens and closes.
  engine::Event<> onOpened, onClosed;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void MakeChestsAndKeys(const ChestRoomContent& tuning);
  void FindElements();
  engine::Routine Appear();
  engine::Routine MoreKeysOffer();
  void FillChests();
  void ShowBestPrizePreview(const ChestRewardData& d);
  void OnChestClicked(RoomChest& chest);
  void UpdateKeys(int32_t count);
  int32_t IndexOf(const RoomChest& chest) const;
  void ShowFullScreen(const ChestRewardData& d);

  std::vector<RoomChest*> _chests;
  std::optional<ChestRewardData> _bestReward;
  bool _hasGotBestPrize = false;
  int32_t _numberOfRvUsed = 0;
  int32_t tempKeyCount = 0;
  bool appeared_ = false;
  std::vector<ChestRoomKey*> keys;
  engine::Object* keysCounter = nullptr;
  engine::Object* noMoreKeysText = nullptr;
  engine::Object* moreKeysButtonGroup = nullptr;
  engine::ui::Button* moreKeysVideo = nullptr;
  engine::ui::Button* nextButton = nullptr;
  engine::ui::Text* bestPrizeAmount = nullptr;
  engine::ui::Text* bestPrizeName = nullptr;
  engine::ui::Image* bestPrizeIcon = nullptr;
  engine::ui::Text* bestPrizeBottomLabel = nullptr;
  engine::Object* bestPrizeFullScreenPanel = nullptr;
  engine::ui::Text* bestPrizeFullScreenName = nullptr;
  std::unique_ptr<IChestRoomBestPrizeProbability> _bestPrizeProbability;
  ChestRewardData gemBaseReward;
  std::string allOwnedLabel_;
  std::vector<engine::Connection> wires_;
  engine::Connection chestClicked_;
};
