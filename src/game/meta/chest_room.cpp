/*
 * Runs a room of chests that the player opens with keys, one of which holds the best prize. Show
 * moves the player's keys into the room's own count, and Appear deals the prizes, pops the chests
 * in and then unlocks them. A tap travels through the shared RoomChest::Clicked event to
 * OnChestClicked, where DecideChestOpening may swap prizes between two chests before the tapped
 * one pays out and plays its opening. UpdateKeys then chooses what comes next: more taps, the
 * offer of keys for a video, or the Next button. Configure must be called before a room is
 * created.
 */
#include "game/meta/chest_room.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/catalogue/meta_data.h"
#include "game/core/random.h"
#include "game/meta/reward_look.h"
#include "game/progress/save_game_manager.h"
#include "game/ui/hub_services.h"

namespace {

struct ChestRoomWiring {
  const ChestRoomContent* tuning = nullptr;
  KovraBase::IntValue* playerKeys = nullptr;
};
// Built on first use, so Configure can be called at any point of start-up.
ChestRoomWiring& RoomWiring() {
  static ChestRoomWiring w;
  return w;
}

// Sparks of an opening chest: how far they fly and how long they take (real seconds).
constexpr float kChestSparkDistance = 150.0f;
constexpr float kChestSparkSeconds = 0.5f;
// Keys shown while at most this many are held (all of them above it).
constexpr int32_t kChestKeysShownNormally = 3;
// The notice that the keys ran out stays this long before the more-keys offer.
constexpr float kChestNoKeysNoticeSeconds = 1.0f;

// The item behind a catalogue prize; null for other prizes.
const BuyableItem* ChestPrizeItem(const ChestRewardData& d) {
  // A cast of a null pointer gives null, so a prize without a custom reward needs no check of its
  // own.
  auto* custom = dynamic_cast<const BuyableItemRoomChestCustomReward*>(d.customReward.get());
  return custom ? &custom->Item() : nullptr;
}

// Cash is tested first; a prize that is neither cash nor a catalogue item gets the general look.
RewardLook ChestPrizeLook(const ChestRewardData& d) {
  return d.isCurrency ? RewardLook::Cash : ChestPrizeItem(d) ? RewardLook::Item : RewardLook::Other;
}

}  // namespace

// ---- probability and the opening decision

float DefaultChestRoomBestPrizeProbability::Get(int32_t videos) {
  if (videos <= 0) return tuning_->chanceNoVideo;
  if (videos == 1) return tuning_->chanceOneVideo;
  // From the second video on the chance is drawn anew at each call, so it can differ from one tap
  // to the next.
  return KovraBase::Random::Range(tuning_->chanceMoreVideosMin, tuning_->chanceMoreVideosMax);
}

// The best prize lies in a chest from the start, so the chance is applied by moving it. Say it is
// in chest 4, the player taps chest 1 and p is 0.25: a draw of 0.2 gives {4, true} and the two
// swap prizes, while a draw of 0.6 changes nothing. Tapping chest 4 itself works the other way
// round: a hit leaves the prize there and a miss moves it away. Once it has been won, no further
// swap is made.
ChestOpening DecideChestOpening(std::span<const ChestSlot> chests, int32_t tapped, bool bestPrizeWon, float p,
                                KovraBase::RandomSource& random) {
  ChestOpening out;
  if (bestPrizeWon) return out;
  // The test of p comes first because a draw of exactly 0 would otherwise win at a chance of 0.
  const auto hit = [&] { return p > 0.0f && random.Value() <= p; };
  const auto best = std::find_if(chests.begin(), chests.end(), [](const ChestSlot& c) { return c.holdsBestPrize; });
  if (best == chests.end()) return out;
  const auto bestIndex = static_cast<int32_t>(best - chests.begin());
  if (bestIndex != tapped) {
    // The tapped chest takes the best prize on a hit.
    if (hit()) out = {bestIndex, true};
    return out;
  }
  // Chests that the prize can still escape to. Opened ones are left out because their content has
  // already been paid.
  std::vector<int32_t> others;
  for (size_t i = 0; i < chests.size(); ++i)
    if (!chests[i].opened && !chests[i].holdsBestPrize) others.push_back(static_cast<int32_t>(i));
  // With no other unopened chest left the prize is won whatever p is, and no random number is
  // drawn.
  if (others.empty() || hit()) return {-1, true};
  // A miss sends the best prize on to another unopened chest.
  out.swapWith = others[static_cast<size_t>(random.Range(0, static_cast<int>(others.size())))];
  return out;
}

