/*
 * Runs the hub: the counting cash display, the gender toggle, the upgrade buttons, the video offer
 * for both upgrades, the online gift's countdown and the ways into other overlays. Awake finds the
 * layout's elements and wires their clicks; Show decides from the level and its type whether the
 * hub appears, then refreshes the gift. An overlay opened through OpenFromHub hides the hub until
 * OnOverlayClosed brings it back. The gift's state comes from VeskDataManager, through events
 * connected while the panel is enabled and a routine that watches for a new day.
 */
#include "game/ui/main_panel.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/core/game_mode.h"
#include "game/core/kovra_analytics.h"
#include "game/progress/save_game_manager.h"
#include "game/progress/upgrade_offer.h"
#include "game/run/level_mode.h"
#include "game/ui/collectible_overlay.h"
#include "game/ui/float_text.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_data_manager.h"
#include "game/channel/vesk_manager.h"
#include "game/ui/hub_services.h"
#include "game/ui/options_overlay.h"
#include "game/ui/upgrade_button.h"

namespace {
// How long the cash display takes to count to a new amount.
constexpr float kCountSeconds = 0.6f;
// The offer's close button appears this long after the offer.
constexpr float kCloseDelay = 2.0f;
// How often the hub looks whether a new day has begun (the online gifts roll over).
constexpr float kNewDayCheckSeconds = 3.0f;
// The gift button's attention pulse once its gift is due.
constexpr float kOnlinePulseScale = 1.12f;
constexpr float kOnlinePulseSeconds = 0.4f;

SaveGameManager* Save() { return SaveGameManager::InstanceIfRegistered(); }
}  // namespace

// ---- UiMoney

void UiMoney::ShowAmount(int32_t v) {
  // Remembers the figure on screen, which is where the next count starts from.
  cachedCash = v;
  if (text) text->SetText(fmt::format("{}", v));
}

void UiMoney::Start() {
  const SaveGameManager* save = Save();
  // Start and target are equal, so the saved balance appears at once instead of counting up from
  // zero.
  from_ = to_ = save ? save->Cash() : 0;
  ShowAmount(to_);
}

void UiMoney::Update() {
  const SaveGameManager* save = Save();
  const int32_t cash = save ? save->Cash() : 0;
  if (cash != to_) {
    // A change in mid-count starts from the figure shown, not from the old target, so the number
    // does not jump.
    from_ = cachedCash;
    to_ = cash;
    t_ = 0.0f;
  }
  if (t_ >= 1.0f) return;
  t_ = std::min(1.0f, t_ + GetScene().GetClock().realDeltaTime / kCountSeconds);
  // Fast at first, slow at the end. From 100 to 200, after 0.3 s t_ is 0.5, eased is 0.75 and 175
  // is shown; if the cash becomes 300 at that moment, the next count runs from 175 to 300.
  const double eased = 1.0 - (1.0 - t_) * (1.0 - t_);
  // The difference is taken in double, since two int32 amounts far apart could overflow.
  const double v = from_ + (static_cast<double>(to_) - from_) * eased;
  // The last step takes the target itself, so rounding cannot leave the display one off.
  const int32_t shown = t_ >= 1.0f ? to_ : static_cast<int32_t>(std::lround(v));
  if (shown != cachedCash) ShowAmount(shown);
}

// ---- GenderButton

void GenderButton::Awake() {
  if (auto* b = GetObject().GetComponent<engine::ui::Button>()) click_ = b->onClick.Connect([this] { OnClick(); });
}

// Reads the save again on each enable, so a change made while the button was hidden is picked up.
void GenderButton::OnEnable() { ShowGender(); }

void GenderButton::ShowGender() const {
  const SaveGameManager* save = Save();
  // Index 1 is the female character; any other index, or no save, shows the male icon.
  const bool female = save && save->GetCurrentCharacterIndex() == 1;
  if (engine::Object* o = GetObject().Find("Male")) o->SetActive(!female);
  if (engine::Object* o = GetObject().Find("Female")) o->SetActive(female);
}

