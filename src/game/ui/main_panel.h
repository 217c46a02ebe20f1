// The hub: the panel shown at every level build while the player waits for the first touch.
// Cash at the top (counting up to a new amount), the two upgrade buttons, the gender switch, the
// home, options, album and online-gift buttons, and on some even levels the offer of both
// upgrades for one video. Its layout is assets/ui/layouts/main_panel.json; what it looks up
// there is declared in RegisterHubScreens (hub_screens.h).
// Hub/ holds what hides while an overlay opened from the hub is up (and on level 1 and bonus
// levels); TopBar/ is the cash display.
// May include the engine and the game layers below ui/ (docs/layers.md).
// State: one instance for the process (the panel manager keeps it); Show re-runs its set-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/scene/entity.h"
#include "engine/tween/tween.h"
#include "engine/value/event.h"
#include "game/core/ui_manager.h"
#include "game/core/values.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui
class UpgradeButton;
class OptionsOverlay;

// The cash display: shows the save manager's cash; a new amount counts up (or down) to it.
class UiMoney : public engine::Component {
 public:
  engine::ui::Text* text = nullptr;
  int32_t Shown() const { return cachedCash; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void ShowAmount(int32_t v);
  int32_t cachedCash = 0;
  int32_t from_ = 0, to_ = 0;
  float t_ = 1.0f;
};

// Switches the character between male and female; its icon shows which is on.
class GenderButton : public engine::Component {
 public:
  KovraBase::BoolValue* genderChagned = nullptr;
  void OnClick();

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void ShowGender() const;
  engine::Connection click_;
};

class MainPanel : public KovraBase::BasePanel {
 public:
  // The preference key of the last level number the both-upgrades offer was made on.
  static constexpr const char* kLastUpgradePopUpLv = "LastUpgradePopUpLv";

  LevelTypeValue* currentLevelType = nullptr;

  void Show() override;
  void Hide() override;
  // At level builds other than the first and bonus ones: may offer both upgrades for a video.
  void OnCheckUpgrade();
  void OnShowMetaClicked();
  void OnOptionsClicked();
  void OnShowCollectiblesClicked();
  void OnBothUpgradeClick();
  void OnCloseUpgradeClick();
  void OnlineClick();
  void OnIslandSpawned(bool spawned);
  // The online-time gift: rolls the day over, hides the button once today's gifts are taken,
  // else starts the count; the countdown follows the count ("可领取" once the gift is due).
  void CheckOnline();
  void OnlineTimeChange(int32_t time);
  const engine::ui::Text* OnlineTimeText() const { return onlineTimeTxt; }
  bool OnlineButtonShown() const;
  // In the main test builds of the channel only: the next level number, built at once.
  void OnTestClick();
  // What a player taps here: the both-upgrades video when offered (its close button once a
  // video has failed), else the upgrade the cash buys (the cheaper one), else nothing: the
  // first press on the track starts the run.
  std::string PilotChoice() const override;

  UpgradeButton* StartMoneyButton() const { return startMoney_; }
  UpgradeButton* IdleEarningsButton() const { return idleEarnings_; }
  UiMoney* Money() const { return uiMoney; }
  bool OfferShown() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine WatchForNewDay();
  void SetOnlineAttention(bool on);
  void Wire(const char* path, void (MainPanel::*handler)());
  void SetHubShown(bool on);
  void HandQuitDialogToBridge();
  void OpenFromHub(KovraBase::BasePanel* overlay);
  void OnOverlayClosed();
  void OpenOwnedElsewhere(int screen);

  engine::Object* hub_ = nullptr;
  engine::Object* openMetaButton = nullptr;
  UiMoney* uiMoney = nullptr;
  engine::Object* upgradePanel = nullptr;
  engine::Object* closeUpgradeBtn = nullptr;
  engine::ui::Text* onlineTimeTxt = nullptr;
  engine::Object* OnlineBtn = nullptr;
  engine::Object* testBtn = nullptr;
  engine::ui::Button* offerVideo_ = nullptr;
  bool offerVideoFailed_ = false;  // on the offer now showing
  UpgradeButton* startMoney_ = nullptr;
  UpgradeButton* idleEarnings_ = nullptr;
  engine::Ref<KovraBase::BasePanel> openOverlay_;
  engine::Ref<KovraBase::BasePanel> onlinePanel_;  // the online gift's panel once opened
  std::vector<engine::Connection> clicks_;
  engine::Connection overlayClosed_;
  engine::Connection onlineTimeChanged_, onlineClosed_;
  engine::Tween onlineAni_;
  bool dailyOffered_ = false;
};