// ---- cash

engine::Routine DefaultGetCurrencyHandler::Get(RoomChest&, int32_t amount) {
  // There is no wait in this routine, so the whole sum is credited in its first step. Without a
  // registered save manager nothing is credited.
  if (SaveGameManager* save = SaveGameManager::InstanceIfRegistered()) save->MoneyCollected(amount);
  co_return;
}

// ---- ChestRoomKey

void ChestRoomKey::SetOwned(bool owned) {
  owned_ = owned;
  // Ends a fade still running, which would otherwise write the colour together with the new one.
  // The new fade starts from the present colour, so a key that changes twice quickly does not
  // jump.
  _tw.Kill();
  if (!image) return;
  // The tween holds a Ref, not a pointer, so a step that runs after the image has gone finds null
  // and does nothing.
  engine::Ref<engine::ui::Image> img(image);
  _tw = GetScene()
            .Tweens()
            .Color(*this, image->colour, owned ? ownedColour : emptyColour, 0.25f,
                   [img](const glm::vec4& c) { if (auto* i = img.Get()) i->colour = c; })
            .SetRealTime();
}

// ---- RoomChest

void RoomChest::Awake() {
  // Parts are found by their names in the layout. A missing one leaves its pointer null, and the
  // chest then works without that part.
  engine::Object& o = GetObject();
  canvasGroup = o.GetComponent<engine::ui::CanvasGroup>();
  button = o.GetComponent<engine::ui::Button>();
  if (engine::Object* c = o.Find("Chest")) {
    chestIcon = c->GetComponent<engine::ui::CanvasGroup>();
    chestRect = c->GetComponent<engine::ui::RectTransform>();
  }
  rewardBlock = o.Find("Reward");
  if (engine::Object* i = o.Find("Reward/Icon")) rewardIcon = i->GetComponent<engine::ui::Image>();
  if (engine::Object* t = o.Find("Reward/Amount")) amountText = t->GetComponent<engine::ui::Text>();
  if (engine::Object* t = o.Find("Reward/Name")) nameText = t->GetComponent<engine::ui::Text>();
  bestPrizeAnimation = o.Find("Reward/Glow");
  openEffect = o.Find("Sparks");
  if (button) {
    // Out of keys the chests grey a little, not so much that the prizes won stop reading well.
    button->greyWhenDisabled = 0.3f;
    click_ = button->onClick.Connect([this] { Click(); });
  }
}

bool RoomChest::Interactable() const { return button && button->interactable; }
// Visibility is the group's alpha alone; SetVisible never deactivates the chest's object.
bool RoomChest::Visible() const { return canvasGroup && canvasGroup->alpha > 0.0f; }

// Clicked is shared by the chests of every room, so the chest passes itself along and the room
// looks up whether it is one of its own.
void RoomChest::Click() {
  if (!opened_) Clicked.Invoke(*this);
}

void RoomChest::SetInteractable(bool interactable) {
  if (button) button->interactable = interactable;
}