void GenderButton::OnClick() {
  SaveGameManager* save = Save();
  if (!save) return;
  save->ChangeGender();
  ShowGender();
  // The value is assigned after the component is added and may be null if it was not wired.
  if (genderChagned) genderChagned->SetAndInvoke(true);
  // Reported after ChangeGender, so the name sent is that of the new character.
  if (KovraBase::KovraAnalytics* a = save->Analytics())
    a->TrackDesignEvent(std::string("Character:Change:") + save->GetCharacterName(), 0.0f);
}

// ---- MainPanel

void MainPanel::Wire(const char* path, void (MainPanel::*handler)()) {
  // An element the layout lacks is skipped here, and its handler is then not reached by a click.
  if (auto* b = Element<engine::ui::Button>(path)) clicks_.push_back(b->onClick.Connect([this, handler] { (this->*handler)(); }));
}

void MainPanel::Awake() {
  hub_ = GetObject().Find("Hub");
  if (auto* t = Element<engine::ui::Text>("TopBar/Cash/Amount")) {
    // The counter sits on the parent of the text, so switching its object off in Show hides the
    // whole cash display and not just the digits.
    uiMoney = &t->GetObject().Parent()->AddComponent<UiMoney>();
    uiMoney->text = t;
  }
  if (auto* b = Element<engine::ui::Button>("Hub/Home")) openMetaButton = &b->GetObject();
  if (auto* b = Element<engine::ui::Button>("Hub/Online")) OnlineBtn = &b->GetObject();
  onlineTimeTxt = Element<engine::ui::Text>("Hub/Online/Time");
  if (auto* b = Element<engine::ui::Button>("Hub/Upgrades/StartMoney")) {
    startMoney_ = &b->GetObject().AddComponent<UpgradeButton>();
    startMoney_->upgradeType = UpgradeType::START_MONEY;
    // The shared pointers are copied once, here and below, so Hub::WireValues must have run before
    // this panel awakes.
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
  offerVideo_ = Element<engine::ui::Button>("Offer/Card/Video");
  if (auto* b = Element<engine::ui::Button>("Test")) testBtn = &b->GetObject();
  if (engine::Object* f = GetObject().Find("FloatTexts")) f->AddComponent<UIFloatText>();
  currentLevelType = Hub::SharedValues().currentLevelType;
  Wire("Hub/Options", &MainPanel::OnOptionsClicked);
  Wire("Hub/Home", &MainPanel::OnShowMetaClicked);
  Wire("Hub/Album", &MainPanel::OnShowCollectiblesClicked);
  Wire("Hub/Online", &MainPanel::OnlineClick);
  Wire("Offer/Card/Video", &MainPanel::OnBothUpgradeClick);
  Wire("Offer/Card/Close", &MainPanel::OnCloseUpgradeClick);
  Wire("Test", &MainPanel::OnTestClick);
  const VeskChannel* channel = VeskChannel::Instance();
  // Without a channel object the test button stays hidden.
  if (testBtn) testBtn->SetActive(channel && channel->isTest);
  HandQuitDialogToBridge();
  // The home button shows once the level reports its island.
  if (openMetaButton) openMetaButton->SetActive(false);
}

// The back key works from the first main screen on; its quit dialog is the exit panel.
void MainPanel::HandQuitDialogToBridge() {
  VeskManager* vesk = VeskManager::Instance();
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  // A quit dialog already handed over is kept, so calling this again changes nothing.
  if (!vesk || !ui || vesk->quitObj.Get()) return;
  // The overlay is cached first so that the lookup below can find it without the panel being shown
  // to the player.
  ui->CacheOverlay<ExitPanel>();
  ExitPanel* exit = nullptr;
  if (ui->TryGetOverlay(exit)) vesk->quitObj = &exit->GetObject();
}

void MainPanel::SetHubShown(bool on) {
  if (hub_) hub_->SetActive(on);
}

void MainPanel::Show() {
  BasePanel::Show();
  const bool bonus = currentLevelType && currentLevelType->Value() == LevelType::Bonus;
  const SaveGameManager* save = Save();
  // The hub and the cash appear from level 2 on: level 1, a bonus level or a missing save leaves
  // both hidden.
  const bool flag = !bonus && save && save->CurrentLevel() > 1;
  if (uiMoney) uiMoney->GetObject().SetActive(flag);
  SetHubShown(flag);
  // Each showing starts without the offer, so OnCheckUpgrade has to be called after Show, or the
  // offer it opens would be closed here.
  if (upgradePanel) upgradePanel->SetActive(false);
  if (KovraBase::BasePanel* online = onlinePanel_.Get(); online && online->IsShown()) online->Hide();
  CheckOnline();
  Hub::OnMainScreenShown();
  // The first hub of the process offers the daily gift when it is due (its owner decides).
  if (!dailyOffered_ && flag && Hub::HasScreenOpener(Hub::Screen::DailyGift)) {
    // Set before asking, so a gift that is not due is not asked for again. In that case the opener
    // returns null and the hub stays visible.
    dailyOffered_ = true;
    OpenOwnedElsewhere(static_cast<int>(Hub::Screen::DailyGift));
  }
  // The saved sound setting is applied again at each showing; without a save the audio is left as
  // it is.
  if (save) {
    if (save->SoundOn()) engine::AudioService::Instance().UnmuteAll();
    else engine::AudioService::Instance().MuteAll();
  }
}

void MainPanel::Hide() {
  // An options overlay closing after this must not bring the hub back under a hidden panel.
  overlayClosed_.Disconnect();
  BasePanel::Hide();
}

void MainPanel::OnIslandSpawned(bool spawned) {
  if (openMetaButton) openMetaButton->SetActive(spawned);
}

bool MainPanel::OfferShown() const { return upgradePanel && upgradePanel->ActiveSelf(); }

// Offers both upgrades for one video, at most once per even level. With 4 stored, level 4 is
// refused as already offered, 5 as odd, and 6 is offered and then stored.
void MainPanel::OnCheckUpgrade() {
  const SaveGameManager* save = Save();
  if (!save) return;
  const int32_t level = save->CurrentLevel();
  if (Hub::GetPrefInt(kLastUpgradePopUpLv, 0) >= level || level % 2 != 0 || level < 1) return;
  // Leaving here does not store the level, so a later call on the same level can still make the
  // offer once a video is ready.
  if (!Hub::IsADReady(kBothUpgradesVideo) || !upgradePanel) return;
  upgradePanel->SetActive(true);
  offerVideoFailed_ = false;
  if (closeUpgradeBtn) {
    // The close button is held back for two seconds; the delayed call checks its Ref because the
    // object may be gone by then.
    closeUpgradeBtn->SetActive(false);
    engine::Ref<engine::Object> close(closeUpgradeBtn);
    GetScene().Tweens().DelayedCall(*this, kCloseDelay, [close] {
      if (engine::Object* c = close.Get()) c->SetActive(true);
    });
  }
  Hub::SetPrefInt(kLastUpgradePopUpLv, level);
}

void MainPanel::OnBothUpgradeClick() {
  engine::ui::Button* video = offerVideo_;
  // Disabled until the answer comes, so a second tap cannot ask for another video.
  if (video) video->interactable = false;
  engine::Ref<MainPanel> self(this);
  Hub::ShowRewardVideo(kBothUpgradesVideo, [self, video](bool ok) {
    MainPanel* p = self.Get();
    if (!p) return;
    if (video) video->interactable = true;
    p->offerVideoFailed_ = !ok;
    // After a failed video the offer stays open, with its button enabled again, and nothing is
    // granted.
    if (!ok) return;
    if (SaveGameManager* save = Save()) {
      save->BuyUpgrade(UpgradeType::IDLE_EARNINGS, false);
      save->BuyUpgrade(UpgradeType::START_MONEY, false);
    }
    Hub::ShowFloatText("成功升级!");
    if (p->upgradePanel) p->upgradePanel->SetActive(false);
    // Sent after both purchases, so listeners that read the save find both upgrades in place.
    VeskGameEvent::refreshUpgrade.Invoke();
  });
}

void MainPanel::OnCloseUpgradeClick() {
  if (upgradePanel) upgradePanel->SetActive(false);
}

// A null overlay leaves the hub as it is; hiding it would leave no close signal to bring it back.
void MainPanel::OpenFromHub(KovraBase::BasePanel* overlay) {
  if (!overlay) return;
  SetHubShown(false);
  openOverlay_ = overlay;
}

void MainPanel::OnOverlayClosed() {
  SetHubShown(true);
  openOverlay_ = nullptr;
  // For the options overlay this runs inside the very connection being dropped, so the disconnect
  // comes last.
  overlayClosed_.Disconnect();
}

void MainPanel::OnOptionsClicked() {
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  OptionsOverlay* options = ui ? ui->ShowOverlay<OptionsOverlay>() : nullptr;
  if (!options) return;
  OpenFromHub(options);
  overlayClosed_ = options->overlayClosed.Connect([this] { OnOverlayClosed(); });
}

// The callback holds a Ref because the overlay may outlive this panel. An opener must not call
// onClosed before it returns: OpenFromHub would then hide the hub after the close had already been
// handled.
void MainPanel::OpenOwnedElsewhere(int screen) {
  engine::Ref<MainPanel> self(this);
  OpenFromHub(Hub::OpenScreen(static_cast<Hub::Screen>(screen), [self] {
    if (MainPanel* p = self.Get()) p->OnOverlayClosed();
  }));
}

void MainPanel::OnShowMetaClicked() { OpenOwnedElsewhere(static_cast<int>(Hub::Screen::Meta)); }
void MainPanel::OnShowCollectiblesClicked() { OpenOwnedElsewhere(static_cast<int>(Hub::Screen::Collectibles)); }
// The gift panel opens over the visible hub, so it needs no close callback; its closing is heard
// through the onlineClose event.
void MainPanel::OnlineClick() { onlinePanel_ = Hub::OpenScreen(Hub::Screen::OnlineGift); }

// ---- the online-time gift

void MainPanel::OnEnable() {
  onlineTimeChanged_ = VeskGameEvent::onlineTimeChange.Connect([this](int32_t t) { OnlineTimeChange(t); });
  onlineClosed_ = VeskGameEvent::onlineClose.Connect([this] { CheckOnline(); });
  // Started on each enable and stopped in OnDisable, so one watcher runs at a time.
  StartRoutine(WatchForNewDay());
}

void MainPanel::OnDisable() {
  onlineTimeChanged_.Disconnect();
  onlineClosed_.Disconnect();
  StopAllRoutines();
  SetOnlineAttention(false);
}

engine::Routine MainPanel::WatchForNewDay() {
  for (;;) {
    co_await engine::WaitRealSeconds(kNewDayCheckSeconds);  // the day is the wall clock's
    VeskDataManager* data = VeskDataManager::instance();
    if (data && data->AnotherDay()) CheckOnline();
  }
}

bool MainPanel::OnlineButtonShown() const { return OnlineBtn && OnlineBtn->ActiveSelf(); }

void MainPanel::CheckOnline() {
  VeskDataManager* data = VeskDataManager::instance();
  if (!data) {
    // No counter (tools, tests of the hub alone): the button stays, without a countdown.
    if (onlineTimeTxt) onlineTimeTxt->SetText("");
    return;
  }
  // Checked before asking for gifts left, so the question concerns the current day. The result is
  // not needed, as the button is refreshed either way.
  data->AnotherDay();
  if (!data->HasGiftLeftToday()) {
    if (OnlineBtn) OnlineBtn->SetActive(false);
    return;
  }
  // The timer starts before the time is shown: with 0 s left OnlineTimeChange stops it again and
  // turns the pulse on. In the reverse order the timer would keep running and the pulse would be
  // cleared.
  data->StartOnlineTimer();
  if (OnlineBtn) OnlineBtn->SetActive(true);
  SetOnlineAttention(false);
  OnlineTimeChange(data->curOnlineLeftTime());
}

void MainPanel::OnlineTimeChange(int32_t time) {
  // Zero or less means the gift is due: the countdown ends and the label says it can be collected.
  if (time <= 0) {
    if (VeskDataManager* data = VeskDataManager::instance()) data->StopOnlineTimer();
    SetOnlineAttention(true);
    if (onlineTimeTxt) onlineTimeTxt->SetText("可领取");
    return;
  }
  if (onlineTimeTxt) onlineTimeTxt->SetText(VeskDataManager::GetTime(time));
}

void MainPanel::SetOnlineAttention(bool on) {
  // The pulse loops without end, so the old one is stopped before another can start on the same
  // icon.
  onlineAni_.Kill();
  // The icon pulses, not the button, whose own scale is its press feedback.
  engine::Object* icon = OnlineBtn ? OnlineBtn->Find("Icon") : nullptr;
  auto* rect = icon ? icon->GetComponent<engine::ui::RectTransform>() : nullptr;
  if (!rect) return;
  // A stopped pulse can leave the icon anywhere between 1 and 1.12, so its size is put back first.
  rect->scale = glm::vec2(1.0f);
  if (!on) return;
  engine::Ref<engine::ui::RectTransform> r(rect);
  // Grows for 0.4 s and shrinks for 0.4 s, one beat in 0.8 s, until onlineAni_ is killed.
  onlineAni_ = GetScene()
                   .Tweens()
                   .Float(*this, 1.0f, kOnlinePulseScale, kOnlinePulseSeconds,
                          [r](float v) { if (auto* x = r.Get()) x->scale = glm::vec2(v); })
                   .SetEase(engine::Ease::InOutSine)
                   .SetLoops(-1, engine::LoopType::Yoyo)
                   .SetRealTime();
}

void MainPanel::OnTestClick() {
  SaveGameManager* save = Save();
  KovraBase::GameModeController* modes = GetScene().FindFirst<KovraBase::GameModeController>(true);
  LevelMode* mode = nullptr;
  if (!save || !modes || !modes->TryGetCurrentGameMode(mode)) {
    engine::log::Warning("Failed to get level mode");
    return;
  }
  // The saved level moves on first, so a start that reads it gets the new number.
  save->AddLv();
  mode->StartLevel(LevelType::Normal);
}

// Returns the layout path of the button to tap next, or an empty string to wait. An open offer
// comes before anything in the hub.
std::string MainPanel::PilotChoice() const {
  if (OfferShown()) {
    // While the video is pending its button is disabled and the answer is to wait; once it has
    // failed, the choice is the close button as soon as that shows.
    if (offerVideo_ && !offerVideoFailed_) return offerVideo_->interactable ? "Offer/Card/Video" : "";
    return closeUpgradeBtn && closeUpgradeBtn->ActiveSelf() ? "Offer/Card/Close" : "";
  }
  // Nothing is chosen while the hub is hidden or an overlay opened from it is still alive.
  if (!hub_ || !hub_->ActiveInHierarchy() || openOverlay_.Get()) return "";
  const SaveGameManager* save = Save();
  const std::optional<UpgradeType> next = save ? AffordableUpgrade(*save) : std::nullopt;
  // Upgrades first; cash left over that buys a collectible pair opens the album (its own choice
  // buys the pair, then closes it).
  if (!next) return CollectibleOverlay::CanBuyAPair() ? "Hub/Album" : "";
  const bool start = *next == UpgradeType::START_MONEY;
  const UpgradeButton* button = start ? startMoney_ : idleEarnings_;
  // The button looks again at least every 10 s; until it offers cash a tap would only say "存款不足!".
  if (!button || button->CurrentState() != ButtonState::CAN_BUY_WITH_CASH) return "";
  return start ? "Hub/Upgrades/StartMoney" : "Hub/Upgrades/IdleEarnings";
}
