// The home-building screens: the home overlay around the island's home view (MetaOverlay) with
// its home-building sheet (BuildHomeScreen), the buy-item screen of the end of a level
// (BuyItemScreen), their two item cards (BuildHomeItem, BuyableItemCard), the screen-space video
// buttons over the island's items not owned (BuyableItemRvButton) and the inventory slot button
// (MetaOverlayItemSelectButton). Both screens offer the same pair: the cheapest purchasable item
// for cash and a random one of the dearest others for a video. Getting an item turns the island's
// camera to it. Layouts: meta_overlay.json, buy_item_screen.json.
// May include the engine, meta/ and the game layers below it (docs/layers.md).
// State: the screens are made once by the panel manager and kept for the process; the island
// they show belongs to the current level.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/tween/tween.h"
#include "engine/value/event.h"
#include "game/catalogue/player_inventory.h"
#include "game/channel/vesk_channel.h"
#include "game/core/ui_manager.h"
#include "game/meta/island.h"  // the screens hold the island and its items by handle

namespace engine::ui {
class Button;
class Text;
class Image;
}  // namespace engine::ui
class BuyableItem;
class LevelMode;
struct MetaData;
class UiMoney;

// What the home screens reach that sits elsewhere: the current level mode (its level's island),
// the catalogue, and the timings of the screens (assets/island/island.json "homeScreens").
struct MetaWiring {
  std::function<LevelMode*()> levelMode;
  // Where the island comes from instead of the level mode's level (tools and tests); unset: the
  // current level's.
  std::function<Island*()> island;
  MetaData* metaData = nullptr;
  int32_t getMoneyAmount = 1000;     // cash of the home sheet's video
  float noThanksDelay = 2.0f;        // seconds before the buy-item screen offers "no thanks"
  float continueDelay = 0.8f;        // seconds from an item obtained to the continue button
  float buildButtonDelay = 1.0f;     // seconds before the build button comes back
  int32_t secondAmongDearest = 5;    // the video card's item is one of this many dearest
};
void SetMetaWiring(MetaWiring wiring);
const MetaWiring& CurrentMetaWiring();

// The offered pair over the purchasable items P (catalogue order): first = the cheapest (stable),
// second = a uniformly random one of the min(amongDearest, n - 1) dearest of the rest (stable
// descending order; index 0 when the bound is 0). Second is null with fewer than two items,
// both are null with none.
BuyableItem* FindFirstItem(const std::vector<BuyableItem*>& items);
BuyableItem* FindSecondItem(std::vector<BuyableItem*> items, int32_t amongDearest);
struct OfferedPair {
  BuyableItem* first = nullptr;
  BuyableItem* second = nullptr;
};
OfferedPair ChooseOfferedPair(const MetaData& metaData, int32_t amongDearest);

// The island of the current level (null without a level mode, a level or an island).
Island* CurrentIsland();

// One offer card (the two kinds differ in RefreshBtn and in when they refresh).
class ItemCardBase : public engine::Component {
 public:
  static constexpr const char* kVideoPlacement = VeskVideoStr::dj_qelt;
  engine::Event<BuyableItem&> ButtonClicked;
  bool adUnlock = false;

  BuyableItem* Item() const { return _item; }
  void SetItem(BuyableItem& item, bool ad);
  virtual void RefreshBtn() = 0;
  void OnBuy();
  void OnRewarded();
  bool BuyShown() const;
  bool VideoShown() const;
  bool VideoPlaying() const { return videoPlaying_; }

  void Awake() override;

 protected:
  virtual bool RefreshesOnSet() const = 0;
  void Bind();
  void ShowBuy(bool on);
  void ShowVideo(bool on);
  // A cash offer shows the price and the buy button; a video offer its button, and the card
  // hides while no video is ready.
  void ShowOffer(bool forCash);
  BuyableItem* _item = nullptr;
  engine::Object* iconRoot = nullptr;
  engine::Object* priceRoot = nullptr;
  engine::ui::Text* price = nullptr;
  engine::ui::Text* itemName = nullptr;
  engine::ui::Button* buyButton = nullptr;
  engine::ui::Button* rvGetButton = nullptr;

 private:
  std::vector<engine::Connection> wires_;
  bool videoPlaying_ = false;
  bool bound_ = false;
};

// The home sheet's card: a cash card stays one whatever the cash (a tap says "您的存款不足!").
class BuildHomeItem : public ItemCardBase {
 public:
  void RefreshBtn() override;

 protected:
  bool RefreshesOnSet() const override { return true; }
};

// The buy-item screen's card: a cash card the player cannot afford becomes a video card.
class BuyableItemCard : public ItemCardBase {
 public:
  void RefreshBtn() override;

 protected:
  bool RefreshesOnSet() const override { return false; }
};

class MetaOverlay;

class BuildHomeScreen : public engine::Component {
 public:
  static constexpr const char* kGetMoneyPlacement = VeskVideoStr::home_qelt;
  // The sheet lives in the home view's layout; pictured alone (--panel BuildHomeScreen) it is
  // switched on and the buttons its opening hides are switched off.
  static constexpr const char* kPicture = "meta_overlay:BuildHome,!Close,!OpenBuildHome";
  MetaOverlay* metaOvertlay = nullptr;