// Also resets a chest for a new round: showing it closes it again, restores the icon and hides the
// old reward.
void RoomChest::SetVisible(bool visible) {
  if (openEffect) openEffect->SetActive(false);
  if (canvasGroup) canvasGroup->alpha = visible ? 1.0f : 0.0f;
  // Tweens and routines of an earlier opening must stop before the reset, or a late Opening would
  // uncover the reward on a chest that is closed again.
  GetScene().Tweens().KillAll(*this);
  StopAllRoutines();
  if (!visible) return;
  if (chestIcon) chestIcon->alpha = 1.0f;
  if (rewardBlock) rewardBlock->SetActive(false);
  opened_ = false;
  // The chest pops in.
  if (auto* rect = GetObject().GetComponent<engine::ui::RectTransform>()) {
    engine::Ref<engine::ui::RectTransform> r(rect);
    // OutBack overshoots, so the scale runs from 0.6 to slightly above 1 before it settles at 1.
    GetScene().Tweens().Float(*this, 0.6f, 1.0f, 0.25f, [r](float v) { if (auto* x = r.Get()) x->scale = glm::vec2(v); })
        .SetEase(engine::Ease::OutBack).SetRealTime();
  }
}

void RoomChest::ShowAmount(int32_t amount) {
  if (!amountText) return;
  amountText->SetText(fmt::format("+{}", amount));
  amountText->GetObject().SetActive(true);
}

// Can be called repeatedly while the chest is closed: the reward block is still hidden, so a swap
// just before the opening is not seen.
void RoomChest::SetReward(const ChestRewardData& data) {
  data_ = data;
  const BuyableItem* item = ChestPrizeItem(data);
  ShowRewardLook(rewardIcon, ChestPrizeLook(data));
  if (nameText) {
    nameText->SetText(item ? item->ItemName() : "");
    nameText->GetObject().SetActive(item != nullptr);
  }
  if (amountText) amountText->GetObject().SetActive(data.isCurrency);
  if (data.isCurrency) ShowAmount(data.amount);
}

// Paid is raised once for each chest opened, even an empty one, whose payout is blank. Opened
// follows only when there is something to show, after the animation.
void RoomChest::Open() {
  if (opened_) return;
  // Set before anything is paid, so a second call cannot pay the same prize again.
  opened_ = true;
  if (!data_.isCurrency && !data_.isAsset && !data_.isCustom) {
    ChestPayout::Paid.Invoke(ChestPayout{});  // nothing in it: stays closed-looking
    return;
  }
  // The prize is the player's from the tap on; the opening only shows it, so a room closed
  // mid-opening loses nothing.
  GiveReward();
  ChestPayout::Paid.Invoke(ChestPayout::Of(data_));
  StartRoutine(Opening());
}

void RoomChest::GiveReward() {
  if (data_.isCurrency) {
    // Static because the routine may still use its handler after this method has returned. A
    // handler set from outside must live as long for the same reason.
    static DefaultGetCurrencyHandler byDefault;
    StartRoutine((getCurrencyHandler ? *getCurrencyHandler : byDefault).Get(*this, data_.amount));
  } else if (data_.isAsset) {
    // This game has no unlockable assets of the publisher's package: nothing to unlock.
    engine::log::Warning("Chest prize '{}' is an unlockable asset, which this game does not have", data_.unlockable);
  } else if (data_.customReward) {
    data_.customReward->OnOpened(*this);
  }
}

void RoomChest::Burst() {
  if (!openEffect) return;
  openEffect->SetActive(true);
  engine::TweenRunner& tw = GetScene().Tweens();
  const size_t n = openEffect->ChildCount();
  for (size_t i = 0; i < n; ++i) {
    engine::Object& spark = openEffect->Child(i);
    auto* rect = spark.GetComponent<engine::ui::RectTransform>();
    auto* img = spark.GetComponent<engine::ui::Image>();
    // A child without a rect or an image is skipped but still counted in n, so the others keep
    // their angles.
    if (!rect || !img) continue;
    // Spreads the sparks evenly over a full turn. With 8 sparks, number 2 gets 6.283 * 2 / 8 =
    // 1.571, a quarter turn, and flies to about (0, 150).
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    const glm::vec2 to = kChestSparkDistance * glm::vec2(std::cos(a), std::sin(a));
    engine::Ref<engine::ui::RectTransform> r(rect);
    engine::Ref<engine::ui::Image> g(img);
    // The chest owns these tweens, so KillAll in SetVisible ends them with the rest.
    tw.Vector2(*this, glm::vec2(0.0f), to, kChestSparkSeconds, [r](const glm::vec2& v) { if (auto* x = r.Get()) x->offset = v; })
        .SetEase(engine::Ease::OutCubic).SetRealTime();
    tw.Float(*this, 1.0f, 0.0f, kChestSparkSeconds, [g](float v) { if (auto* x = g.Get()) x->colour.a = v; }).SetRealTime();
  }
}

