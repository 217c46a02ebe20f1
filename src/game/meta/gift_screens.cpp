/*
 * Runs the gift box screens and the online gift panel, and registers them together with the chest
 * room. A gift box opens through a reward video: the video's callback starts the opening tween,
 * whose end picks and grants an item or cash, and the claim button then only shows the item or
 * leaves. The online panel switches between countdown and claim as the remaining time changes, and
 * pays when claimed. The screens share one wiring record, so RegisterGiftScreens must run before
 * they are used. Callbacks hold weak references, because a video or tween can finish after its
 * screen is gone.
 */
#include "game/meta/gift_screens.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/catalogue/meta_data.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_data_manager.h"
#include "game/core/random.h"
#include "game/meta/chest_room.h"
#include "game/meta/reward_look.h"
#include "game/progress/save_game_manager.h"
#include "game/ui/hub_services.h"

namespace {

// Plain pointers, not owned: the catalogue and the content must outlive the screens that read them
// here.
struct GiftScreensWiring {
  MetaData* catalogue = nullptr;
  const GiftContent* content = nullptr;
  GiftIslandFocus focus;
};
GiftScreensWiring& GiftWiring() {
  static GiftScreensWiring w;
  return w;
}

// The box's opening: how long it wobbles before the reward comes out, how long it lights up.
constexpr float kGiftBoxOpenSeconds = 0.8f;
// Longer than the opening, so the colour tween is still running when OnGiftOpened hides the box.
constexpr float kGiftBoxHighlightSeconds = 1.0f;
// The continue button comes this long after the item was shown on the island.
constexpr float kGiftContinueDelay = 0.8f;
// With the doubling video on offer the plain claim comes this much later.
constexpr float kOnlinePlainClaimDelay = 2.0f;

// False when no focus function is set or when it declines; OnGetClicked then leaves at once
// instead of waiting on an island view.
bool FocusIsland(bool focus, BuyableItem* item) {
  const GiftIslandFocus& f = GiftWiring().focus;
  return f && f(focus, item);
}

void ShowGiftPart(engine::Object* o, bool on) {
  if (o) o->SetActive(on);
}

// Calls onClosed at the screen's next closing, once.
template <class Screen>
void CallOnceClosed(Screen& screen, std::function<void()> onClosed) {
  if (!onClosed) return;
  // The handler needs its own connection to disconnect itself, yet that exists only once Connect
  // returns; the shared pointer bridges the gap. Disconnecting before the call means onClosed can
  // show the same screen again without being called for that later closing.
  auto conn = std::make_shared<engine::Connection>();
  *conn = screen.closed.Connect([conn, onClosed] {
    conn->Disconnect();
    onClosed();
  });
}

}  // namespace

// Replaces all three values at once, so a caller that wants to keep one of them has to pass it in
// again.
void ConfigureGiftScreens(MetaData* catalogue, const GiftContent* content, GiftIslandFocus focus) {
  GiftWiring() = {catalogue, content, std::move(focus)};
}

// ---- GiftBoxScreen

void GiftBoxScreen::Wire(engine::ui::Button* b, void (GiftBoxScreen::*handler)()) {
  if (b) wires_.push_back(b->onClick.Connect([this, handler] { (this->*handler)(); }));
}

void GiftBoxScreen::Awake() {
  background = GetObject().Find("Backdrop");
  titleRoot = GetObject().Find("Title");
  haloFx = GetObject().Find("Halo");
  giftRoot = GetObject().Find("Box");
  gift = Element<engine::ui::Image>("Box/Gift");
  // The layout's own colour is the base that Highlight starts from and returns to.
  if (gift) giftColour_ = gift->colour;
  rewardRoot = GetObject().Find("Reward");
  rewardIcon = Element<engine::ui::Image>("Reward/Icon");
  rewardName = Element<engine::ui::Text>("Reward/Name");
  amount = Element<engine::ui::Text>("Reward/Amount");
  allOwnedNote = GetObject().Find("Reward/Note");
  getButton = Element<engine::ui::Button>("Get");
  rvOpenButton = Element<engine::ui::Button>("RvOpen");
  noThanks = Element<engine::ui::Button>("NoThanks");
  continueBtn = Element<engine::ui::Button>("Continue");
  Wire(getButton, &GiftBoxScreen::OnGetClicked);
  Wire(rvOpenButton, &GiftBoxScreen::OnOpenGiftClicked);
  Wire(noThanks, &GiftBoxScreen::OnNoThanksClicked);
  Wire(continueBtn, &GiftBoxScreen::Close);
}

