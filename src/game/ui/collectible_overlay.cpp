/*
 * Runs two screens over one album: an overlay where models are chosen and locked pairs bought, and
 * an end-of-level step that fills a bar and unlocks the pair in line. RegisterAlbumScreens has to
 * come before either screen wakes, because each Awake copies its pointers from gAlbumWiring. What
 * is owned, the cash and the bar are read afresh from the save manager, and each reader copes with
 * it being absent. A tap on a model writes a shared value, whose change event then makes the
 * buttons redraw themselves. The step tells its flow that it is finished through isDone.
 */
#include "game/ui/collectible_overlay.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/content/asset_set.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/channel/vesk_channel.h"
#include "game/core/misc_math.h"
#include "game/core/shared_values.h"
#include "game/end/end_flow_tuning.h"
#include "game/end/game_done_money.h"
#include "game/progress/album_content.h"
#include "game/progress/save_game_manager.h"
#include "game/ui/hub_services.h"

namespace {

// The end-of-level bar: a pause, the fill, and a pause after a fill that is not full yet.
constexpr float kFillDelay = 0.2f;
// The time is the same for any distance, so a step from 0.1 to 0.2 moves more slowly than one from
// 0.1 to 0.9.
constexpr float kFillSeconds = 0.3f;
constexpr float kAfterFillPause = 0.1f;
// The unlocked preview's pop.
constexpr float kUnlockPopScale = 1.25f;
constexpr float kUnlockPopSeconds = 0.35f;
// How the model buttons look in each state.
constexpr glm::vec4 kLookNormal{0.945f, 0.957f, 0.976f, 1.0f};
constexpr glm::vec4 kLookSelected{1.0f, 0.835f, 0.31f, 1.0f};
constexpr glm::vec4 kLookDisabled{0.788f, 0.808f, 0.839f, 1.0f};
// The random unlock while the cash covers it, and greyed (still tappable: the notice says why)
// while it does not.
constexpr glm::vec4 kUnlockAffordable{1.0f, 0.702f, 0.0f, 1.0f};
constexpr glm::vec4 kUnlockTooDear{0.604f, 0.647f, 0.694f, 1.0f};

// What RegisterAlbumScreens wired; the screens take it when they are made.
struct AlbumWiring {
  // All three are borrowed pointers, null until registration and null again after
  // UnwireAlbumScreens, so readers have to check them.
  const AlbumContent* album = nullptr;
  KovraBase::IntValue* negative = nullptr;
  KovraBase::IntValue* positive = nullptr;
};
AlbumWiring gAlbumWiring;

// Looked up at each use and not kept in a member, so no screen holds a manager that has since
// gone. The result can be null.
SaveGameManager* AlbumSave() { return SaveGameManager::InstanceIfRegistered(); }

const char* ShapeSprite(CollectibleShape shape) {
  switch (shape) {
    case CollectibleShape::Coin: return "icon/coin";
    case CollectibleShape::Bar: return "icon/bar";
    case CollectibleShape::Gem: return "icon/gem";
    case CollectibleShape::Bomb: return "icon/bomb";
    // Note leaves the switch for the cash icon below, which also serves any value outside the
    // enum.
    case CollectibleShape::Note: break;
  }
  return "icon/cash";
}

// The model's picture on a button or a preview: its shape's icon in its colour.
void ShowLook(engine::Object* icon, const CollectibleLook& look) {
  // A missing icon object or image is skipped. A sprite the table does not know leaves the
  // layout's sprite in place, but the colour is still applied.
  auto* image = icon ? icon->GetComponent<engine::ui::Image>() : nullptr;
  if (!image) return;
  image->colour = look.colour;
  if (const engine::ui::Sprite* s = engine::ui::SpriteTable::Find(ShapeSprite(look.shape))) image->sprite = *s;
}

// The connection is stored with the screen that owns the handler, since the lambdas capture that
// screen's `this`. A button the layout lacks is passed over.
void WireClick(engine::ui::Button* b, std::vector<engine::Connection>& into, std::function<void()> fn) {
  if (b) into.push_back(b->onClick.Connect(std::move(fn)));
}

// For the pilot: a button that is shown but switched off, such as the video button while its video
// runs, does not count.
bool Usable(const engine::ui::Button* b) { return b && b->GetObject().ActiveInHierarchy() && b->IsInteractable(); }

}  // namespace

