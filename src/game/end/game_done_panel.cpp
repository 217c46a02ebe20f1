/*
 * Shows a level's income live while the player climbs, then runs the end of the level as one
 * routine. Wealth, multiplier count and level type come from the wiring, the cash balance from the
 * save. When the flow starts, these fix `earnings`, which the offers multiply and CreditAndCount
 * hands to the save. The follow-up screens come after that, and OnNextClicked ends the flow. Show
 * must come before StartEndFlow and resets the flags that let the flow and the credit happen once
 * per showing. Waiting steps poll state that clicks and other screens change, such as isDone.
 */
#include "game/end/game_done_panel.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/catalogue/meta_data.h"
#include "game/channel/vesk_channel.h"
#include "game/core/game_mode.h"
#include "game/core/misc_math.h"
#include "game/end/end_channel.h"
#include "game/end/end_flow_follow_ups.h"
#include "game/end/end_flow_tuning.h"
#include "game/end/game_done_money.h"
#include "game/end/multiply_games.h"
#include "game/progress/album_content.h"
#include "game/progress/save_game_manager.h"

namespace {

// One wiring for the process, shared by panels of this class. Its pointers may be null: wealth and
// multiplier count then read as 0, and the level counts as a normal one.
GameDonePanel::Wiring gGameDoneWiring;

// Clamps instead of wrapping: 2000000000 times 2 is 4000000000 in 64 bits and comes out as
// 2147483647.
int32_t Saturated(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Null while no save manager is registered; the two readers below then answer level 1 and cash 0.
SaveGameManager* Save() { return SaveGameManager::InstanceIfRegistered(); }
int32_t CurrentLevelOfSave() { return Save() ? Save()->CurrentLevel() : 1; }
int32_t CashOfSave() { return Save() ? Save()->Cash() : 0; }

}  // namespace

// Rounds before multiplying, unlike the live display. Wealth 10.5 with 2 multipliers gives 10 * 3
// = 30, while the live number is 31.5 and shows as 32.
int32_t EarningsOf(float wealth, int32_t multipliersCollected) {
  return Multiplied(KovraBase::MiscMath::RoundToEvenInt(wealth), multipliersCollected + 1);
}

int32_t Multiplied(int32_t earnings, int32_t multiplier) {
  return Saturated(static_cast<int64_t>(earnings) * multiplier);
}

// An item that cannot be bought comes first, then a buyable one, the cheapest locked of its kind
// in both cases. The result points at the item's own reward and is null when nothing is locked, so
// callers must accept null.
const ChestRewardData* BestChestReward(const MetaData* catalogue) {
  if (!catalogue) return nullptr;
  if (BuyableItem* item = catalogue->GetCheapestLockedNotBuyableItem()) return &item->ChestReward();
  if (BuyableItem* item = catalogue->GetCheapestLockedBuyableItem()) return &item->ChestReward();
  return nullptr;
}

// Call it before Show, which connects to the wired values; a later call does not move listeners
// that are already connected.
void GameDonePanel::Wire(const Wiring& wiring) { gGameDoneWiring = wiring; }

void GameDonePanel::DeclareElements() {
  using K = engine::ui::ElementKind;
  // The Bind methods look these paths up again by string, so a renamed element has to change here,
  // there and in the layout.
  engine::ui::RequireElements(kLayout, {{"Income", K::Text},
                                        {"Income/Badge", K::Image},
                                        {"Income/Badge/Text", K::Text},
                                        {"Cash", K::Rect},
                                        {"Cash/Amount", K::Text},
                                        {"Cash/Piggy", K::Rect},
                                        {"Cash/Piggy/Body", K::Rect},
                                        {"Cash/Piggy/Coin", K::Image},
                                        {"Complete", K::Image},
                                        {"Shade", K::Image},
                                        {"Continue", K::Button},
                                        {"Extra/Basic/Claim", K::Button},
                                        {"Extra/TapTime/Claim", K::Button},
                                        {"Extra/TapTime/Meter/Bar", K::Image},
                                        {"Extra/TapTime/Meter/Zones", K::Rect},
                                        {"Extra/TapTime/Meter/Needle", K::Image},
                                        {"Extra/Wheel/Face", K::Rect},
                                        {"Extra/Wheel/Face/Labels", K::Rect},
                                        {"Extra/Wheel/Needle", K::Rect},
                                        {"Extra/Wheel/Spin", K::Button},
                                        {"Extra/NoThanks", K::Button},
                                        {"Bonus/Choice", K::Button},
                                        {"Bonus/Continue", K::Button}});
}

// --- Made once ---------------------------------------------------------------------------------

void GameDonePanel::Awake() {
  // Binding adds components and connects clicks, so running it a second time would double both.
  BindElements();
  BindGames();
}

void GameDonePanel::BindElements() {
  if (auto* text = Element<engine::ui::Text>("Income")) {
    income = &text->GetObject().AddComponent<GameDoneIncome>();
    income->text = text;
    incomeRect_ = text->GetObject().GetComponent<engine::ui::RectTransform>();
  }
  if (incomeRect_) {
    // The layout's own place is the left one, beside the cash; the middle one keeps its height and
    // sets x to 0. Show uses the middle, and the flow moves the income left after the offers.
    leftPos = incomeRect_->offset;
    midPos = {0.0f, leftPos.y};
  }
  if (auto* badge = Element<engine::ui::Image>("Income/Badge")) multiplier = &badge->GetObject();
  multiText = Element<engine::ui::Text>("Income/Badge/Text");
  if (auto* cashRoot = Element<engine::ui::RectTransform>("Cash")) cash = &AddNetWorthDisplay(cashRoot->GetObject());
  if (auto* banner = Element<engine::ui::Image>("Complete")) complete = &banner->GetObject();
  if (auto* shade = Element<engine::ui::Image>("Shade")) shade_ = &shade->GetObject();
  norContinue = Element<engine::ui::Button>("Continue");
  OnClick(norContinue, [this] { SetDone(); });
}

// A button's click calls `onClick` for as long as the panel lives.
void GameDonePanel::OnClick(engine::ui::Button* button, std::function<void()> onClick) {
  if (button) wires_.push_back(button->onClick.Connect(std::move(onClick)));
}

// Each game is optional: a Bind helper that finds no root leaves its pointer null, and the
// container loop and button list below allow for that. Both must follow the three helpers, which
// set the pointers they read.
void GameDonePanel::BindGames() {
  if (auto* extraRoot = Element<engine::ui::RectTransform>("Extra")) {
    GameDoneExtraMultiplier& extra = extraRoot->GetObject().AddComponent<GameDoneExtraMultiplier>();
    extraMultiplier = &extra;
    extra.noThanksBtn = Element<engine::ui::Button>("Extra/NoThanks");
    OnClick(extra.noThanksBtn, [&extra] { extra.OnNoThanks(); });
    BindBasic(extra);
    BindTapTime(extra);
    BindWheel(extra);
    for (GameDoneMultiplyBase* g : {static_cast<GameDoneMultiplyBase*>(extra.basic),
                                    static_cast<GameDoneMultiplyBase*>(extra.tapTime),
                                    static_cast<GameDoneMultiplyBase*>(extra.wheel)})
      if (g) g->container = &extra;
    // Entries are null where the layout lacks a game or its button.
    extra.buttons = {extra.noThanksBtn, extra.basic ? extra.basic->claimBtn : nullptr,
                     extra.tapTime ? extra.tapTime->claimBtn : nullptr, extra.wheel ? extra.wheel->spinBtn : nullptr};
  }
  if (auto* bonusRoot = Element<engine::ui::RectTransform>("Bonus")) {
    auto& bonus = bonusRoot->GetObject().AddComponent<GameDoneBonusMultiplier>();
    bonus.choiceButton = Element<engine::ui::Button>("Bonus/Choice");
    bonus.countinueBtn = Element<engine::ui::Button>("Bonus/Continue");
    OnClick(bonus.choiceButton, [&bonus] { bonus.OnTapTimingClicked(); });
    OnClick(bonus.countinueBtn, [&bonus] { bonus.OnContinueClicked(); });
    bonusMultiplier = &bonus;
  }
}

void GameDonePanel::BindBasic(GameDoneExtraMultiplier& extra) {
  auto* root = Element<engine::ui::RectTransform>("Extra/Basic");
  if (!root) return;
  auto& basic = root->GetObject().AddComponent<GameDoneMultiplyBasic>();
  basic.claimBtn = Element<engine::ui::Button>("Extra/Basic/Claim");
  OnClick(basic.claimBtn, [&basic] { basic.OnClaimClicked(); });
  extra.basic = &basic;
}

void GameDonePanel::BindTapTime(GameDoneExtraMultiplier& extra) {
  auto* root = Element<engine::ui::RectTransform>("Extra/TapTime");
  if (!root) return;
  auto& tap = root->GetObject().AddComponent<GameDoneMultiplyTapTime>();
  tap.claimBtn = Element<engine::ui::Button>("Extra/TapTime/Claim");
  // The meter component sits on the game's root, while its parts are looked up under the "Meter"
  // child.
  tap.animator = &root->GetObject().AddComponent<TapTimeMeter>();
  if (engine::Object* meter = root->GetObject().Find("Meter")) tap.animator->Bind(*meter);
  OnClick(tap.claimBtn, [&tap] { tap.OnClaimClicked(); });
  extra.tapTime = &tap;
}

void GameDonePanel::BindWheel(GameDoneExtraMultiplier& extra) {
  auto* root = Element<engine::ui::RectTransform>("Extra/Wheel");
  if (!root) return;
  auto& wheel = root->GetObject().AddComponent<GameDoneMultiplyWheel>();
  wheel.wheel = Element<engine::ui::RectTransform>("Extra/Wheel/Face");
  if (wheel.wheel) wheel.face = &wheel.wheel->GetObject().AddComponent<WheelFace>();
  if (auto* needle = Element<engine::ui::RectTransform>("Extra/Wheel/Needle")) {
    wheel.needle = &needle->GetObject().AddComponent<WheelNeedle>();
    wheel.needle->colour = {1.0f, 1.0f, 1.0f, 1.0f};
  }
  wheel.spinBtn = Element<engine::ui::Button>("Extra/Wheel/Spin");
  // Called once face, needle and spin button are assigned; assign further parts above this line.
  wheel.Bind();
  OnClick(wheel.spinBtn, [&wheel] { wheel.OnSpinClicked(); });
  extra.wheel = &wheel;
}

// --- Shown at goal entry -----------------------------------------------------------------------

bool GameDonePanel::IsBonusLevel() const {
  return gGameDoneWiring.currentLevelType && gGameDoneWiring.currentLevelType->Value() == LevelType::Bonus;
}
float GameDonePanel::Wealth() const { return gGameDoneWiring.wealth ? gGameDoneWiring.wealth->Value() : 0.0f; }
int32_t GameDonePanel::MultipliersCollected() const {
  return gGameDoneWiring.multipliersCollected ? gGameDoneWiring.multipliersCollected->Value() : 0;
}

void GameDonePanel::Show() {
  BasePanel::Show();
  if (complete) complete->SetActive(false);
  if (shade_) shade_->SetActive(false);
  if (norContinue) norContinue->GetObject().SetActive(false);
  EndFlowFollowUps::Current().HideFollowUps();
  // The listeners come after the current values: the badge shows the run's count and the income
  // follows the wealth from the first frame, not from the next pickup.
  if (gGameDoneWiring.multipliersCollected)
    multiplierListener_ = gGameDoneWiring.multipliersCollected->Connect([this](const int32_t& n) { multiplierCollected(n); });
  if (gGameDoneWiring.wealth)
    wealthListener_ = gGameDoneWiring.wealth->Connect([this](const float& w) { OnWealtUpdated(w); });
  ShowBadge(MultipliersCollected());
  if (incomeRect_) incomeRect_->offset = midPos;
  SetIncomeVisible(true);
  // A bonus level opens at 0 because its income is counted up when the flow starts. Otherwise one
  // collected multiplier doubles the wealth, two triple it.
  if (income) income->SetValue(IsBonusLevel() ? 0.0f : Wealth() * static_cast<float>(MultipliersCollected() + 1));
  SetCashVisible(false);
  if (extraMultiplier) extraMultiplier->Hide();
  if (bonusMultiplier) bonusMultiplier->Hide();
  isDone = false;
  earnings = 0;
  // Clearing these lets the next level start its own flow and credit its own income; without it
  // the second level shown would be refused.
  flowStarted_ = flowRunning_ = credited_ = false;
}

void GameDonePanel::Hide() {
  BasePanel::Hide();
  // Assigning an empty connection drops the listener, so a hidden panel no longer follows the run.
  // Show connects again.
  wealthListener_ = {};
  multiplierListener_ = {};
  flowRunning_ = false;
  // A game left mid-spin, or a bank mid-fill, must not go on ticking behind the next screen.
  if (extraMultiplier) extraMultiplier->Hide();
  if (bonusMultiplier) bonusMultiplier->Hide();
  if (cash && cash->piggyBank) cash->piggyBank->SetFill(false);
  EndChannel::HideNativeAd();
}

// The label is the factor, not the count: 2 collected shows "*3". With none collected the badge is
// hidden, though its text is still set to "*1".
void GameDonePanel::ShowBadge(int32_t amount) {
  badgeCount_ = amount;
  if (multiplier) multiplier->SetActive(amount > 0);
  if (!multiText) return;
  char buffer[16];
  const auto end = fmt::format_to_n(buffer, sizeof buffer, "*{}", amount + 1);
  multiText->SetText(std::string_view(buffer, end.size));
}

// The same product as in OnWealtUpdated, but with the punch, so only a pickup makes the number
// jump and not each change of wealth.
void GameDonePanel::multiplierCollected(const int32_t& amount) {
  ShowBadge(amount);
  if (income) income->SetValueAfterMultiply(Wealth() * static_cast<float>(amount + 1));
}

void GameDonePanel::OnWealtUpdated(const float& w) {
  if (income) income->SetValue(static_cast<float>(MultipliersCollected() + 1) * w);
}

void GameDonePanel::SetIncomeVisible(bool on) {
  if (income) income->GetObject().SetActive(on);
}

// Both displays, the cash showing the balance now (a follow-up screen may have changed it).
void GameDonePanel::SetMoneyVisible(bool on) {
  SetCashVisible(on);
  SetIncomeVisible(on);
  if (on && cash) cash->SetValue(static_cast<float>(CashOfSave()));
}

void GameDonePanel::SetCashVisible(bool on) {
  if (cash) cash->GetObject().SetActive(on);
}

// Ends the wait in ContinueButton. When IsOppo holds, the ad has already been asked for early in
// the flow, so it is not asked for again here.
void GameDonePanel::SetDone() {
  isDone = true;
  if (!EndChannel::IsOppo()) EndChannel::ShowAdIfOnInLevel(VeskVideoStr::level_win, CurrentLevelOfSave());
}

// Names the element to press next as a path in this layout, or nothing while the player has to
// wait. An open offer hides Continue from the answer even when it has no choice itself. The games
// answer relative to their own root, so "NoThanks" becomes "Extra/NoThanks".
std::string GameDonePanel::PilotChoice() const {
  if (extraMultiplier && extraMultiplier->GetObject().ActiveSelf()) {
    const std::string c = extraMultiplier->PilotChoice();
    return c.empty() ? c : "Extra/" + c;
  }
  if (bonusMultiplier && bonusMultiplier->GetObject().ActiveSelf()) {
    const std::string c = bonusMultiplier->PilotChoice();
    return c.empty() ? c : "Bonus/" + c;
  }
  // After the click isDone is true, so the button is not named a second time.
  if (norContinue && norContinue->GetObject().ActiveSelf() && !isDone) return "Continue";
  return "";
}

// --- The flow ----------------------------------------------------------------------------------

void GameDonePanel::StartEndFlow(bool playerReachedGoal) {
  // A second routine would multiply `earnings` again and raise OnNextClicked twice.
  if (flowStarted_) {
    engine::log::Warning("GameDonePanel: the end flow already ran for this level; the second start is ignored");
    return;
  }
  // Checked before flowStarted_ is set, so a refused start can be repeated once the panel is
  // shown.
  if (!IsShown()) {
    engine::log::Error("GameDonePanel: StartEndFlow on a hidden panel; show it first (LevelMode::RunEndFlow does)");
    return;
  }
  flowStarted_ = flowRunning_ = true;
  if (shade_) shade_->SetActive(true);
  StartRoutine(StartEndFlowCo(playerReachedGoal));
}

// The order of the steps matters: the offers must finish changing `earnings` before the credit,
// and the chest room comes before it so that the count starts from the balance that room leaves
// behind.
engine::Routine GameDonePanel::StartEndFlowCo(bool playerReachedGoal) {
  const EndFlowTuning& t = EndTuning();
  const bool bonus = IsBonusLevel();
  earnings = EarningsOf(Wealth(), MultipliersCollected());
  // From here the income is fixed: a later wealth change must not rewrite the display.
  wealthListener_ = {};
  multiplierListener_ = {};
  // Replaces the live product with the rounded earnings; a bonus level goes back to 0, from where
  // CountUp climbs to the same amount.
  if (income) income->SetValue(bonus ? 0.0f : static_cast<float>(earnings));
  if (bonus) {
    if (gGameDoneWiring.bonusMoneyPileCount) gGameDoneWiring.bonusMoneyPileCount->SetAndInvoke(t.bonusMoneyPileCount);
    if (income) co_await income->CountUp(t.bonusCountUpSeconds, static_cast<float>(earnings));
    co_await engine::WaitSeconds{t.bonusCountUpWait};
  } else {
    co_await engine::WaitSeconds{t.normalLevelWait};
  }
  EndChannel::ShowNativeAd();
  if (EndChannel::IsOppo()) EndChannel::ShowAdIfOnInLevel(VeskVideoStr::game_win, CurrentLevelOfSave());
  co_await MultiplierOffer(playerReachedGoal, bonus);
  // Makes room for the cash, which CreditAndCount is about to show.
  if (incomeRect_) incomeRect_->offset = leftPos;
  co_await ChestRoomStep();
  co_await CreditAndCount();
  co_await FollowUp(bonus);
  if (bonus) co_return;  // the bonus level's continue has raised OnNextClicked
  co_await CollectiblesStep();
  EndFlowFollowUps& next = EndFlowFollowUps::Current();
  // With bonusOfferEvery at 5 the offer comes on levels 4, 9 and 14. The setting is a divisor and
  // must not be 0.
  if ((CurrentLevelOfSave() + 1) % t.bonusOfferEvery == 0 && next.HasBonusLevelOffer()) {
    next.ShowBonusLevelOffer();
    co_await engine::WaitUntil([&next] { return next.BonusLevelOfferDone(); });
  }
  // Cleared before the event, so its handlers already find the flow finished.
  flowRunning_ = false;
  OnNextClicked.Invoke();
}

engine::Routine GameDonePanel::MultiplierOffer(bool playerReachedGoal, bool bonus) {
  const EndFlowTuning& t = EndTuning();
  // The bonus game needs a bonus level, a reached goal and a ready video. If one of these fails, a
  // bonus level goes on to the ordinary extra offer below.
  if (bonus && playerReachedGoal && bonusMultiplier && EndChannel::IsVideoReady(VeskVideoStr::mission_qelt)) {
    GameDoneBonusMultiplier* offer = bonusMultiplier;
    offer->Show();
    // The value is known before the game is done, so the income is multiplied and punches while
    // the offer is still open. Earnings of 120 with a value of 3 become 360.
    co_await engine::WaitUntil([offer] { return offer->HasValue(); });
    earnings = Multiplied(earnings, offer->Value());
    if (income) income->SetValueAfterMultiply(static_cast<float>(earnings));
    co_await engine::WaitUntil([offer] { return offer->Done(); });
    co_return;
  }
  // Without a ready video there is no offer, and `earnings` stays as it is.
  if (!extraMultiplier || !EndChannel::IsVideoReady(VeskVideoStr::level_win_qelt)) co_return;
  GameDoneExtraMultiplier* extra = extraMultiplier;
  extra->Show();
  co_await engine::WaitUntil([extra] { return extra->Done(); });
  const int32_t m = extra->Multiplier();
  // A multiplier of 1 leaves the income alone, so the punch and the pause to look at it are
  // skipped.
  if (m != 1) {
    earnings = Multiplied(earnings, m);
    if (income) income->SetValueAfterMultiply(static_cast<float>(earnings));
    co_await engine::WaitSeconds{t.multipliedWait};
  }
  extra->Hide();
  co_await engine::WaitSeconds{t.offerHiddenWait};
}

engine::Routine GameDonePanel::ChestRoomStep() {
  EndFlowFollowUps& next = EndFlowFollowUps::Current();
  // Leaves before anything is hidden, so a level without a chest room shows no flicker of income
  // or ad.
  if (!next.CanOpenChestRoom()) co_return;
  SetIncomeVisible(false);
  EndChannel::HideNativeAd();
  next.ShowChestRoom(BestChestReward(gGameDoneWiring.catalogue));
  co_await engine::WaitWhile([&next] { return next.ChestRoomActive(); });
  EndChannel::ShowNativeAd();
  // The room may have changed the balance. The cash is still hidden at this point, so the new
  // number appears without a jump.
  if (cash) cash->SetValue(static_cast<float>(CashOfSave()));
  SetIncomeVisible(true);
}

engine::Routine GameDonePanel::CreditAndCount() {
  const EndFlowTuning& t = EndTuning();
  if (cash) cash->SetValue(static_cast<float>(CashOfSave()));  // the balance before the credit
  EndFlowFollowUps& next = EndFlowFollowUps::Current();
  // Decided before the credit sets credited_, since afterwards this test would be false.
  const bool board = !credited_ && next.HasLeaderboard();
  // Has to come before the credit: the board's rows start from the save's net worth and later
  // count to the new one, so preparing it afterwards would leave nothing to count.
  if (board) next.PrepareLeaderboard();
  // credited_ keeps the income from being paid twice within one showing. `save` is also in scope
  // in the else branch, which reports a null one; the flow goes on either way.
  if (SaveGameManager* save = Save(); save && !credited_) {
    save->MoneyCollected(earnings);
    credited_ = true;
  } else if (!save) {
    engine::log::Error("GameDonePanel: no save manager; the income of {} is not credited", earnings);
  }
  if (complete) complete->SetActive(true);
  co_await engine::WaitSeconds{t.creditedWait};
  SetCashVisible(true);
  co_await engine::WaitSeconds{t.cashShownWait};
  const float seconds = t.CountSeconds(static_cast<float>(earnings));
  // Started without waiting, so the income runs down while the cash runs up. Both take the same
  // time and end together.
  if (income) income->StartRoutine(income->CountDown(seconds));
  // The target is read after the credit, the start was set before it: with 1000 then and 1360 now,
  // the cash counts from 1000 to 1360.
  if (cash) co_await cash->AnimateValue(static_cast<float>(CashOfSave()), seconds);
  co_await engine::WaitSeconds{t.countedWait};
  if (!board) co_return;
  // The board's card reaches down where the native ad stands: the ad steps aside, as for the
  // chest room.
  EndChannel::HideNativeAd();
  next.ShowLeaderboard(seconds);
  // The board reports when it is done; it then stays up for a short wait before it is hidden and
  // the ad returns.
  co_await engine::WaitUntil([&next] { return next.LeaderboardDone(); });
  co_await engine::WaitSeconds{t.leaderboardCloseWait};
  next.HideLeaderboard();
  EndChannel::ShowNativeAd();
}

engine::Routine GameDonePanel::ContinueButton() {
  // Reset before the button appears, so that only a click from now on ends the wait and not one
  // left over from earlier.
  isDone = false;
  if (norContinue) norContinue->GetObject().SetActive(true);
  co_await engine::WaitUntil([this] { return isDone; });
  if (norContinue) norContinue->GetObject().SetActive(false);
}

// Picks one way on. A bonus level shows Continue and raises OnNextClicked here. Otherwise the gift
// screen follows a Continue click, the buy screen opens at once without one, and if neither
// applies Continue stands alone. A gift whose video is not ready gives way to the buy screen.
engine::Routine GameDonePanel::FollowUp(bool bonus) {
  EndFlowFollowUps& next = EndFlowFollowUps::Current();
  if (bonus) {
    co_await ContinueButton();
    flowRunning_ = false;
    OnNextClicked.Invoke();
    co_return;
  }
  if (next.CanShowGiftScreen() && EndChannel::IsVideoReady(VeskVideoStr::gift_qelt)) {
    co_await ContinueButton();
    SetMoneyVisible(false);
    next.ShowGiftScreen();
    co_await engine::WaitWhile([&next] { return next.GiftScreenActive(); });
    // Turning the money back on also reads the balance again, so a purchase or gift shows in the
    // cash.
    SetMoneyVisible(true);
  } else if (next.CanShowBuyItemScreen()) {
    // The cards stand where the income and the cash are: they step aside, as for the gift.
    SetMoneyVisible(false);
    next.ShowBuyItemScreen();
    co_await engine::WaitWhile([&next] { return next.BuyItemScreenActive(); });
    SetMoneyVisible(true);
  } else {
    co_await ContinueButton();
  }
}

engine::Routine GameDonePanel::CollectiblesStep() {
  EndFlowFollowUps& next = EndFlowFollowUps::Current();
  SaveGameManager* save = Save();
  const AlbumContent* album = gGameDoneWiring.album;
  // All four conditions are checked before anything is hidden, so a skipped step leaves the screen
  // as it was.
  if (!save || !album || !save->HasCollectibleToUnlock() || !next.HasCollectiblesStep()) co_return;
  // The step needs the whole screen. Banner, badge and money are not brought back afterwards; the
  // next Show sets them up anew.
  if (complete) complete->SetActive(false);
  if (multiplier) multiplier->SetActive(false);
  SetIncomeVisible(false);
  SetCashVisible(false);
  next.RunCollectibles(album->progressPerLevel);
  co_await engine::WaitUntil([&next] { return next.CollectiblesDone(); });
  next.HideCollectibles();
}

// --- Pictures ----------------------------------------------------------------------------------

bool GameDonePanel::ShowPreview(const std::string& state) {
  Show();
  if (shade_) shade_->SetActive(true);  // every state pictured is one of the flow's
  const float sampleIncome = 366.0f;
  if (state == "count") {
    if (incomeRect_) incomeRect_->offset = leftPos;
    // A count caught at 45 percent: the income shows 201 (201.3) and the cash 1415 (1414.7),
    // together 1250 + 366.
    if (income) income->SetValue(sampleIncome * 0.55f);
    if (complete) complete->SetActive(true);
    SetCashVisible(true);
    if (cash) cash->SetValue(1250.0f + sampleIncome * 0.45f);
    if (cash && cash->piggyBank) cash->piggyBank->SetFill(true);
    ShowBadge(2);
    return true;
  }
  if (income) income->SetValue(sampleIncome);
  ShowBadge(2);
  if (state == "bonus") {
    if (bonusMultiplier) bonusMultiplier->Show();
    return bonusMultiplier != nullptr;
  }
  // Each name maps to a level for which GameFor returns that game; 0 marks an unknown name.
  const int32_t level = state == "basic" ? 1 : state == "taptime" ? 2 : state == "wheel" ? 3 : 0;
  if (level == 0 || !extraMultiplier) return false;
  extraMultiplier->Show();
  // Show has already picked a game for itself. That one is switched off before the requested one
  // takes its place, or both would be visible. GameFor must return a game here, since its result
  // is used unchecked.
  extraMultiplier->currentMultiplier->GetObject().SetActive(false);
  extraMultiplier->currentMultiplier = extraMultiplier->GameFor(level);
  extraMultiplier->currentMultiplier->GetObject().SetActive(true);
  extraMultiplier->currentMultiplier->Init();
  extraMultiplier->SetButtonsActive(true);
  return true;
}