// Showing or hiding also makes the button pressable again, which undoes the lock OnOpenGiftClicked
// sets while a video runs.
void GiftBoxScreen::ShowButton(engine::ui::Button* b, bool on) {
  if (!b) return;
  b->GetObject().SetActive(on);
  b->interactable = true;
}

void GiftBoxScreen::Show() {
  BasePanel::Show();
  // Tweens left from an earlier visit must go before the reset below, or they would write the
  // scale and colour again or bring up the continue button.
  GetScene().Tweens().KillAll(*this);
  rewardedItem = nullptr;
  opening_ = false;
  ShowGiftPart(titleRoot, true);
  ShowGiftPart(background, true);
  ShowGiftPart(giftRoot, true);
  ShowGiftPart(haloFx, false);
  // PlayOpening leaves the box swollen, so its scale is put back for the next visit.
  if (giftRoot)
    if (auto* r = giftRoot->GetComponent<engine::ui::RectTransform>()) r->scale = glm::vec2(1.0f);
  Highlight(false, 0.0f);
  ShowGiftPart(rewardRoot, false);
  if (amount) amount->GetObject().SetActive(false);
  ShowButton(getButton, false);
  ShowButton(rvOpenButton, true);
  ShowButton(noThanks, true);
  ShowButton(continueBtn, false);
}

// Off restores the base colour at once and ignores the seconds. On moves 60% of the way to white:
// a channel at 0.5 ends at 0.5 + 0.6 * 0.5 = 0.8. The tween belongs to this screen, so Hide stops
// it.
void GiftBoxScreen::Highlight(bool on, float seconds) {
  if (!gift) return;
  if (!on) {
    gift->colour = giftColour_;
    return;
  }
  engine::Ref<engine::ui::Image> g(gift);
  const glm::vec4 lit = glm::mix(giftColour_, glm::vec4(1.0f), 0.6f);
  GetScene().Tweens().Color(*this, giftColour_, lit, seconds, [g](const glm::vec4& c) { if (auto* i = g.Get()) i->colour = c; })
      .SetRealTime();
}

void GiftBoxScreen::OnOpenGiftClicked() {
  ShowButton(noThanks, false);
  // Locked until the result arrives, so a second press cannot ask for another video.
  if (rvOpenButton) rvOpenButton->interactable = false;
  engine::Ref<GiftBoxScreen> self(this);
  Hub::ShowRewardVideo(kGiftVideo, [self](bool ok) {
    GiftBoxScreen* s = self.Get();
    // The result may arrive after the screen was destroyed or hidden; it is then dropped, since
    // opening the box would grant a reward on a closed screen.
    if (!s || !s->IsShown()) return;
    if (!ok) {
      s->ShowButton(s->noThanks, true);
      s->ShowButton(s->rvOpenButton, true);
      return;
    }
    // The opening starts before the OnVideoOpened hook, through which GetGiftScreen lights its
    // halo.
    s->OnOpenGiftRewarded();
    s->OnVideoOpened();
  });
}

void GiftBoxScreen::OnOpenGiftRewarded() {
  ShowButton(rvOpenButton, false);
  PlayOpening();
  Highlight(true, kGiftBoxHighlightSeconds);
}

// The box wobbles and swells, then gives its reward (the end of the opening calls OnGiftOpened).
void GiftBoxScreen::PlayOpening() {
  // While this is set PilotChoice offers nothing; OnGiftOpened or Hide clears it.
  opening_ = true;
  // Without a rect the tween still runs its full time, so the reward does not depend on the
  // animation having something to move.
  auto* rect = giftRoot ? giftRoot->GetComponent<engine::ui::RectTransform>() : nullptr;
  engine::Ref<engine::ui::RectTransform> r(rect);
  engine::Ref<GiftBoxScreen> self(this);
  GetScene().Tweens()
      .Float(*this, 0.0f, 1.0f, kGiftBoxOpenSeconds,
             [r](float t) {
               // A steady growth of 25% plus a wobble of up to 8%. The sine runs through 40
               // radians, a little over six swings; at t = 1 the scale is 1 + 0.25 + 0.08 *
               // sin(40), about 1.31.
               if (auto* x = r.Get()) x->scale = glm::vec2(1.0f + 0.25f * t + 0.08f * std::sin(t * 40.0f));
             })
      .SetRealTime()
      .OnComplete([self] { if (GiftBoxScreen* s = self.Get()) s->OnGiftOpened(); });
}