// ---- CollectibleButton

void CollectibleButton::Awake() {
  button = GetObject().GetComponent<engine::ui::Button>();
  if (button) click_ = button->onClick.Connect([this] { OnButtonClicked(); });
}

// `i` is compared both with the entries of the save's unlocked list and with the shared value, so
// all three must use the same numbering. With a null `value` nothing is subscribed and the button
// can only look normal or disabled.
void CollectibleButton::Init(CollectType type, KovraBase::IntValue* value, int32_t i) {
  collectType = type;
  currentCollectible = value;
  index = i;
  if (value) changed_ = value->Connect([this](const int32_t& v) { OnCollectibleChanged(v); });
  UpdateState();
}

// Locked is tested before selected. With {0, 2} unlocked and the shared value at 2, button 0 is
// normal, 1 disabled and 2 selected; a shared value of 1 would still leave button 1 disabled.
// Without a save manager every model counts as locked.
void CollectibleButton::UpdateState() {
  const SaveGameManager* save = AlbumSave();
  const std::vector<int32_t>* owned = nullptr;
  if (save)
    owned = collectType == CollectType::Negative ? &save->NegativeCollectiblesUnlocked()
                                                 : &save->PositiveCollectiblesUnlocked();
  const bool unlocked = owned && std::find(owned->begin(), owned->end(), index) != owned->end();
  if (button) button->interactable = unlocked;
  if (!unlocked) return SetLook(Look::Disabled);
  SetLook(currentCollectible && currentCollectible->Value() == index ? Look::Selected : Look::Normal);
}

void CollectibleButton::OnButtonClicked() {
  // A locked model's button cannot be tapped; a scripted click must not choose it either.
  if (look_ == Look::Disabled || !currentCollectible) return;
  // No look is set here: the change event reaches this button and the others on the same value
  // through OnCollectibleChanged, so the old choice loses its check as the new one gains it.
  currentCollectible->SetAndInvoke(index);
}

// The new value is ignored because UpdateState reads it from currentCollectible. A hidden button
// can skip the event, as Show refreshes them all through UpdateUI.
void CollectibleButton::OnCollectibleChanged(int32_t) {
  if (GetObject().ActiveInHierarchy()) UpdateState();
}

// Changes the look alone; `interactable` keeps what the last UpdateState gave it, and the next
// UpdateState works the look out again.
void CollectibleButton::GoToNormal() { SetLook(Look::Normal); }

// The one place that writes look_, so the stored state and the picture change together. The Check
// and Lock children are optional.
void CollectibleButton::SetLook(Look look) {
  look_ = look;
  if (auto* image = GetObject().GetComponent<engine::ui::Image>())
    image->colour = look == Look::Selected ? kLookSelected : look == Look::Disabled ? kLookDisabled : kLookNormal;
  if (engine::Object* check = GetObject().Find("Check")) check->SetActive(look == Look::Selected);
  if (engine::Object* lock = GetObject().Find("Lock")) lock->SetActive(look == Look::Disabled);
}

// ---- CollectibleOverlay

void CollectibleOverlay::Awake() {
  // Copied once: registering again later does not reach an overlay that is already awake.
  album = gAlbumWiring.album;
  negativeCollectible = gAlbumWiring.negative;
  positiveCollectible = gAlbumWiring.positive;
  if (auto* box = Element<engine::ui::Image>("Card/Cash")) cash = &AddNetWorthDisplay(box->GetObject());
  if (auto* unlock = Element<engine::ui::Button>("Card/Unlock/Button")) {
    // The parent is kept so that hiding it takes the whole purchase block away; UpdateUI gets back
    // to the button with Find("Button").
    btnRoot = unlock->GetObject().Parent();
    WireClick(unlock, wires_, [this] { OnRandomUnlock(); });
  }
  unlockMoneyCount = Element<engine::ui::Text>("Card/Unlock/Button/Price");
  if (auto* money = Element<engine::ui::Button>("Card/GetMoney")) {
    getMoneyBtn = &money->GetObject();
    WireClick(money, wires_, [this] { OnGetMoneyClick(); });
  }
  if (auto* amount = Element<engine::ui::Text>("Card/GetMoney/Amount"))
    amount->SetText(fmt::format("+{}", album ? album->freeMoneyReward : 0));
  WireClick(Element<engine::ui::Button>("Card/Close"), wires_, [this] { OnCloseClicked(); });
  FindPairButtons();
}