// Plays in two parts: for openSeconds the chest fades out and grows to 1.25, then the reward takes
// its place and pops in. The prize has been given before this starts, so stopping it costs only
// the picture.
engine::Routine RoomChest::Opening() {
  Burst();
  engine::TweenRunner& tw = GetScene().Tweens();
  if (chestIcon) {
    engine::Ref<engine::ui::CanvasGroup> g(chestIcon);
    tw.Float(*this, 1.0f, 0.0f, openSeconds, [g](float v) { if (auto* x = g.Get()) x->alpha = v; }).SetRealTime();
  }
  if (chestRect) {
    engine::Ref<engine::ui::RectTransform> r(chestRect);
    tw.Float(*this, 1.0f, 1.25f, openSeconds, [r](float v) { if (auto* x = r.Get()) x->scale = glm::vec2(v); })
        .SetRealTime();
  }
  co_await engine::WaitRealSeconds(openSeconds);
  // The icon is fully transparent by now, so the jump back is not seen. SetVisible restores the
  // icon's alpha but not this scale.
  if (chestRect) chestRect->scale = glm::vec2(1.0f);
  if (rewardBlock) rewardBlock->SetActive(true);
  if (bestPrizeAnimation) bestPrizeAnimation->SetActive(data_.isBestPrize);
  if (auto* r = rewardBlock ? rewardBlock->GetComponent<engine::ui::RectTransform>() : nullptr) {
    engine::Ref<engine::ui::RectTransform> rr(r);
    tw.Float(*this, 0.4f, 1.0f, 0.3f, [rr](float v) { if (auto* x = rr.Get()) x->scale = glm::vec2(v); })
        .SetEase(engine::Ease::OutBack).SetRealTime();
  }
  if (data_.isCurrency) ShowAmount(data_.amount);
  else if (amountText) amountText->GetObject().SetActive(false);
  Opened.Invoke(*this);
}

// ---- ChestRoom

void ChestRoom::Configure(const ChestRoomContent* tuning, KovraBase::IntValue* playerKeys) {
  // Only pointers are kept, so the content and the key counter must outlive the room. Awake copies
  // some values, such as the colours and the base cash, and those do not follow a later call.
  RoomWiring() = {tuning, playerKeys};
}

// The layout decides how many chests and keys there are: each child of the grid becomes a chest
// and each child of the row a key.
void ChestRoom::MakeChestsAndKeys(const ChestRoomContent& tuning) {
  if (engine::Object* grid = GetObject().Find("Grid"))
    for (size_t i = 0; i < grid->ChildCount(); ++i) {
      RoomChest& chest = grid->Child(i).AddComponent<RoomChest>();
      chest.openSeconds = tuning.openSeconds;
      _chests.push_back(&chest);
    }
  if (engine::Object* row = GetObject().Find("Keys/Row"))
    for (size_t i = 0; i < row->ChildCount(); ++i) {
      ChestRoomKey& key = row->Child(i).AddComponent<ChestRoomKey>();
      key.image = row->Child(i).GetComponent<engine::ui::Image>();
      key.ownedColour = tuning.keyOwnedColour;
      key.emptyColour = tuning.keyEmptyColour;
      keys.push_back(&key);
    }
  // With 9 chests, 8 amounts are needed. A mismatch is only logged: chests without an amount fall
  // back to the base cash and surplus amounts are not used.
  if (tuning.ordinaryCash.size() + 1 != _chests.size())
    engine::log::Error("The chest room has {} chests but {} ordinary cash amounts (assets/meta/gifts.json needs one "
                       "amount for every chest but the best prize's)", _chests.size(), tuning.ordinaryCash.size());
}