// The reward is granted here, before the claim button appears, so OnGetClicked must not grant it
// again. An item comes first while the catalogue has locked ones; otherwise, or with no catalogue,
// it is cash.
void GiftBoxScreen::OnGiftOpened() {
  opening_ = false;
  ShowGiftPart(giftRoot, false);
  ShowGiftPart(rewardRoot, true);
  MetaData* catalogue = GiftWiring().catalogue;
  if (catalogue && catalogue->HasLockedItems()) {
    const std::vector<BuyableItem*> items = catalogue->GetPurchasableItems().ToVector();
    // The draw is used directly as an index, so it relies on Range leaving out its upper bound:
    // three items need 0, 1 or 2.
    if (!items.empty()) RewardBuyableItem(*items[static_cast<size_t>(KovraBase::Random::Range(0, static_cast<int>(items.size())))]);
    else RewardMoney();  // cannot happen with a checked catalogue (no cycles); cash rather than nothing
  } else {
    RewardMoney();
  }
  ShowButton(getButton, true);
}

void GiftBoxScreen::RewardBuyableItem(BuyableItem& item) {
  ShowRewardLook(rewardIcon, RewardLook::Item);
  if (rewardName) {
    rewardName->SetText(item.ItemName());
    rewardName->GetObject().SetActive(true);
  }
  if (amount) amount->GetObject().SetActive(false);
  ShowGiftPart(allOwnedNote, false);
  if (MetaData* catalogue = item.Catalogue()) catalogue->UnlockItem(item);
  // Remembered for OnGetClicked, which focuses the island on it; it stays null for cash, and that
  // is how the two rewards are told apart.
  rewardedItem = &item;
}

void GiftBoxScreen::RewardMoney() {
  MetaData* catalogue = GiftWiring().catalogue;
  // Without a catalogue the amount is 0, and the screen still shows "+0" and can be claimed.
  const int32_t cash = catalogue ? catalogue->GiftMoneyAmount() : 0;
  ShowRewardLook(rewardIcon, RewardLook::Cash);
  if (rewardName) rewardName->GetObject().SetActive(false);
  // The note needs a catalogue with nothing left to unlock, so it stays off when cash merely
  // stands in for an empty purchasable list.
  ShowGiftPart(allOwnedNote, catalogue && !catalogue->HasLockedItems());
  if (amount) {
    amount->SetText(fmt::format("+{}", cash));
    amount->GetObject().SetActive(true);
  }
  if (SaveGameManager* save = SaveGameManager::InstanceIfRegistered()) save->MoneyCollected(cash);
}

void GiftBoxScreen::OnGetClicked() {
  // The order matters: the island is asked to focus only when there is an item, and a refusal
  // takes the same way out as cash.
  if (!rewardedItem || !FocusIsland(true, rewardedItem)) {
    // Cash, or no island to show the item on: done.
    ShowButton(noThanks, false);
    Leave();
    return;
  }
  ShowButton(getButton, false);
  // The panel stays shown but its parts are cleared away, leaving the island in view until
  // Continue closes the screen.
  ShowGiftPart(background, false);
  ShowGiftPart(titleRoot, false);
  ShowGiftPart(rewardRoot, false);
  ShowGiftPart(haloFx, false);
  engine::Ref<engine::ui::Button> next(continueBtn);
  // Owned by this screen, so hiding it within the delay cancels the button through KillAll.
  GetScene().Tweens().DelayedCall(*this, kGiftContinueDelay, [next] {
    if (auto* b = next.Get()) b->GetObject().SetActive(true);
  }).SetRealTime();
}

void GiftBoxScreen::Close() {
  ShowButton(noThanks, false);
  Leave();
}

void GiftBoxScreen::OnNoThanksClicked() { Close(); }

// Names the button an automatic player should press, by its layout path. Later steps are tested
// first: Continue, then Get, then the video. It is empty while the box opens, while the video
// button is locked, and between Get and Continue. NoThanks is never chosen.
std::string GiftBoxScreen::PilotChoice() const {
  if (!IsShown() || opening_) return {};
  const auto up = [](const engine::ui::Button* b) { return b && b->GetObject().ActiveSelf() && b->interactable; };
  if (up(continueBtn)) return "Continue";
  if (up(getButton)) return "Get";
  if (up(rvOpenButton)) return "RvOpen";
  return {};
}