  static bool CanBeShown();
  void ChooseItems();
  void OnItemBought(BuyableItem& item);
  void Close();
  void OnGetMoneyClick();
  BuildHomeItem* FirstCard() const { return firstCard; }
  BuildHomeItem* SecondCard() const { return secondCard; }
  bool GetMoneyShown() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  BuildHomeItem* firstCard = nullptr;
  BuildHomeItem* secondCard = nullptr;
  engine::ui::Button* returnBtn = nullptr;
  engine::ui::Button* getMoneyBtn = nullptr;
  UiMoney* cash = nullptr;
  std::vector<engine::Connection> wires_;
  std::vector<engine::Connection> cardWires_;
};

// A screen-space video button over an island item not owned, in the home view.
class BuyableItemRvButton : public engine::Component {
 public:
  BuyableItemInstance* Item() const { return item_.Get(); }
  void SetItem(BuyableItemInstance* instance);
  void Refresh();
  void OnRvRewarded();
  void OnItemUnlocked(BuyableItem& item);
  // Puts the button over its item's marker (hidden when the marker is off screen).
  void Follow(glm::vec2 canvasSize, const glm::mat4& viewProjection);

  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Ref<BuyableItemInstance> item_;
  engine::ui::Button* button_ = nullptr;
  engine::Connection click_;
  engine::Connection unlocked_;
  bool onScreen_ = true;
};

class MetaOverlayItemSelectButton : public engine::Component {
 public:
  inline static engine::Event<MetaOverlayItemSelectButton&> Clicked;
  engine::Object* iconRoot = nullptr;
  engine::ui::Text* quantityCounter = nullptr;

  const PlayerInventory::Slot* Slot() const { return hasSlot_ ? &slot_ : nullptr; }
  void SetSlot(const PlayerInventory::Slot* slot);
  void Refresh();

  void Awake() override;

 private:
  engine::ui::Button* button_ = nullptr;
  engine::Connection click_;
  PlayerInventory::Slot slot_;
  bool hasSlot_ = false;
};

class MetaOverlay : public KovraBase::BasePanel {
 public:
  static constexpr const char* kLayout = "meta_overlay";
  engine::Event<bool> OnBuildHomeScreenOpen;
  engine::Event<> Closed;

  void Show() override;
  void Hide() override;
  void OnOpenBuildHome();
  // The player closes the home view (the autopilot never stays on the island).
  std::string PilotChoice() const override;
  BuildHomeScreen* BuildHome() const { return buildHomeScreen; }
  Island* ShownIsland() const { return island_.Get(); }
  bool BuildButtonShown() const;
  bool CloseButtonShown() const;
  const std::vector<BuyableItemRvButton*>& ItemButtons() const { return itemButtons_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void OnBuildHomeOpened(bool open);
  glm::mat4 ViewProjection(glm::vec2 canvas) const;
  void MakeItemButtons(Island& island);
  engine::ui::Button* closeButton = nullptr;
  engine::ui::Button* openBuildHomeBtn = nullptr;
  BuildHomeScreen* buildHomeScreen = nullptr;
  engine::Object* itemButtonRoot_ = nullptr;
  engine::Ref<Island> island_;
  bool levelModeFound_ = false;
  std::vector<BuyableItemRvButton*> itemButtons_;
  std::vector<engine::Connection> wires_;
  engine::Connection sheetOpen_;
  engine::Tween buildButtonBack_;
};

class BuyItemScreen : public KovraBase::BasePanel {
 public:
  static constexpr const char* kLayout = "buy_item_screen";
  static constexpr const char* kInterstitial = "level_win";

  // Offered after levels 2 to 5 and every even level from 6 on, while an item is locked.
  static bool CanBeShown();
  void ChooseItems();
  void OnItemBought(BuyableItem& item);
  void Close();
  void OnNoThanksClicked();
  void ShowNoThanks();
  // The end flow's step: shown until the player goes on.
  bool StillActive() const { return IsShown(); }
  void RefreshCards();
  BuyableItemCard* FirstCard() const { return firstCard; }
  BuyableItemCard* SecondCard() const { return secondCard; }
  bool NoThanksShown() const;
  bool ContinueShown() const;
  // Buys the cash card when the player can afford it; otherwise no thanks (once shown), then
  // continue after an item was obtained.
  std::string PilotChoice() const override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowInterstitial(bool unlessVideoWatched) const;
  BuyableItemCard* firstCard = nullptr;
  BuyableItemCard* secondCard = nullptr;
  engine::ui::Button* noThanks = nullptr;
  engine::ui::Button* continueBtn = nullptr;
  engine::ui::Image* background = nullptr;
  std::vector<engine::Connection> wires_;
  std::vector<engine::Connection> cardWires_;
  engine::Tween noThanksTimer_;
  engine::Tween continueTimer_;
};