void ChestRoom::FindElements() {
  keysCounter = GetObject().Find("Keys");
  noMoreKeysText = GetObject().Find("NoMoreKeys");
  moreKeysButtonGroup = GetObject().Find("MoreKeys");
  moreKeysVideo = Element<engine::ui::Button>("MoreKeys/Video");
  nextButton = Element<engine::ui::Button>("Next");
  bestPrizeIcon = Element<engine::ui::Image>("BestPrize/Icon");
  bestPrizeAmount = Element<engine::ui::Text>("BestPrize/Amount");
  bestPrizeName = Element<engine::ui::Text>("BestPrize/Name");
  bestPrizeBottomLabel = Element<engine::ui::Text>("BestPrize/Label");
  // Kept because SetBestPrizeBottomLabel overwrites the text, and FillChests needs the original
  // wording again.
  if (bestPrizeBottomLabel) allOwnedLabel_ = bestPrizeBottomLabel->text;  // the layout's wording
  bestPrizeFullScreenPanel = GetObject().Find("FullScreen");
  bestPrizeFullScreenName = Element<engine::ui::Text>("FullScreen/Card/Name");
}

void ChestRoom::Awake() {
  const ChestRoomContent* tuning = RoomWiring().tuning;
  BR_ASSERT(tuning, "Call ChestRoom::Configure with the gift content before the chest room is created");
  MakeChestsAndKeys(*tuning);
  FindElements();
  if (moreKeysVideo) wires_.push_back(moreKeysVideo->onClick.Connect([this] { OnMoreKeysClicked(); }));
  if (nextButton) wires_.push_back(nextButton->onClick.Connect([this] { Hide(); }));
  if (auto* skip = Element<engine::ui::Button>("MoreKeys/Skip")) wires_.push_back(skip->onClick.Connect([this] { Hide(); }));
  if (auto* ok = Element<engine::ui::Button>("FullScreen/Card/Ok"))
    wires_.push_back(ok->onClick.Connect([this] { if (bestPrizeFullScreenPanel) bestPrizeFullScreenPanel->SetActive(false); }));
  // Replaces whatever source was there, so SetProbabilitySource takes effect only when called
  // after this.
  _bestPrizeProbability = std::make_unique<DefaultChestRoomBestPrizeProbability>(*tuning);
  gemBaseReward.isCurrency = true;
  gemBaseReward.amount = tuning->baseCash;
  chestClicked_ = RoomChest::Clicked.Connect([this](RoomChest& c) { OnChestClicked(c); });
}

// The event is static and outlives the room, while its callback holds a bare pointer to the room.
void ChestRoom::OnDestroy() { chestClicked_.Disconnect(); }

// The source must not be null; BestPrizeProbability calls it without a check.
void ChestRoom::SetProbabilitySource(std::unique_ptr<IChestRoomBestPrizeProbability> source) {
  _bestPrizeProbability = std::move(source);
}

// Takes at least three keys: 2 held gives false, 3 gives true. Show applies the same test, so it
// does nothing below that.
bool ChestRoom::CanBeOpened() const {
  const KovraBase::IntValue* keysHeld = RoomWiring().playerKeys;
  return keysHeld && keysHeld->Value() > 2;
}

void ChestRoom::SetBestReward(std::optional<ChestRewardData> reward) {
  _bestReward = std::move(reward);
  // Before the chests have been dealt it is enough to store the prize, since Appear deals from it.
  if (IsShown() && appeared_) FillChests();
}