// ---- GetGiftScreen

bool GetGiftScreen::CanBeShown() const {
  const SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
  const GiftContent* content = GiftWiring().content;
  // With the struct's default tuning, level 8 gives (8 - 3) % 5 = 0 and is offered, while level 9
  // leaves 1 and is not.
  return save && content && content->itemGift.OffersOn(save->CurrentLevel());
}

void GetGiftScreen::OnVideoOpened() { ShowGiftPart(haloFx, true); }

// ---- DailyPanel

void DailyPanel::Leave() {
  // The island focus is released before Hide, because Hide raises closed and its listeners should
  // find the view already given back.
  FocusIsland(false, nullptr);
  Hide();
}

void DailyPanel::OnContinueClicked() { Close(); }

// Returns null when nothing was shown, and onClosed is then not called, so the caller has to carry
// on by itself. A ready video is required because the box opens only through one.
DailyPanel* OfferDailyGift(std::function<void()> onClosed) {
  SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
  if (!save || !save->CanShowDailyGift() || !Hub::IsADReady(kGiftVideo)) return nullptr;
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  DailyPanel* panel = ui ? ui->ShowOverlay<DailyPanel>() : nullptr;
  if (!panel) return nullptr;
  // Recorded only once the panel is really up, so a failed show does not count as a suggestion.
  save->DailyGiftSuggested();
  CallOnceClosed(*panel, std::move(onClosed));
  return panel;
}

void GiftBoxScreen::Hide() {
  // Tweens stop first, so no opening or delayed button runs on a hidden screen. closed comes last,
  // when listeners already see the panel as hidden and may show it again.
  GetScene().Tweens().KillAll(*this);
  opening_ = false;
  BasePanel::Hide();
  closed.Invoke();
}

// ---- OnlineGiftPanel

void OnlineGiftPanel::Awake() {
  norObj = GetObject().Find("Card/Countdown");
  getObj = GetObject().Find("Card/Claim");
  onlineTimeTxt = Element<engine::ui::Text>("Card/Countdown/Time");
  onlineGiftCountTxt = Element<engine::ui::Text>("Card/Claim/Amount");
  onlineOpenNowBtn = Element<engine::ui::Button>("Card/Countdown/OpenNow");
  onlineDoubleBtn = Element<engine::ui::Button>("Card/Claim/Double");
  onlineNorBtn = Element<engine::ui::Button>("Card/Claim/Claim");
  const auto wire = [this](engine::ui::Button* b, void (OnlineGiftPanel::*handler)()) {
    if (b) wires_.push_back(b->onClick.Connect([this, handler] { (this->*handler)(); }));
  };
  wire(onlineOpenNowBtn, &OnlineGiftPanel::OnOpenNowClick);
  wire(onlineDoubleBtn, &OnlineGiftPanel::OnVideoGiftClick);
  wire(onlineNorBtn, &OnlineGiftPanel::OnNorGiftClick);
  wire(Element<engine::ui::Button>("Card/Close"), &OnlineGiftPanel::OnCloseClick);
}

void OnlineGiftPanel::OnEnable() {
  const VeskDataManager* data = VeskDataManager::instance();
  // Shows the present state at once instead of waiting for the next time event. Without a data
  // manager the time counts as 0, which gives the claim view; Claim then just hides the panel.
  OnlineTimeChange(data ? data->curOnlineLeftTime() : 0);
  timeChanged_ = VeskGameEvent::onlineTimeChange.Connect([this](int32_t t) { OnlineTimeChange(t); });
}

void OnlineGiftPanel::OnDisable() {
  timeChanged_.Disconnect();
  GetScene().Tweens().KillAll(*this);
  VeskGameEvent::onlineClose.Invoke();
  // Raised on disabling, not in Hide as the gift boxes do, so it follows whatever way the panel is
  // switched off.
  closed.Invoke();
}

bool OnlineGiftPanel::ClaimShown() const { return getObj && getObj->ActiveSelf(); }

