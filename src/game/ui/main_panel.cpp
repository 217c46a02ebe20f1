#include "game/ui/main_panel.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/core/kovra_analytics.h"
#include "game/progress/save_game_manager.h"
#include "game/progress/upgrade_offer.h"
#include "game/ui/float_text.h"
#include "game/channel/vesk_channel.h"
#include "game/ui/hub_services.h"
#include "game/ui/options_overlay.h"
#include "game/ui/upgrade_button.h"

namespace {
// How long the cash display takes to count to a new amount.
constexpr float kCountSeconds = 0.6f;
// The offer's close button appears this long after the offer.
constexpr float kCloseDelay = 2.0f;

SaveGameManager* Save() { return SaveGameManager::InstanceIfRegistered(); }
}  // namespace

// ---- UiMoney

void UiMoney::ShowAmount(int32_t v) {
  cachedCash = v;
  if (text) text->SetText(fmt::format("{}", v));
}

void UiMoney::Start() {
  const SaveGameManager* save = Save();
  from_ = to_ = save ? save->Cash() : 0;
  ShowAmount(to_);
}

void UiMoney::Update() {
  const SaveGameManager* save = Save();
  const int32_t cash = save ? save->Cash() : 0;
  if (cash != to_) {
    from_ = cachedCash;
    to_ = cash;
    t_ = 0.0f;
  }
  if (t_ >= 1.0f) return;
  t_ = std::min(1.0f, t_ + GetScene().GetClock().realDeltaTime / kCountSeconds);
  const double eased = 1.0 - (1.0 - t_) * (1.0 - t_);
  const double v = from_ + (static_cast<double>(to_) - from_) * eased;
  const int32_t shown = t_ >= 1.0f ? to_ : static_cast<int32_t>(std::lround(v));
  if (shown != cachedCash) ShowAmount(shown);
}

// ---- GenderButton

void GenderButton::Awake() {
  if (auto* b = GetObject().GetComponent<engine::ui::Button>()) click_ = b->onClick.Connect([this] { OnClick(); });
}

void GenderButton::OnEnable() { ShowGender(); }

void GenderButton::ShowGender() const {
  const SaveGameManager* save = Save();
  const bool female = save && save->GetCurrentCharacterIndex() == 1;
  if (engine::Object* o = GetObject().Find("Male")) o->SetActive(!female);
  if (engine::Object* o = GetObject().Find("Female")) o->SetActive(female);
}

void GenderButton::OnClick() {
  SaveGameManager* save = Save();
  if (!save) return;
  save->ChangeGender();
  ShowGender();
  if (genderChagned) genderChagned->SetAndInvoke(true);
  if (KovraBase::KovraAnalytics* a = save->Analytics())
    a->TrackDesignEvent(std::string("Character:Change:") + save->GetCharacterName(), 0.0f);
}

// ---- MainPanel

void MainPanel::Wire(const char* path, void (MainPanel::*handler)()) {
  if (auto* b = Element<engine::ui::Button>(path)) clicks_.push_back(b->onClick.Connect([this, handler] { (this->*handler)(); }));
}

void MainPanel::Awake() {
  hub_ = GetObject().Find("Hub");
  if (auto* t = Element<engine::ui::Text>("TopBar/Cash/Amount")) {
    uiMoney = &t->GetObject().Parent()->AddComponent<UiMoney>();
    uiMoney->text = t;
  }
  if (auto* b = Element<engine::ui::Button>("Hub/Home")) openMetaButton = &b->GetObject();
  if (auto* b = Element<engine::ui::Button>("Hub/Online")) OnlineBtn = &b->GetObject();
  onlineTimeTxt = Element<engine::ui::Text>("Hub/Online/Time");
  if (auto* b = Element<engine::ui::Button>("Hub/Upgrades/StartMoney")) {
    startMoney_ = &b->GetObject().AddComponent<UpgradeButton>();
    startMoney_->upgradeType = UpgradeType::START_MONEY;
    startMoney_->upgradeBought = Hub::SharedValues().startMoneyBought;
    startMoney_->UpdateVisuals();  // it was enabled before it knew its kind
  }
  if (auto* b = Element<engine::ui::Button>("Hub/Upgrades/IdleEarnings")) {
    idleEarnings_ = &b->GetObject().AddComponent<UpgradeButton>();
    idleEarnings_->upgradeType = UpgradeType::IDLE_EARNINGS;
    idleEarnings_->upgradeBought = Hub::SharedValues().startMoneyBought;
    idleEarnings_->UpdateVisuals();
  }
  if (auto* b = Element<engine::ui::Button>("Hub/Gender"))
    b->GetObject().AddComponent<GenderButton>().genderChagned = Hub::SharedValues().genderChanged;
  if (auto* o = Element<engine::ui::Image>("Offer")) upgradePanel = &o->GetObject();
  if (auto* b = Element<engine::ui::Button>("Offer/Card/Close")) closeUpgradeBtn = &b->GetObject();
  if (engine::Object* f = GetObject().Find("FloatTexts")) f->AddComponent<UIFloatText>();
  currentLevelType = Hub::SharedValues().currentLevelType;
  Wire("Hub/Options", &MainPanel::OnOptionsClicked);
  Wire("Hub/Home", &MainPanel::OnShowMetaClicked);
  Wire("Hub/Album", &MainPanel::OnShowCollectiblesClicked);
  Wire("Hub/Online", &MainPanel::OnlineClick);
  Wire("Offer/Card/Video", &MainPanel::OnBothUpgradeClick);
  Wire("Offer/Card/Close", &MainPanel::OnCloseUpgradeClick);
  // The home button shows once the level reports its island.
  if (openMetaButton) openMetaButton->SetActive(false);
}