float ChestRoom::BestPrizeProbability() { return _bestPrizeProbability->Get(_numberOfRvUsed); }

bool ChestRoom::HasMoreChestsToOpen() const {
  return std::any_of(_chests.begin(), _chests.end(), [](const RoomChest* c) { return !c->IsOpened(); });
}

void ChestRoom::Show() {
  if (!CanBeOpened()) return;
  BasePanel::Show();
  // Listeners are told before the keys are taken, so they still see the player's full count.
  onOpened.Invoke();
  KovraBase::IntValue& counter = *RoomWiring().playerKeys;
  // The room takes all the keys at once and counts down its own copy. With 5 held, the player's
  // counter goes to 0 and the room starts with 5.
  tempKeyCount = counter.Value();
  counter.SetAndInvoke(0);
  UpdateKeys(tempKeyCount);
}

void ChestRoom::Hide() {
  onClosed.Invoke();
  BasePanel::Hide();
}

// Videos watched and the best prize won count for one visit only, so they start afresh here.
// Routines left from the last visit are stopped, or an old MoreKeysOffer could bring up its
// buttons in this one.
void ChestRoom::OnEnable() {
  if (bestPrizeFullScreenPanel) bestPrizeFullScreenPanel->SetActive(false);
  _numberOfRvUsed = 0;
  _hasGotBestPrize = false;
  appeared_ = false;
  StopAllRoutines();
  StartRoutine(Appear());
}

engine::Routine ChestRoom::Appear() {
  for (RoomChest* c : _chests) {
    c->SetInteractable(false);
    c->SetVisible(false);
  }
  for (engine::Object* o : {keysCounter, noMoreKeysText, moreKeysButtonGroup})
    if (o) o->SetActive(false);
  if (nextButton) nextButton->GetObject().SetActive(false);
  // By the next frame Show has filled tempKeyCount, which the end of this routine reads.
  co_await engine::NextFrame{};
  FillChests();
  appeared_ = true;
  const float step = RoomWiring().tuning->appearStepSeconds;
  for (RoomChest* c : _chests) {
    c->SetVisible(true);
    co_await engine::WaitRealSeconds(step);
  }
  // Chests stay locked until the last one is in, so a tap cannot open one while others are still
  // hidden.
  for (RoomChest* c : _chests) c->SetInteractable(tempKeyCount > 0);
  if (keysCounter && tempKeyCount > 0) keysCounter->SetActive(true);
}

// Builds the prizes in a fixed order, with the best in slot 0 and ordinary cash after it, then
// shuffles and deals them.
void ChestRoom::FillChests() {
  const size_t n = _chests.size();
  if (n == 0) return;
  const ChestRoomContent& tuning = *RoomWiring().tuning;
  std::vector<ChestRewardData> slots(n, gemBaseReward);
  if (_bestReward) {
    slots[0] = *_bestReward;
  } else {
    // Multiplied in 64 bits and capped, so large settings cannot overflow the amount. A base of 50
    // with a multiplier of 10 gives 500.
    slots[0].amount = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(gemBaseReward.amount) * tuning.bestPrizeCashMultiplier, INT32_MAX));
  }
  slots[0].isBestPrize = true;
  // Must come before the shuffle, while slot 0 is still the best prize. It also hides the bottom
  // label, so the label is set after it.
  ShowBestPrizePreview(slots[0]);
  // No item to offer means every item is owned: the preview says so under the cash.
  if (!_bestReward) SetBestPrizeBottomLabel(allOwnedLabel_);
  for (size_t i = 1; i < n; ++i) {
    slots[i].isBestPrize = false;
    // Slot 1 takes amount 0, slot 2 amount 1, and so on; a slot past the end of the list keeps the
    // base cash.
    if (i - 1 < tuning.ordinaryCash.size()) slots[i].amount = tuning.ordinaryCash[i - 1];
  }
  // Fisher-Yates on the shared generator.
  for (size_t i = n - 1; i > 0; --i)
    std::swap(slots[i], slots[static_cast<size_t>(KovraBase::Random::Range(0, static_cast<int>(i) + 1))]);
  // The best-prize flag travels with the data, and OnChestClicked finds the chest by it.
  for (size_t i = 0; i < n; ++i) _chests[i]->SetReward(slots[i]);
}