// Called on enabling, by each time event and after the open-now video, so it has to give the same
// result when repeated. Zero or less means the gift can be claimed.
void OnlineGiftPanel::OnlineTimeChange(int32_t leftTime) {
  const bool claim = leftTime <= 0;
  ShowGiftPart(norObj, !claim);
  ShowGiftPart(getObj, claim);
  if (!claim) {
    if (onlineTimeTxt) onlineTimeTxt->SetText(VeskDataManager::GetTime(leftTime));
    if (onlineOpenNowBtn) {
      onlineOpenNowBtn->GetObject().SetActive(Hub::IsADReady(kOnlineOpenNowVideo));
      onlineOpenNowBtn->interactable = true;
    }
    return;
  }
  const VeskDataManager* data = VeskDataManager::instance();
  if (onlineGiftCountTxt) onlineGiftCountTxt->SetText(fmt::format("+{}", data ? data->CurOnlineGiftCount() : 0));
  // A repeated call would otherwise leave an earlier delayed claim button running beside the new
  // one.
  GetScene().Tweens().KillAll(*this);
  const bool video = Hub::IsADReady(kOnlineDoubleVideo);
  if (onlineDoubleBtn) {
    onlineDoubleBtn->GetObject().SetActive(video);
    onlineDoubleBtn->interactable = true;
  }
  if (!onlineNorBtn) return;
  // With no video ready the plain claim shows at once; otherwise it starts hidden and follows
  // after the delay, leaving the doubling offer alone at first.
  onlineNorBtn->GetObject().SetActive(!video);
  if (!video) return;
  engine::Ref<engine::ui::Button> plain(onlineNorBtn);
  GetScene().Tweens().DelayedCall(*this, kOnlinePlainClaimDelay, [plain] {
    if (auto* b = plain.Get()) b->GetObject().SetActive(true);
  }).SetRealTime();
}

void OnlineGiftPanel::Claim(int32_t times) {
  VeskDataManager* data = VeskDataManager::instance();
  // Checked again at the press, since the view may have been set without a data manager or with no
  // gift left for the day.
  if (!data || !data->HasGiftLeftToday()) {
    Hide();
    return;
  }
  // Multiplied in 64 bits and then capped: 1,500,000,000 doubled is 3,000,000,000, paid as
  // 2,147,483,647. The amount is read before AddCurOnlineGift, which moves the data on.
  const int64_t cash = static_cast<int64_t>(data->CurOnlineGiftCount()) * times;
  if (SaveGameManager* save = SaveGameManager::InstanceIfRegistered())
    save->MoneyCollected(static_cast<int32_t>(std::min<int64_t>(cash, INT32_MAX)));
  data->AddCurOnlineGift();
  Hide();
}

void OnlineGiftPanel::OnNorGiftClick() { Claim(1); }

void OnlineGiftPanel::OnVideoGiftClick() {
  if (onlineDoubleBtn) onlineDoubleBtn->interactable = false;
  engine::Ref<OnlineGiftPanel> self(this);
  Hub::ShowRewardVideo(kOnlineDoubleVideo, [self](bool ok) {
    OnlineGiftPanel* p = self.Get();
    if (!p || !p->IsShown()) return;
    // Unlocked whatever the result, so after a failed video the player can try again or take the
    // plain claim.
    if (p->onlineDoubleBtn) p->onlineDoubleBtn->interactable = true;
    if (ok) p->Claim(2);
  });
}

void OnlineGiftPanel::OnOpenNowClick() {
  if (onlineOpenNowBtn) onlineOpenNowBtn->interactable = false;
  engine::Ref<OnlineGiftPanel> self(this);
  Hub::ShowRewardVideo(kOnlineOpenNowVideo, [self](bool ok) {
    OnlineGiftPanel* p = self.Get();
    if (!p || !p->IsShown()) return;
    if (p->onlineOpenNowBtn) p->onlineOpenNowBtn->interactable = true;
    if (!ok) return;
    if (VeskDataManager* data = VeskDataManager::instance()) {
      // The data is updated before the view: a later time event with time still left would turn
      // the card back to the countdown.
      data->StopOnlineTimer();
      data->AddTimeToFree();
    }
    p->OnlineTimeChange(0);
  });
}

void OnlineGiftPanel::OnCloseClick() { Hide(); }

// In the claim view the doubling video is preferred, and the answer is empty when neither button
// can be pressed. In the countdown it falls back to closing, so an automatic player does not wait
// there.
std::string OnlineGiftPanel::PilotChoice() const {
  if (!IsShown()) return {};
  const auto up = [](const engine::ui::Button* b) { return b && b->GetObject().ActiveSelf() && b->interactable; };
  if (ClaimShown()) {
    if (up(onlineDoubleBtn)) return "Card/Claim/Double";
    return up(onlineNorBtn) ? "Card/Claim/Claim" : "";
  }
  if (up(onlineOpenNowBtn)) return "Card/Countdown/OpenNow";
  return "Card/Close";
}