// One row per pair of the album; rows the layout has beyond them stay hidden.
void CollectibleOverlay::FindPairButtons() {
  engine::Object* pairs = GetObject().Find("Card/Pairs");
  if (!pairs || !album) return;
  // With 4 pairs and 6 rows in the layout, rows 0 to 3 show and rows 4 and 5 are hidden.
  for (size_t i = 0; i < pairs->ChildCount(); ++i) pairs->Child(i).SetActive(static_cast<int32_t>(i) < album->PairCount());
  for (int32_t i = 0; i < album->PairCount(); ++i) {
    const CollectiblePair& pair = album->pairs[static_cast<size_t>(i)];
    const std::string row = fmt::format("Card/Pairs/Pair{}", i);
    if (auto* name = Element<engine::ui::Text>(row + "/Name")) name->SetText(pair.name);
    auto* pos = Element<engine::ui::Button>(row + "/Positive");
    auto* neg = Element<engine::ui::Button>(row + "/Negative");
    // A row needs both buttons to be taken up, which keeps posButtons and negButtons the same
    // length.
    if (!pos || !neg) continue;
    ShowLook(pos->GetObject().Find("Icon"), pair.positive);
    ShowLook(neg->GetObject().Find("Icon"), pair.negative);
    // The component is added here, so the layout has to supply only a plain button.
    posButtons.push_back(&pos->GetObject().AddComponent<CollectibleButton>());
    negButtons.push_back(&neg->GetObject().AddComponent<CollectibleButton>());
  }
}

namespace {
int32_t AlbumUnlockPrice(const AlbumContent* album) {
  const SaveGameManager* save = AlbumSave();
  // The product is made in 64 bits and then capped: 3 unlocks at 500 cost 1500, while 3 at
  // 1,000,000,000 would pass the int32 range and become 2,147,483,647. With no unlocks, no save or
  // no album the price is 0.
  const int64_t price = static_cast<int64_t>(save ? save->GetUnlockCount() : 0) * (album ? album->unlockPricePerPair : 0);
  return static_cast<int32_t>(std::min<int64_t>(price, INT32_MAX));
}
}  // namespace

int32_t CollectibleOverlay::UnlockPrice() const { return AlbumUnlockPrice(album); }

// Uses the registered album, not a screen's copy, so it can be asked before any overlay exists.
int32_t CollectibleOverlay::CurrentUnlockPrice() { return AlbumUnlockPrice(gAlbumWiring.album); }

bool CollectibleOverlay::CanBuyAPair() {
  const SaveGameManager* save = AlbumSave();
  // The album test matters: without an album the price is 0, which an empty purse would cover.
  return gAlbumWiring.album && save && save->HasCollectibleToUnlock() && save->Cash() >= CurrentUnlockPrice();
}

void CollectibleOverlay::Show() {
  SaveGameManager* save = AlbumSave();
  // Review and test builds show the whole album.
  const VeskChannel* channel = VeskChannel::Instance();
  // This changes the save itself, not just the view, and comes before UpdateUI so that the buttons
  // already see the pairs as owned. The loop ends only because each UnlockCollectibles call leaves
  // fewer pairs locked.
  if (save && channel && (channel->isPingCe || channel->isTest))
    while (save->HasCollectibleToUnlock()) save->UnlockCollectibles();
  BasePanel::Show();
  UpdateUI();
}

void CollectibleOverlay::ShowCash(bool count) {
  const SaveGameManager* save = AlbumSave();
  if (!cash) return;
  const auto balance = static_cast<float>(save ? save->Cash() : 0);
  // The count takes as long as the end of a level's count of the same amount.
  if (count) cash->StartRoutine(cash->AnimateValue(balance, EndTuning().CountSeconds(balance - cash->CachedValue())));
  else cash->SetValue(balance);
}