void ChestRoom::ShowBestPrizePreview(const ChestRewardData& d) {
  const BuyableItem* item = ChestPrizeItem(d);
  ShowRewardLook(bestPrizeIcon, ChestPrizeLook(d));
  if (bestPrizeAmount) {
    bestPrizeAmount->SetText(fmt::format("{}", d.amount));
    bestPrizeAmount->GetObject().SetActive(d.isCurrency);
  }
  if (bestPrizeName) {
    bestPrizeName->SetText(item ? item->ItemName() : "");
    bestPrizeName->GetObject().SetActive(item != nullptr);
  }
  // The card is filled in now and only switched on later, by ShowFullScreen.
  if (bestPrizeFullScreenName) bestPrizeFullScreenName->SetText(item ? item->ItemName() : fmt::format("+{}", d.amount));
  if (bestPrizeBottomLabel) bestPrizeBottomLabel->GetObject().SetActive(false);
  // Comes last, so what the custom reward changes on the room is not overwritten here.
  if (d.isCustom && d.customReward) d.customReward->OnSetAsBestPrize(*this);
}

void ChestRoom::SetBestPrizeBottomLabel(const std::string& label) {
  if (!bestPrizeBottomLabel) return;
  bestPrizeBottomLabel->SetText(label);
  bestPrizeBottomLabel->GetObject().SetActive(true);
}

// Gives -1 for a chest of another room, which OnChestClicked then ignores.
int32_t ChestRoom::IndexOf(const RoomChest& chest) const {
  const auto it = std::find(_chests.begin(), _chests.end(), &chest);
  return it == _chests.end() ? -1 : static_cast<int32_t>(it - _chests.begin());
}

void ChestRoom::OnChestClicked(RoomChest& chest) {
  const int32_t tapped = IndexOf(chest);
  if (tapped < 0 || !IsShown() || tempKeyCount <= 0 || chest.IsOpened()) return;
  std::vector<ChestSlot> slots;
  for (const RoomChest* c : _chests) slots.push_back({c->IsOpened(), c->Data().isBestPrize});
  const ChestOpening outcome =
      DecideChestOpening(slots, tapped, _hasGotBestPrize, BestPrizeProbability(), KovraBase::Random::Source());
  if (outcome.wonBestPrize) {
    engine::log::Info("Get best reward");
    _hasGotBestPrize = true;
  }
  // The swap must come before Open, which pays whatever the chest holds at that moment.
  if (outcome.swapWith >= 0) {
    RoomChest& other = *_chests[static_cast<size_t>(outcome.swapWith)];
    // A copy, because the next line overwrites the tapped chest's data.
    const ChestRewardData mine = chest.Data();
    chest.SetReward(other.Data());
    other.SetReward(mine);
    engine::log::Info("Swapped chest {} with {}", chest.GetObject().Name(), other.GetObject().Name());
  }
  chest.Open();
  if (chest.Data().isBestPrize) ShowFullScreen(chest.Data());
  tempKeyCount -= 1;
  UpdateKeys(tempKeyCount);
}

// Only assets and custom rewards that ask for it are announced; for cash the panel is switched
// off.
void ChestRoom::ShowFullScreen(const ChestRewardData& d) {
  const bool announce = d.isAsset || (d.isCustom && d.customReward && d.customReward->ShowFullScreenRewardUnlock());
  if (bestPrizeFullScreenPanel) bestPrizeFullScreenPanel->SetActive(announce);
}