// ---- registration

void DeclareGiftElements() {
  using K = engine::ui::ElementKind;
  // These paths must match the ones Awake looks up. Both box screens share the list; only
  // get_gift_screen also requires Halo, and the daily panel copes without it because ShowGiftPart
  // accepts null.
  const std::vector<engine::ui::RequiredElement> box = {
      {"Backdrop", K::Image}, {"Title", K::Text},        {"Box", K::Rect},          {"Box/Gift", K::Image},
      {"Reward", K::Rect},    {"Reward/Icon", K::Image}, {"Reward/Name", K::Text},  {"Reward/Amount", K::Text},
      {"Get", K::Button},     {"RvOpen", K::Button},     {"NoThanks", K::Button},   {"Continue", K::Button},
      {"Reward/Note", K::Text}};
  engine::ui::RequireElements("daily_panel", box);
  std::vector<engine::ui::RequiredElement> item = box;
  item.push_back({"Halo", K::Image});
  engine::ui::RequireElements("get_gift_screen", item);
  engine::ui::RequireElements("online_gift_panel", {{"Card/Close", K::Button},
                                                    {"Card/Countdown", K::Rect},
                                                    {"Card/Countdown/Time", K::Text},
                                                    {"Card/Countdown/OpenNow", K::Button},
                                                    {"Card/Claim", K::Rect},
                                                    {"Card/Claim/Amount", K::Text},
                                                    {"Card/Claim/Double", K::Button},
                                                    {"Card/Claim/Claim", K::Button}});
  engine::ui::RequireElements("chest_room", {{"Grid", K::Rect},
                                             {"Keys", K::Rect},
                                             {"Keys/Row", K::Rect},
                                             {"NoMoreKeys", K::Text},
                                             {"MoreKeys", K::Rect},
                                             {"MoreKeys/Video", K::Button},
                                             {"MoreKeys/Skip", K::Button},
                                             {"Next", K::Button},
                                             {"BestPrize/Icon", K::Image},
                                             {"BestPrize/Amount", K::Text},
                                             {"BestPrize/Name", K::Text},
                                             {"BestPrize/Label", K::Text},
                                             {"FullScreen", K::Image},
                                             {"FullScreen/Card/Name", K::Text},
                                             {"FullScreen/Card/Ok", K::Button}});
}

namespace {

// Fits the opener type of Hub::SetScreenOpener. When no overlay comes up it returns null and
// onClosed is not called.
template <class Overlay>
KovraBase::BasePanel* ShowGiftOverlay(std::function<void()> onClosed) {
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  Overlay* panel = ui ? ui->ShowOverlay<Overlay>() : nullptr;
  if (panel) CallOnceClosed(*panel, std::move(onClosed));
  return panel;
}

}  // namespace

void RegisterGiftScreens(KovraBase::UiElementsCollection& screens, MetaData* catalogue, const GiftContent* content,
                         KovraBase::IntValue* playerKeys) {
  // Checked first because the address of its chestRoom block is taken below and kept, so the
  // content must also stay alive as long as the screens.
  BR_ASSERT(content, "Load the gift content (LoadGiftContent) before registering the gift screens");
  DeclareGiftElements();
  screens.Add<ChestRoom>("chest_room");
  screens.Add<GetGiftScreen>("get_gift_screen");
  screens.Add<DailyPanel>("daily_panel");
  screens.Add<OnlineGiftPanel>("online_gift_panel");
  ChestRoom::Configure(&content->chestRoom, playerKeys);
  // The present focus is passed back in, so one configured before registration is not wiped by the
  // replacement.
  ConfigureGiftScreens(catalogue, content, GiftWiring().focus);
  Hub::SetScreenOpener(Hub::Screen::OnlineGift, &ShowGiftOverlay<OnlineGiftPanel>);
  // Goes through OfferDailyGift rather than the plain overlay opener, so the day and video
  // conditions hold from the hub as well.
  Hub::SetScreenOpener(Hub::Screen::DailyGift, [](std::function<void()> onClosed) -> KovraBase::BasePanel* {
    return OfferDailyGift(std::move(onClosed));
  });
}
