// The gifts: the item gift of the end of level (GetGiftScreen), the daily gift (DailyPanel), both
// a wrapped box opened by a video that holds a random purchasable catalogue item, or a fixed
// cash amount once the catalogue is complete; and the online-time gift panel (OnlineGiftPanel)
// opened from the main screen's gift button, claimed plainly, doubled by a video or made
// claimable at once by another. Layouts: get_gift_screen.json, daily_panel.json,
// online_gift_panel.json under assets/ui/layouts (docs/gifts.md).
// The end of level shows the item gift through CanBeShown / Show / IsActive (with the "gift_qelt"
// video ready). The daily gift is offered the first time the hub shows in a process, when the
// save manager's daily rule allows and its video is ready.
// May include the engine, meta/ and the game layers below it (docs/layers.md).
// State: each screen is made once by the panel manager and kept for the process; a showing
// starts the box anew.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/entity.h"
#include "engine/tween/tween.h"
#include "engine/value/event.h"
#include "game/channel/vesk_channel.h"
#include "game/core/ui_manager.h"
#include "game/core/values.h"
#include "game/meta/gift_content.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui
struct MetaData;
class BuyableItem;

// The gifts' videos, of the channel's placements.
inline constexpr const char* kGiftVideo = VeskVideoStr::gift_qelt;
inline constexpr const char* kOnlineOpenNowVideo = VeskVideoStr::fast_qelt;
inline constexpr const char* kOnlineDoubleVideo = VeskVideoStr::buff_qelt;

// Turns the island's view to a gift's item (true) or back (false, item null). Set by whoever
// owns the island; false when there is no island to turn to.
using GiftIslandFocus = std::function<bool(bool focus, BuyableItem* item)>;

// The box shared by the item gift and the daily gift: the offer, the opening, the reward.
class GiftBoxScreen : public KovraBase::BasePanel {
 public:
  void Show() override;
  void Hide() override;
  // Raised when the screen closes.
  engine::Event<> closed;
  void OnOpenGiftClicked();
  void OnOpenGiftRewarded();
  // The end of the box's opening: the reward comes out.
  void OnGiftOpened();
  void RewardBuyableItem(BuyableItem& item);
  void RewardMoney();
  void OnGetClicked();
  void Close();
  void OnNoThanksClicked();
  std::string PilotChoice() const override;

  BuyableItem* RewardedItem() const { return rewardedItem; }
  bool IsActive() const { return IsShown(); }
  bool BoxOpening() const { return opening_; }

 protected:
  void Awake() override;
  // After a video opened the box (the item gift lights its halo).
  virtual void OnVideoOpened() {}
  // Leaving after the item was shown on the island, or declining.
  virtual void Leave() { Hide(); }

  engine::Object* background = nullptr;
  engine::Object* titleRoot = nullptr;
  engine::Object* haloFx = nullptr;
  engine::Object* giftRoot = nullptr;
  engine::ui::Image* gift = nullptr;
  engine::Object* rewardRoot = nullptr;
  engine::ui::Image* rewardIcon = nullptr;
  engine::ui::Text* rewardName = nullptr;
  engine::ui::Text* amount = nullptr;
  engine::Object* allOwnedNote = nullptr;  // says a cash gift came because every item is owned
  engine::ui::Button* getButton = nullptr;
  engine::ui::Button* rvOpenButton = nullptr;
  engine::ui::Button* noThanks = nullptr;
  engine::ui::Button* continueBtn = nullptr;
  BuyableItem* rewardedItem = nullptr;

 private:
  void Wire(engine::ui::Button* b, void (GiftBoxScreen::*handler)());
  void Highlight(bool on, float seconds);
  void PlayOpening();
  void ShowButton(engine::ui::Button* b, bool on);
  bool opening_ = false;
  glm::vec4 giftColour_{1.0f};
  std::vector<engine::Connection> wires_;
};

// The item gift, offered by the end of level on levels 3, 8, 13, ... (the tuning).
class GetGiftScreen : public GiftBoxScreen {
 public:
  bool CanBeShown() const;

 protected:
  void OnVideoOpened() override;
};

// The daily gift: the same box on a panel of its own; leaving returns to the hub.
class DailyPanel : public GiftBoxScreen {
 public:
  void OnContinueClicked();

 protected:
  void Leave() override;
};

// The online-time gift: the countdown with an open-now video, then the claim with a doubling video.
class OnlineGiftPanel : public KovraBase::BasePanel {
 public:
  // Raised when the panel closes (after the bridge's onlineClose).
  engine::Event<> closed;
  void OnlineTimeChange(int32_t leftTime);
  void OnOpenNowClick();
  void OnVideoGiftClick();
  void OnNorGiftClick();
  void OnCloseClick();
  std::string PilotChoice() const override;
  bool ClaimShown() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Claim(int32_t times);
  engine::ui::Text* onlineTimeTxt = nullptr;
  engine::ui::Text* onlineGiftCountTxt = nullptr;
  engine::Object* norObj = nullptr;
  engine::Object* getObj = nullptr;
  engine::ui::Button* onlineOpenNowBtn = nullptr;
  engine::ui::Button* onlineDoubleBtn = nullptr;
  engine::ui::Button* onlineNorBtn = nullptr;
  engine::Connection timeChanged_;
  std::vector<engine::Connection> wires_;
};

// The gift screens' wiring: the catalogue, the tuning and the island focus (null / empty: none).
void ConfigureGiftScreens(MetaData* catalogue, const GiftContent* content, GiftIslandFocus focus);

// Adds the chest room's and the gifts' templates, declares what they look up in their layouts,
// and wires them: the tuning, the catalogue, the key counter, the hub's online-gift button and
// its daily-gift offer.
void RegisterGiftScreens(KovraBase::UiElementsCollection& screens, MetaData* catalogue, const GiftContent* content,
                         KovraBase::IntValue* playerKeys);
// Only the element declarations (the content check without a game).
void DeclareGiftElements();
// Shows the daily gift when the save manager's rule allows and its video is ready, and marks it
// suggested for today; the hub's first showing calls this. Null when it is not shown.
DailyPanel* OfferDailyGift(std::function<void()> onClosed);