void ChestRoom::UpdateKeys(int32_t count) {
  // Opened chests are enabled as well; Click ignores them. Before the chests have appeared all
  // stay locked, which matters when Show calls this.
  for (RoomChest* c : _chests) c->SetInteractable(count > 0 && appeared_);
  if (count <= 0) {
    if (keysCounter) keysCounter->SetActive(false);
    // Out of keys: with every chest open there is nothing left to sell keys for, so Next appears
    // at once.
    if (!HasMoreChestsToOpen()) {
      if (nextButton) nextButton->GetObject().SetActive(true);
    } else {
      StartRoutine(MoreKeysOffer());
    }
    return;
  }
  if (keysCounter) keysCounter->SetActive(appeared_);
  if (moreKeysButtonGroup) moreKeysButtonGroup->SetActive(false);
  // Icon j stands for key j + 1. With 2 keys the first two icons are filled, the third is empty
  // and any beyond it are hidden. With 5 every icon in the row is shown and the first five are
  // filled.
  for (size_t j = 0; j < keys.size(); ++j) {
    const auto held = static_cast<int32_t>(j) + 1;
    keys[j]->SetOwned(count >= held);
    keys[j]->GetObject().SetActive(static_cast<int32_t>(j) < kChestKeysShownNormally || count > kChestKeysShownNormally);
  }
}

engine::Routine ChestRoom::MoreKeysOffer() {
  if (noMoreKeysText) noMoreKeysText->SetActive(false);
  co_await engine::NextFrame{};
  if (noMoreKeysText) noMoreKeysText->SetActive(true);
  co_await engine::WaitRealSeconds(kChestNoKeysNoticeSeconds);
  // Asked only after the notice, so the answer is up to date. If no video is ready, Next appears
  // instead and the player can still leave.
  if (Hub::IsADReady(kMoreKeysVideo)) {
    if (moreKeysButtonGroup) moreKeysButtonGroup->SetActive(true);
    if (moreKeysVideo) moreKeysVideo->interactable = true;
  } else if (nextButton) {
    nextButton->GetObject().SetActive(true);
  }
}

void ChestRoom::OnMoreKeysClicked() {
  // Locked until the video reports back, so a second tap cannot request another one.
  if (moreKeysVideo) moreKeysVideo->interactable = false;
  engine::Ref<ChestRoom> self(this);
  Hub::ShowRewardVideo(kMoreKeysVideo, [self](bool ok) {
    ChestRoom* room = self.Get();
    // The room may have been closed or destroyed while the video ran; the result is then dropped.
    if (!room || !room->IsShown()) return;
    if (room->moreKeysVideo) room->moreKeysVideo->interactable = true;
    // After a failed video the offer stays up with its button working again, and no keys are
    // given.
    if (!ok) return;
    room->tempKeyCount = RoomWiring().tuning->moreKeysCount;
    // Raises the chance for the coming taps: 1 selects chanceOneVideo, 2 or more the random range.
    room->_numberOfRvUsed += 1;
    if (room->noMoreKeysText) room->noMoreKeysText->SetActive(false);
    room->UpdateKeys(room->tempKeyCount);
  });
}

// Names the element to tap next, as a path below the room's root, or nothing while the room is
// busy. The full-screen card comes first, then an unopened chest while keys remain, then the video
// offer, and Next last.
std::string ChestRoom::PilotChoice() const {
  if (!IsShown() || !appeared_) return {};
  if (bestPrizeFullScreenPanel && bestPrizeFullScreenPanel->ActiveSelf()) return "FullScreen/Card/Ok";
  if (tempKeyCount > 0) {
    for (const RoomChest* c : _chests)
      if (!c->IsOpened() && c->Interactable()) return "Grid/" + c->GetObject().Name();
    return {};
  }
  if (moreKeysButtonGroup && moreKeysButtonGroup->ActiveSelf() && moreKeysVideo && moreKeysVideo->interactable)
    return "MoreKeys/Video";
  if (nextButton && nextButton->GetObject().ActiveSelf()) return "Next";
  return {};
}