void CollectibleOverlay::UpdateUI(bool countCash) {
  const SaveGameManager* save = AlbumSave();
  if (btnRoot) btnRoot->SetActive(save && save->HasCollectibleToUnlock());
  // Asked only on a refresh, so a video that becomes ready while the album stays open shows up at
  // the next UpdateUI.
  if (getMoneyBtn) getMoneyBtn->SetActive(Hub::IsADReady(kAlbumMoneyVideo));
  ShowCash(countCash);
  if (unlockMoneyCount) unlockMoneyCount->SetText(fmt::format("{}", UnlockPrice()));
  if (auto* unlock = btnRoot ? btnRoot->Find("Button") : nullptr)
    if (auto* image = unlock->GetComponent<engine::ui::Image>())
      image->colour = save && save->Cash() >= UnlockPrice() ? kUnlockAffordable : kUnlockTooDear;
  // The first refresh subscribes the buttons instead of updating them. Init ends in UpdateState,
  // so returning here avoids doing that work twice; later refreshes must not call Init again.
  if (!initialized) {
    for (size_t i = 0; i < negButtons.size(); ++i) negButtons[i]->Init(CollectType::Negative, negativeCollectible, static_cast<int32_t>(i));
    for (size_t i = 0; i < posButtons.size(); ++i) posButtons[i]->Init(CollectType::Positive, positiveCollectible, static_cast<int32_t>(i));
    initialized = true;
    return;
  }
  for (CollectibleButton* b : negButtons) b->UpdateState();
  for (CollectibleButton* b : posButtons) b->UpdateState();
}

void CollectibleOverlay::OnRandomUnlock() {
  SaveGameManager* save = AlbumSave();
  if (!save || !save->HasCollectibleToUnlock()) return;
  // Read before the unlock, because the unlock raises the count the price is made from. With 2
  // unlocks at 500 the player pays 1000, and the next pair is then shown at 1500.
  const int32_t price = UnlockPrice();
  if (save->Cash() < price) {
    Hub::ShowFloatText(kAlbumTooPoor);
    return;
  }
  save->DecreaseCash(price);
  ShowCash(false);
  save->UnlockRandomCollectibles();
  UpdateUI();
}

// The button is switched off while the video is out, so a second tap cannot ask for another. It
// comes back whether or not the video was watched to the end, but only a true `ok` pays.
void CollectibleOverlay::OnGetMoneyClick() {
  auto* money = getMoneyBtn ? getMoneyBtn->GetComponent<engine::ui::Button>() : nullptr;
  if (money) money->interactable = false;
  engine::Ref<CollectibleOverlay> self(this);
  Hub::ShowRewardVideo(kAlbumMoneyVideo, [self, money](bool ok) {
    CollectibleOverlay* o = self.Get();
    // The answer may arrive after the overlay has gone. `money` is a plain pointer to a button
    // inside the overlay, so it may be used only after this check.
    if (!o) return;
    if (money) money->interactable = true;
    if (!ok) return;
    if (SaveGameManager* save = AlbumSave()) save->MoneyCollected(o->album ? o->album->freeMoneyReward : 0);
    o->UpdateUI(true);
  });
}

void CollectibleOverlay::OnCloseClicked() {
  // Raised before hiding, so the opener's close handler runs while the album is still up.
  overlayClosed.Invoke();
  for (CollectibleButton* b : negButtons) b->GoToNormal();
  for (CollectibleButton* b : posButtons) b->GoToNormal();
  if (KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered()) ui->HideOverlay<CollectibleOverlay>();
  else Hide();
}

// A player buys a pair while the cash covers it, then closes the album.
std::string CollectibleOverlay::PilotChoice() const {
  const SaveGameManager* save = AlbumSave();
  // An inactive btnRoot means no pair is left to buy. Repeated buying comes to an end, since each
  // pair raises the count behind the price and uses up a locked one.
  if (btnRoot && btnRoot->ActiveSelf() && save && save->Cash() >= UnlockPrice()) return "Card/Unlock/Button";
  return "Card/Close";
}

// ---- GameDoneCollectibles