void MainPanel::SetHubShown(bool on) {
  if (hub_) hub_->SetActive(on);
}

void MainPanel::Show() {
  BasePanel::Show();
  const bool bonus = currentLevelType && currentLevelType->Value() == LevelType::Bonus;
  const SaveGameManager* save = Save();
  const bool flag = !bonus && save && save->CurrentLevel() > 1;
  if (uiMoney) uiMoney->GetObject().SetActive(flag);
  SetHubShown(flag);
  if (upgradePanel) upgradePanel->SetActive(false);
  // The online gift and its countdown belong to the gift screens; until they come the button
  // stays up without a countdown.
  if (onlineTimeTxt) onlineTimeTxt->SetText("");
  Hub::OnMainScreenShown();
  if (save) {
    if (save->SoundOn()) engine::AudioService::Instance().UnmuteAll();
    else engine::AudioService::Instance().MuteAll();
  }
}

void MainPanel::Hide() {
  overlayClosed_.Disconnect();
  BasePanel::Hide();
}

void MainPanel::OnIslandSpawned(bool spawned) {
  if (openMetaButton) openMetaButton->SetActive(spawned);
}

bool MainPanel::OfferShown() const { return upgradePanel && upgradePanel->ActiveSelf(); }

void MainPanel::OnCheckUpgrade() {
  const SaveGameManager* save = Save();
  if (!save) return;
  const int32_t level = save->CurrentLevel();
  if (Hub::GetPrefInt(kLastUpgradePopUpLv, 0) >= level || level % 2 != 0 || level < 1) return;
  if (!Hub::IsADReady(kBothUpgradesVideo) || !upgradePanel) return;
  upgradePanel->SetActive(true);
  if (closeUpgradeBtn) {
    closeUpgradeBtn->SetActive(false);
    engine::Ref<engine::Object> close(closeUpgradeBtn);
    GetScene().Tweens().DelayedCall(*this, kCloseDelay, [close] {
      if (engine::Object* c = close.Get()) c->SetActive(true);
    });
  }
  Hub::SetPrefInt(kLastUpgradePopUpLv, level);
}

void MainPanel::OnBothUpgradeClick() {
  auto* video = Element<engine::ui::Button>("Offer/Card/Video");
  if (video) video->interactable = false;
  engine::Ref<MainPanel> self(this);
  Hub::ShowRewardVideo(kBothUpgradesVideo, [self, video](bool ok) {
    MainPanel* p = self.Get();
    if (!p) return;
    if (video) video->interactable = true;
    if (!ok) return;
    if (SaveGameManager* save = Save()) {
      save->BuyUpgrade(UpgradeType::IDLE_EARNINGS, false);
      save->BuyUpgrade(UpgradeType::START_MONEY, false);
    }
    Hub::ShowFloatText("成功升级!");
    if (p->upgradePanel) p->upgradePanel->SetActive(false);
    VeskGameEvent::refreshUpgrade.Invoke();
  });
}

void MainPanel::OnCloseUpgradeClick() {
  if (upgradePanel) upgradePanel->SetActive(false);
}

void MainPanel::OpenFromHub(KovraBase::BasePanel* overlay) {
  if (!overlay) return;
  SetHubShown(false);
  openOverlay_ = overlay;
}

void MainPanel::OnOverlayClosed() {
  SetHubShown(true);
  openOverlay_ = nullptr;
  overlayClosed_.Disconnect();
}

void MainPanel::OnOptionsClicked() {
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  OptionsOverlay* options = ui ? ui->ShowOverlay<OptionsOverlay>() : nullptr;
  if (!options) return;
  OpenFromHub(options);
  overlayClosed_ = options->overlayClosed.Connect([this] { OnOverlayClosed(); });
}

void MainPanel::OpenOwnedElsewhere(int screen) {
  engine::Ref<MainPanel> self(this);
  OpenFromHub(Hub::OpenScreen(static_cast<Hub::Screen>(screen), [self] {
    if (MainPanel* p = self.Get()) p->OnOverlayClosed();
  }));
}

void MainPanel::OnShowMetaClicked() { OpenOwnedElsewhere(static_cast<int>(Hub::Screen::Meta)); }
void MainPanel::OnShowCollectiblesClicked() { OpenOwnedElsewhere(static_cast<int>(Hub::Screen::Collectibles)); }
void MainPanel::OnlineClick() { Hub::OpenScreen(Hub::Screen::OnlineGift); }