void GameDoneCollectibles::Awake() {
  album = gAlbumWiring.album;
  fillPercent = Element<engine::ui::Text>("Card/Bar/Percent");
  fill = Element<engine::ui::Image>("Card/Bar/Fill");
  addProgressBtn = Element<engine::ui::Button>("Card/AddProgress");
  claimBtn = Element<engine::ui::Button>("Card/Claim");
  nothanksBtn = Element<engine::ui::Button>("Card/NoThanks");
  continueBtn = Element<engine::ui::Button>("Card/Continue");
  WireClick(addProgressBtn, wires_, [this] { OnAddProgressClick(); });
  WireClick(claimBtn, wires_, [this] { OnClaimClicked(); });
  WireClick(nothanksBtn, wires_, [this] { OnNothanksClicked(); });
  WireClick(continueBtn, wires_, [this] { OnContinueClicked(); });
  // The share is shown as a percentage: a progressPerVideo of 0.25 reads "+25%".
  if (auto* label = GetObject().Find("Card/AddProgress/Label"); label && album)
    if (auto* t = label->GetComponent<engine::ui::Text>())
      t->SetText(fmt::format("+{}%", KovraBase::MiscMath::RoundToEvenInt(album->progressPerVideo * 100.0)));
  engine::Object* previews = GetObject().Find("Card/Previews");
  const int32_t pairs = album ? album->PairCount() : 0;
  // Pair 0 gets no preview, so the previews run one behind the pairs: with 4 pairs, Preview0 to
  // Preview2 show pairs 1 to 3.
  for (int32_t i = 0; previews && i + 1 < pairs; ++i) {
    engine::Object* p = previews->Find(fmt::format("Preview{}", i));
    if (!p) continue;
    const CollectiblePair& pair = album->pairs[static_cast<size_t>(i + 1)];
    ShowLook(p->Find("Positive"), pair.positive);
    ShowLook(p->Find("Negative"), pair.negative);
    if (engine::Object* name = p->Find("Name"))
      if (auto* t = name->GetComponent<engine::ui::Text>()) t->SetText(pair.name);
    collectibles.push_back(p);
  }
}

// Only the image is clamped here; the text prints what it is given, and RunFlow caps its values at
// 1 beforehand. A value of 0.456 fills 0.456 of the bar and reads "46%".
void GameDoneCollectibles::ShowFill(float value) {
  if (fill) fill->fillAmount = std::clamp(value, 0.0f, 1.0f);
  if (fillPercent) fillPercent->SetText(fmt::format("{}%", KovraBase::MiscMath::RoundToEvenInt(value * 100.0)));
}

// Read back from the image, so during the fill it gives the moving value and not the saved one.
float GameDoneCollectibles::ShownFill() const { return fill ? fill->fillAmount : 0.0f; }

// Runs once for the level and again after each rewarded video. It hides every button first, so
// nothing can be tapped until OnFillDone picks the ones that fit the result.
void GameDoneCollectibles::RunFlow(float addVal) {
  isDone = false;
  for (engine::ui::Button* b : {addProgressBtn, claimBtn, nothanksBtn, continueBtn})
    if (b) b->GetObject().SetActive(false);
  SaveGameManager* save = AlbumSave();
  const int32_t inLine = save ? save->UnlockingIndex() : -1;
  for (size_t i = 0; i < collectibles.size(); ++i) {
    // An index of 3 shows collectibles[2]. An index of -1 (no save) or 0 matches no entry, and all
    // previews stay hidden.
    collectibles[i]->SetActive(static_cast<int32_t>(i) + 1 == inLine);
    // A pop cut short by KillAll would otherwise leave the preview enlarged.
    if (auto* rect = collectibles[i]->GetComponent<engine::ui::RectTransform>()) rect->scale = glm::vec2(1.0f);
  }
  unlockedPreview_ = -1;
  // The start must be read before AddSkinProgress and the end after it. If the save goes from 0.3
  // to 0.55, the bar moves between those two. The gain is stored before the animation begins, so
  // leaving halfway does not lose it.
  const float from = std::min(save ? save->SkinProgress() : 0.0f, 1.0f);
  if (save) save->AddSkinProgress(addVal);
  const float end = std::min(save ? save->SkinProgress() : 0.0f, 1.0f);
  if (fill) fill->fillAmount = std::clamp(from, 0.0f, 1.0f);
  ShowFill(from);

  engine::TweenRunner& tweens = GetScene().Tweens();
  // Drops the previous run's sequence and pop, so an old OnFillDone cannot bring up buttons for a
  // stale result.
  tweens.KillAll(*this);
  engine::Ref<GameDoneCollectibles> self(this);
  engine::Sequence seq = tweens.NewSequence(*this);
  seq.AppendInterval(kFillDelay);
  seq.Append(tweens.Float(*this, from, end, kFillSeconds, [self](float v) {
    if (GameDoneCollectibles* c = self.Get()) c->ShowFill(v);
  }));
  // A partial fill offers its buttons after 0.2 + 0.3 + 0.1 = 0.6 s, a full one after 0.5 s with
  // the pop at once.
  if (end < 1.0f) seq.AppendInterval(kAfterFillPause);
  seq.AppendCallback([self, end] {
    if (GameDoneCollectibles* c = self.Get()) c->OnFillDone(end);
  });
}

// Decides by the saved end value, not by what the image shows. A full bar offers the claim, a
// partial one the video with no-thanks, and a partial one without a ready video just continue.
void GameDoneCollectibles::OnFillDone(float end) {
  const SaveGameManager* save = AlbumSave();
  const int32_t inLine = save ? save->UnlockingIndex() : -1;
  if (end >= 1.0f) {
    // The pair is not claimed yet, so the save still names the one RunFlow put on show. An index
    // without a preview skips the pop but can still be claimed.
    if (inLine >= 0 && inLine - 1 >= 0 && inLine - 1 < static_cast<int32_t>(collectibles.size())) PlayUnlock(inLine - 1);
    if (claimBtn) claimBtn->GetObject().SetActive(true);
  } else if (Hub::IsADReady(kCollectibleProgressVideo)) {
    if (addProgressBtn) {
      addProgressBtn->GetObject().SetActive(true);
      // Needed after a watched video: OnAddProgressClick switched the button off, and its success
      // path goes through RunFlow, which does not switch it on.
      addProgressBtn->interactable = true;
    }
    if (nothanksBtn) nothanksBtn->GetObject().SetActive(true);
  } else if (continueBtn) {
    continueBtn->GetObject().SetActive(true);
  }
}

// The preview's "unlock": a pop of the pair now won.
void GameDoneCollectibles::PlayUnlock(int32_t preview) {
  unlockedPreview_ = preview;
  auto* rect = collectibles[static_cast<size_t>(preview)]->GetComponent<engine::ui::RectTransform>();
  if (!rect) return;
  // Two Yoyo passes take the scale from 1 to 1.25 and back to 1. The tween belongs to this
  // component, so KillAll in RunFlow and Hide stops it too.
  GetScene()
      .Tweens()
      .Float(*this, 1.0f, kUnlockPopScale, kUnlockPopSeconds, [rect](float v) { rect->scale = glm::vec2(v); })
      .SetLoops(2, engine::LoopType::Yoyo)
      .SetEase(engine::Ease::OutQuad);
}

void GameDoneCollectibles::OnClaimClicked() {
  if (SaveGameManager* save = AlbumSave()) {
    // The pair is given before the bar is emptied. This screen does both only on a claim, so
    // reaching a full bar does not by itself grant the pair.
    save->UnlockCollectibles();
    save->ResetSkinProgress();
  }
  // Set even without a save manager, so the end flow is not left waiting.
  isDone = true;
}

void GameDoneCollectibles::OnAddProgressClick() {
  if (addProgressBtn) addProgressBtn->interactable = false;
  engine::Ref<GameDoneCollectibles> self(this);
  Hub::ShowRewardVideo(kCollectibleProgressVideo, [self](bool ok) {
    GameDoneCollectibles* c = self.Get();
    if (!c) return;
    // The video's share goes through the same RunFlow as the level's, so one video can lead to a
    // claim, another offer or continue. A failed video only gives the button back.
    if (ok) c->RunFlow(c->album ? c->album->progressPerVideo : 0.0f);
    else if (c->addProgressBtn) c->addProgressBtn->interactable = true;
  });
}

// Nothing to store here: RunFlow saved the progress before the bar moved.
void GameDoneCollectibles::OnNothanksClicked() { isDone = true; }
void GameDoneCollectibles::OnContinueClicked() { isDone = true; }

void GameDoneCollectibles::Hide() {
  // Without this a pending fill could still finish and switch buttons on in a hidden step.
  GetScene().Tweens().KillAll(*this);
  BasePanel::Hide();
}

// A player claims a full bar, takes the video while one is offered, else goes on.
std::string GameDoneCollectibles::PilotChoice() const {
  // An empty answer means there is nothing to tap: the step is done, the bar is still filling, or
  // a video is out.
  if (isDone) return "";
  if (Usable(claimBtn)) return "Card/Claim";
  if (Usable(addProgressBtn)) return "Card/AddProgress";
  if (Usable(continueBtn)) return "Card/Continue";
  return "";
}

// ---- Registration

void DeclareAlbumElements(const AlbumContent* album) {
  using K = engine::ui::ElementKind;
  std::vector<engine::ui::RequiredElement> overlay = {
      {"Card/Close", K::Button},       {"Card/Cash/Amount", K::Text}, {"Card/Cash/Piggy/Body", K::Image}, {"Card/Unlock/Button", K::Button},
      {"Card/Unlock/Button/Price", K::Text}, {"Card/GetMoney", K::Button}, {"Card/GetMoney/Amount", K::Text},
      {"Card/Pairs", K::Rect}};
  // These paths must match the ones FindPairButtons builds. A null album declares the fixed
  // elements only.
  for (int32_t i = 0; album && i < album->PairCount(); ++i) {
    overlay.push_back({fmt::format("Card/Pairs/Pair{}/Name", i), K::Text});
    overlay.push_back({fmt::format("Card/Pairs/Pair{}/Positive", i), K::Button});
    overlay.push_back({fmt::format("Card/Pairs/Pair{}/Negative", i), K::Button});
  }
  engine::ui::RequireElements("collectible_overlay", std::move(overlay));
  std::vector<engine::ui::RequiredElement> step = {
      {"Card/Bar/Fill", K::Image},  {"Card/Bar/Percent", K::Text}, {"Card/AddProgress", K::Button},
      {"Card/Claim", K::Button},    {"Card/NoThanks", K::Button},  {"Card/Continue", K::Button},
      {"Card/Previews", K::Rect}};
  // One fewer than the pairs, as in GameDoneCollectibles::Awake, because pair 0 has no preview.
  for (int32_t i = 0; album && i + 1 < album->PairCount(); ++i)
    step.push_back({fmt::format("Card/Previews/Preview{}", i), K::Image});
  engine::ui::RequireElements("game_done_collectibles", std::move(step));
}

// Clears the shared wiring only; a screen that is already awake keeps the pointers it copied.
void UnwireAlbumScreens() { gAlbumWiring = {}; }

void RegisterAlbumScreens(KovraBase::UiElementsCollection& screens, const engine::AssetSet* assets) {
  // Cleared first, so a call with null assets leaves nothing from an earlier set behind.
  gAlbumWiring = {};
  if (assets) {
    gAlbumWiring.album = assets->Find<AlbumContent>("AlbumContent");
    gAlbumWiring.negative = WireValue(*assets, SharedValue::CurrentNegativeCollectible);
    gAlbumWiring.positive = WireValue(*assets, SharedValue::CurrentPositiveCollectible);
  }
  DeclareAlbumElements(gAlbumWiring.album);
  screens.Add<CollectibleOverlay>("collectible_overlay");
  screens.Add<GameDoneCollectibles>("game_done_collectibles");
  Hub::SetScreenOpener(Hub::Screen::Collectibles, [](std::function<void()> onClosed) -> KovraBase::BasePanel* {
    KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
    CollectibleOverlay* album = ui ? ui->ShowOverlay<CollectibleOverlay>() : nullptr;
    // Null tells the caller that nothing opened; onClosed is then not called.
    if (!album) return nullptr;
    // One close per opening: the connection goes with the next opening's.
    static engine::Connection closed;
    closed = album->overlayClosed.Connect([onClosed = std::move(onClosed)] {
      std::function<void()> done = onClosed;  // the handler goes with its connection
      // Disconnected before `done` runs, so if `done` opens the album again, the new connection is
      // not cut by this handler.
      closed.Disconnect();
      if (done) done();
    });
    return album;
  });
}
