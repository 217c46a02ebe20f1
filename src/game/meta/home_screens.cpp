/*
 * Lets the player buy island items with cash or unlock them by video, from the overlay around the
 * island, its sheet of two cards, or the screen with the same two cards. The shared MetaWiring
 * supplies the catalogue, delays and island, and is read afresh at each use. ChooseOfferedPair
 * picks the items and the cards show them; a card whose item is obtained saves, then raises
 * ButtonClicked, on which its screen turns the island to that item. The overlay also keeps a video
 * button over each unbought item's marker, moved every LateUpdate. The found elements may be null,
 * and the helpers below tolerate that.
 */
#include "game/meta/home_screens.h"

#include <algorithm>

#include <fmt/format.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/camera/camera_rig.h"
#include "engine/camera/virtual_camera.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/catalogue/meta_data.h"
#include "game/core/random.h"
#include "game/level/level.h"
#include "game/meta/island.h"
#include "game/progress/save_game_manager.h"
#include "game/run/level_mode.h"
#include "game/ui/hub_services.h"
#include "game/ui/main_panel.h"
#include "game/channel/vesk_manager.h"

namespace {

// Floated by OnBuy when the item cannot be afforded; it tells the player that the balance is too
// low.
constexpr const char* kNotEnoughCash = "您的存款不足!";

// The one wiring, built on first use, so it exists whatever the order of start-up. Before
// SetMetaWiring runs, readers get a default one, hence their checks for null.
MetaWiring& WiringSlot() {
  static MetaWiring wiring;
  return wiring;
}

// Finds a component by path below root. A wrong path or a missing component logs an error and
// gives null instead of stopping, so callers must test the result.
template <class T>
T* Below(const engine::Object& root, std::string_view path) {
  engine::Object* o = root.Find(path);
  T* t = o ? o->GetComponent<T>() : nullptr;
  if (!t) engine::log::Error(fmt::format("The screen element {}/{} is missing (its layout under assets/ui/layouts)", root.Name(), path));
  return t;
}

void SetShown(engine::Object* o, bool on) {
  if (o) o->SetActive(on);
}
template <class T>
void SetShown(T* c, bool on) {
  if (c) c->GetObject().SetActive(on);
}
// Asks about the whole hierarchy: an element that is itself on but has a parent switched off
// counts as not shown.
template <class T>
bool Shown(const T* c) {
  return c && c->GetObject().ActiveInHierarchy();
}

// Keeps the connection in the owner's list, which must live as long as the handler should be
// reachable. A null button is skipped.
template <class Fn>
void Wire(engine::ui::Button* b, std::vector<engine::Connection>& into, Fn fn) {
  if (b) into.push_back(b->onClick.Connect(std::move(fn)));
}

void ClearChildren(engine::Object& o) {
  for (size_t i = 0; i < o.ChildCount(); ++i) o.GetScene().Destroy(&o.Child(i));
}

SaveGameManager* Save() { return SaveGameManager::InstanceIfRegistered(); }

// Getting an item is worth writing down at once: a crash right after must not lose it.
void SaveNow() {
  if (SaveGameManager* s = Save()) s->SaveAndSync();
}

// Sets the flag that BuyItemScreen::ShowInterstitial reads after Continue: on when that screen
// opens, off once a video has unlocked an item.
void SetFinalChapin(bool on) {
  if (VeskManager* v = VeskManager::Instance()) v->ShowFinalChapin = on;
}

// Fills both cards from the offered pair (the screens' common ChooseItems).
template <class Card>
void FillCards(Card* first, Card* second) {
  const MetaData* meta = CurrentMetaWiring().metaData;
  if (!meta) return;
  const std::vector<BuyableItem*> purchasable = meta->GetPurchasableItems().ToVector();
  if (purchasable.empty()) return;  // the cards stay as they are
  // The first card takes the cheapest item for cash, the second takes one of the dearest for a
  // video. With a single purchasable item the pair has no second, and that card is hidden; SetItem
  // switches it on again on a later fill.
  const OfferedPair pair = ChooseOfferedPair(*meta, CurrentMetaWiring().secondAmongDearest);
  if (first && pair.first) first->SetItem(*pair.first, false);
  if (second) {
    if (pair.second) second->SetItem(*pair.second, true);
    else SetShown(second, false);
  }
}

}  // namespace

void SetMetaWiring(MetaWiring wiring) { WiringSlot() = std::move(wiring); }
const MetaWiring& CurrentMetaWiring() { return WiringSlot(); }

// An island source in the wiring takes precedence, even when it returns null; otherwise the island
// comes from the level of the current level mode. Any missing link gives null, which callers must
// handle.
Island* CurrentIsland() {
  const MetaWiring& w = CurrentMetaWiring();
  if (w.island) return w.island();
  LevelMode* mode = w.levelMode ? w.levelMode() : nullptr;
  LevelBase* level = mode ? mode->Level() : nullptr;
  engine::Object* o = level ? level->GetIsland() : nullptr;
  return o ? o->GetComponent<Island>() : nullptr;
}

// --- The offered pair ----------------------------------------------------------------------

BuyableItem* FindFirstItem(const std::vector<BuyableItem*>& items) {
  // Sorts a copy, so the caller's list keeps its order. An empty list gives null.
  std::vector<BuyableItem*> sorted = items;
  MetaData::SortItemsByPrice(sorted);
  return sorted.empty() ? nullptr : sorted.front();
}

// Picks at random near the dear end of the list. The list is taken by value because it is
// reordered here.
BuyableItem* FindSecondItem(std::vector<BuyableItem*> items, int32_t amongDearest) {
  if (items.empty()) return nullptr;
  std::stable_sort(items.begin(), items.end(), [](const BuyableItem* a, const BuyableItem* b) { return a->Price() > b->Price(); });
  const int n = static_cast<int>(items.size());
  // Keeps the random index inside the list and the range at least 1 wide where there is a choice.
  // With amongDearest 3, five items give a bound of 3 and two items give 1; a single item gives 0,
  // which skips the draw and takes index 0.
  const int bound = std::min(std::max(amongDearest, 1), n - 1);
  const int index = bound > 0 ? KovraBase::Random::Range(0, bound) : 0;
  return items[static_cast<size_t>(index)];
}

OfferedPair ChooseOfferedPair(const MetaData& metaData, int32_t amongDearest) {
  std::vector<BuyableItem*> p = metaData.GetPurchasableItems().ToVector();
  OfferedPair pair;
  if (p.empty()) return pair;
  pair.first = FindFirstItem(p);
  if (p.size() == 1) return pair;
  // The first item is removed so that both cards cannot offer the same one. The find succeeds
  // because pair.first was taken from a copy of this list.
  p.erase(std::find(p.begin(), p.end(), pair.first));
  // The cheapest goes to the cash card, so the video card's item is never the cheaper one.
  pair.second = FindSecondItem(std::move(p), amongDearest);
  return pair;
}

// --- Cards ---------------------------------------------------------------------------------

void ItemCardBase::Awake() { Bind(); }

// The card's parts, found once: its screen may fill it before the card's own Awake has run
// (a sheet switched on wakes its cards after itself).
void ItemCardBase::Bind() {
  if (bound_) return;
  // Set before the wiring below, because Bind is called from Awake, SetItem and RefreshBtn.
  // Running it twice would connect the buttons twice, and one tap would then act twice.
  bound_ = true;
  const engine::Object& o = GetObject();
  iconRoot = o.Find("Icon");
  if (auto* t = Below<engine::ui::Text>(o, "Price/Amount")) {
    price = t;
    priceRoot = o.Find("Price");
  }
  itemName = Below<engine::ui::Text>(o, "Name");
  buyButton = Below<engine::ui::Button>(o, "Buy");
  rvGetButton = Below<engine::ui::Button>(o, "Video");
  Wire(buyButton, wires_, [this] { OnBuy(); });
  Wire(rvGetButton, wires_, [this] { OnRewarded(); });
}

// Puts an item on the card; ad marks the offer as one for a video. The item is kept by pointer, so
// it must outlive its time on the card.
void ItemCardBase::SetItem(BuyableItem& item, bool ad) {
  Bind();
  _item = &item;
  // ShowOffer may have switched the whole card off at an earlier showing, when no video was ready;
  // a new item brings it back.
  GetObject().SetActive(true);
  if (iconRoot) {
    // The icon is instantiated as a child, so the previous item's icon has to go first or the two
    // would overlap.
    ClearChildren(*iconRoot);
    if (item.Icon().HasRecipe()) item.Icon().Instantiate(GetScene(), iconRoot);
  }
  if (price) price->SetText(fmt::format("{}", item.Price()));
  if (itemName) itemName->SetText(item.ItemName());
  adUnlock = ad;
  if (RefreshesOnSet()) RefreshBtn();
}

void ItemCardBase::ShowBuy(bool on) {
  SetShown(buyButton, on);
  SetShown(priceRoot, on);
}

void ItemCardBase::ShowVideo(bool on) {
  SetShown(rvGetButton, on);
  // A refresh during a running video must not make the button tappable again before the result
  // arrives.
  if (rvGetButton) rvGetButton->interactable = !videoPlaying_;
}

bool ItemCardBase::BuyShown() const { return Shown(buyButton); }
bool ItemCardBase::VideoShown() const { return Shown(rvGetButton); }

// Pays with cash. The order matters: affordability is checked first, the purchase is saved, and
// then listeners are told, which makes the owning screen hide the card or itself.
void ItemCardBase::OnBuy() {
  const MetaData* meta = CurrentMetaWiring().metaData;
  if (!_item || !meta) return;
  if (!meta->CanBuyItem(*_item)) {
    Hub::ShowFloatText(kNotEnoughCash);
    return;
  }
  BuyableItem& bought = *_item;
  CurrentMetaWiring().metaData->BuyItem(bought);
  SaveNow();
  ButtonClicked.Invoke(bought);
}

void ItemCardBase::OnRewarded() {
  // A second tap while the video runs is ignored, so one video cannot be requested twice.
  if (!_item || videoPlaying_) return;
  videoPlaying_ = true;
  if (rvGetButton) rvGetButton->interactable = false;
  // The video ends later, when the card may be gone, so the callback holds a Ref and tests it. The
  // item is captured at the tap: if the card has been given another item meanwhile, the reward
  // still goes to the one that was offered.
  engine::Ref<ItemCardBase> self(this);
  BuyableItem* item = _item;
  Hub::ShowRewardVideo(kVideoPlacement, [self, item](bool ok) {
    ItemCardBase* s = self.Get();
    if (!s) return;
    s->videoPlaying_ = false;
    if (s->rvGetButton) s->rvGetButton->interactable = true;
    MetaData* meta = CurrentMetaWiring().metaData;
    // The item may have been obtained some other way while the video ran; it is then not unlocked
    // a second time and listeners hear nothing.
    if (!ok || !meta || item->IsBought()) return;
    meta->UnlockItem(*item);
    SaveNow();
    s->ButtonClicked.Invoke(*item);
    // The player has just watched a video, so leaving the buy-item screen through Continue shows
    // no interstitial.
    SetFinalChapin(false);
  });
}

// Shows one way of getting the item, cash or video. For a video that is not ready there is nothing
// left to tap, so the whole card is switched off until the next SetItem.
void ItemCardBase::ShowOffer(bool forCash) {
  ShowBuy(forCash);
  if (forCash) {
    ShowVideo(false);
    return;
  }
  const bool ready = Hub::IsADReady(kVideoPlacement);
  ShowVideo(ready);
  if (!ready) GetObject().SetActive(false);
}

// On the sheet the cash card stays a cash card even when the player cannot afford it; OnBuy then
// answers with the float text.
void BuildHomeItem::RefreshBtn() {
  Bind();
  ShowOffer(!adUnlock);
}

// Unlike the sheet's card, a cash offer the player cannot afford turns into a video offer here,
// and disappears if no video is ready either.
void BuyableItemCard::RefreshBtn() {
  Bind();
  const MetaData* meta = CurrentMetaWiring().metaData;
  ShowOffer(!adUnlock && _item && meta && meta->CanBuyItem(*_item));
}

// --- The home-building sheet ---------------------------------------------------------------

bool BuildHomeScreen::CanBeShown() {
  const MetaData* meta = CurrentMetaWiring().metaData;
  return meta && meta->HasLockedItems();
}

void BuildHomeScreen::Awake() {
  const engine::Object& o = GetObject();
  if (auto* b = Below<engine::ui::Image>(o, "First")) firstCard = &b->GetObject().AddComponent<BuildHomeItem>();
  if (auto* b = Below<engine::ui::Image>(o, "Second")) secondCard = &b->GetObject().AddComponent<BuildHomeItem>();
  returnBtn = Below<engine::ui::Button>(o, "Return");
  getMoneyBtn = Below<engine::ui::Button>(o, "GetMoney");
  if (auto* t = Below<engine::ui::Text>(o, "Cash/Amount")) {
    cash = &t->GetObject().AddComponent<UiMoney>();
    cash->text = t;
  }
  Wire(returnBtn, wires_, [this] { Close(); });
  Wire(getMoneyBtn, wires_, [this] { OnGetMoneyClick(); });
}

// Runs at each opening, so the pair, the video's readiness and the card connections are fresh
// every time. The overlay is told last and hides its own buttons in response.
void BuildHomeScreen::OnEnable() {
  ChooseItems();
  SetShown(returnBtn, true);
  SetShown(getMoneyBtn, Hub::IsADReady(kGetMoneyPlacement));
  cardWires_.clear();
  for (BuildHomeItem* card : {firstCard, secondCard})
    if (card) cardWires_.push_back(card->ButtonClicked.Connect([this](BuyableItem& i) { OnItemBought(i); }));
  if (metaOvertlay) metaOvertlay->OnBuildHomeScreenOpen.Invoke(true);
}

void BuildHomeScreen::OnDisable() {
  cardWires_.clear();
  if (metaOvertlay) metaOvertlay->OnBuildHomeScreenOpen.Invoke(false);
}

void BuildHomeScreen::ChooseItems() { FillCards(firstCard, secondCard); }

// Switching the sheet off runs OnDisable, which drops the card connections and tells the overlay
// to bring its buttons back.
void BuildHomeScreen::OnItemBought(BuyableItem& item) {
  if (Island* island = CurrentIsland()) island->Focus(true, item);
  GetObject().SetActive(false);
}

void BuildHomeScreen::Close() { GetObject().SetActive(false); }

bool BuildHomeScreen::GetMoneyShown() const { return Shown(getMoneyBtn); }

// The button is locked until the video ends.
void BuildHomeScreen::OnGetMoneyClick() {
  if (getMoneyBtn) getMoneyBtn->interactable = false;
  engine::Ref<BuildHomeScreen> self(this);
  Hub::ShowRewardVideo(kGetMoneyPlacement, [self](bool ok) {
    BuildHomeScreen* s = self.Get();
    if (s && s->getMoneyBtn) s->getMoneyBtn->interactable = true;
    if (!ok) return;
    // The money does not depend on the sheet: it is credited even if the sheet was destroyed
    // during the video, since only the button needs it.
    if (SaveGameManager* save = Save()) save->MoneyCollected(CurrentMetaWiring().getMoneyAmount);
  });
}

// --- Screen-space video buttons and inventory slots ----------------------------------------

void BuyableItemRvButton::Awake() {
  button_ = GetObject().GetComponent<engine::ui::Button>();
  if (button_) click_ = button_->onClick.Connect([this] {
    if (BuyableItemInstance* i = item_.Get()) i->OnTapped();
  });
  // The event is static and outlives the button, so OnDestroy must end this subscription or a
  // later unlock would call into a dead object.
  unlocked_ = MetaData::ItemUnlocked.Connect([this](BuyableItem& i) { OnItemUnlocked(i); });
  Refresh();
}

void BuyableItemRvButton::OnDestroy() {
  click_.Disconnect();
  unlocked_.Disconnect();
}

void BuyableItemRvButton::SetItem(BuyableItemInstance* instance) {
  item_ = engine::Ref<BuyableItemInstance>(instance);
  Refresh();
}

// Visible while the instance lives, its item is unbought and Follow last found the marker on
// screen. Switching off its own object is reversible because the overlay, not the button, drives
// Follow.
void BuyableItemRvButton::Refresh() {
  const BuyableItemInstance* i = item_.Get();
  const bool show = i && i->Item() && !i->Item()->IsBought() && onScreen_;
  if (button_) button_->SetEnabled(show);
  GetObject().SetActive(show);
}

void BuyableItemRvButton::OnRvRewarded() {
  if (BuyableItemInstance* i = item_.Get()) i->OnRVRewarded();
}

// Compares ids rather than pointers, so the button reacts to its own item even when the event
// carries another object for it.
void BuyableItemRvButton::OnItemUnlocked(BuyableItem& item) {
  const BuyableItemInstance* i = item_.Get();
  if (i && i->Item() && i->Item()->InternalID() == item.InternalID()) Refresh();
}

// Places the button over the marker in canvas units and decides whether it is visible. It runs
// each LateUpdate, as the camera may be moving.
void BuyableItemRvButton::Follow(glm::vec2 canvasSize, const glm::mat4& viewProjection) {
  const BuyableItemInstance* i = item_.Get();
  const engine::Object* marker = i ? i->rvButton.Get() : nullptr;
  onScreen_ = false;
  glm::vec2 at(0.0f);
  if (marker && marker->ActiveInHierarchy()) {
    const glm::vec4 clip = viewProjection * glm::vec4(marker->Position(), 1.0f);
    // The perspective divide gives -1..1, which is scaled to the canvas: (0.5, -0.5) on 1080 x
    // 1920 becomes (810, 480). A w of zero or less means the marker is not in front of the camera;
    // dividing would give a false position, so the button is hidden.
    at = clip.w > 0.0f ? (glm::vec2(clip) / clip.w + 1.0f) * 0.5f * canvasSize : glm::vec2(-1.0f);
    onScreen_ = clip.w > 0.0f;
  }
  // The buttons keep to their area (the layout's ItemButtons: clear of the bars above and below).
  const engine::Object* area = GetObject().Parent();
  const auto* areaRect = area ? area->GetComponent<engine::ui::RectTransform>() : nullptr;
  const engine::UiRect box = areaRect && !areaRect->Rect().Empty() ? areaRect->Rect() : engine::UiRect{glm::vec2(0.0f), canvasSize};
  onScreen_ = onScreen_ && at.x >= box.min.x && at.x <= box.max.x && at.y >= box.min.y && at.y <= box.max.y;
  // The offset counts from the area's corner, which matches the (0, 0) anchors set in
  // MakeItemVideoButton; changing those anchors would shift every button.
  if (auto* r = GetObject().GetComponent<engine::ui::RectTransform>()) r->offset = at - box.min;
  Refresh();
}

void MetaOverlayItemSelectButton::Awake() {
  button_ = GetObject().GetComponent<engine::ui::Button>();
  if (button_) click_ = button_->onClick.Connect([this] { Clicked.Invoke(*this); });
  Refresh();
}

// The slot is copied, so later inventory changes need another call. Null empties the button: the
// old copy stays but hasSlot_ keeps it from being used.
void MetaOverlayItemSelectButton::SetSlot(const PlayerInventory::Slot* slot) {
  hasSlot_ = slot != nullptr;
  if (slot) slot_ = *slot;
  Refresh();
}

void MetaOverlayItemSelectButton::Refresh() {
  if (iconRoot)
    ClearChildren(*iconRoot);
  const bool withItem = hasSlot_ && slot_.item;
  if (button_) button_->interactable = withItem;
  SetShown(iconRoot, withItem);
  if (withItem && iconRoot && slot_.item->Icon().HasRecipe()) slot_.item->Icon().Instantiate(GetScene(), iconRoot);
  // The number appears from two pieces up; a single piece shows just its icon.
  SetShown(quantityCounter, withItem && slot_.quantity >= 2);
  if (quantityCounter && withItem) quantityCounter->SetText(fmt::format("{}", slot_.quantity));
}

// --- The home overlay ----------------------------------------------------------------------

namespace {

constexpr float kItemButtonSize = 120.0f;

BuyableItemRvButton& MakeItemVideoButton(engine::Object& parent, BuyableItemInstance& instance) {
  engine::Object& o = parent.GetScene().CreateObject("ItemVideo", &parent);
  auto& rect = o.AddComponent<engine::ui::RectTransform>();
  rect.SetAnchors(glm::vec2(0.0f), glm::vec2(0.0f));
  rect.size = glm::vec2(kItemButtonSize);
  auto& disc = o.AddComponent<engine::ui::Image>();
  disc.colour = glm::vec4(1.0f, 0.353f, 0.373f, 1.0f);
  // Half the size as corner radius turns the square into a circle: 60 on 120.
  disc.cornerRadius = kItemButtonSize * 0.5f;
  disc.shadowSize = 12.0f;
  o.AddComponent<engine::ui::Button>();
  engine::Object& icon = parent.GetScene().CreateObject("Icon", &o);
  auto& iconRect = icon.AddComponent<engine::ui::RectTransform>();
  iconRect.size = glm::vec2(kItemButtonSize * 0.55f);
  auto& img = icon.AddComponent<engine::ui::Image>();
  if (const engine::ui::Sprite* s = engine::ui::SpriteTable::Find("icon/video")) img.sprite = *s;
  auto& b = o.AddComponent<BuyableItemRvButton>();
  b.SetItem(&instance);
  return b;
}

}  // namespace

void MetaOverlay::Awake() {
  closeButton = Element<engine::ui::Button>("Close");
  openBuildHomeBtn = Element<engine::ui::Button>("OpenBuildHome");
  if (auto* sheet = Element<engine::ui::Image>("BuildHome")) {
    // Switched off before the component is added, so the sheet does not open with the overlay, nor
    // report to it before metaOvertlay is set.
    sheet->GetObject().SetActive(false);
    buildHomeScreen = &sheet->GetObject().AddComponent<BuildHomeScreen>();
    buildHomeScreen->metaOvertlay = this;
  }
  if (auto* r = Element<engine::ui::RectTransform>("ItemButtons")) itemButtonRoot_ = &r->GetObject();
  Wire(closeButton, wires_, [this] { Hide(); });
  Wire(openBuildHomeBtn, wires_, [this] { OnOpenBuildHome(); });
}

void MetaOverlay::OnEnable() {
  // The sheet is closed before the connection below is made, so this closing does not start the
  // delayed return of the build button.
  SetShown(buildHomeScreen, false);
  SetShown(openBuildHomeBtn, BuildHomeScreen::CanBeShown());
  SetShown(closeButton, true);
  sheetOpen_ = OnBuildHomeScreenOpen.Connect([this](bool open) { OnBuildHomeOpened(open); });
}

void MetaOverlay::OnDisable() {
  sheetOpen_.Disconnect();
  buildButtonBack_.Kill();
}

void MetaOverlay::Show() {
  BasePanel::Show();
  const MetaWiring& w = CurrentMetaWiring();
  // Records whether there was a level to show. Hide checks it as well as island_, because the
  // early return below leaves island_ as an earlier showing set it.
  levelModeFound_ = w.island || (w.levelMode && w.levelMode());
  if (!levelModeFound_) {
    engine::log::Error("Failed to get level mode");
    return;
  }
  Island* island = CurrentIsland();
  // Held as a Ref so that Hide turns back the same island that was focused here, and does nothing
  // if it has been destroyed since.
  island_ = engine::Ref<Island>(island);
  if (!island) return;
  island->Focus(true);
  MakeItemButtons(*island);
}

void MetaOverlay::Hide() {
  BasePanel::Hide();
  if (Island* island = island_.Get(); island && levelModeFound_) island->Focus(false);
  Closed.Invoke();
}

void MetaOverlay::OnOpenBuildHome() { SetShown(buildHomeScreen, true); }

void MetaOverlay::OnBuildHomeOpened(bool open) {
  // Cancels a pending return first; otherwise reopening the sheet within the delay would bring the
  // build button up over it.
  buildButtonBack_.Kill();
  SetShown(closeButton, !open);
  if (open) {
    SetShown(openBuildHomeBtn, false);
    return;
  }
  // The close button is back at once, the build button after the delay. CanBeShown is asked when
  // the delay ends, since the purchase just made may have been the last locked item.
  buildButtonBack_ = GetScene().Tweens().DelayedCall(*this, CurrentMetaWiring().buildButtonDelay, [this] {
    SetShown(openBuildHomeBtn, BuildHomeScreen::CanBeShown());
  });
}

bool MetaOverlay::BuildButtonShown() const { return Shown(openBuildHomeBtn); }
bool MetaOverlay::CloseButtonShown() const { return Shown(closeButton); }

// Names the element to press next, as a layout path: the sheet's return button while it is open,
// otherwise the close button, or an empty string when neither is shown.
std::string MetaOverlay::PilotChoice() const {
  if (Shown(buildHomeScreen)) return "BuildHome/Return";
  return Shown(closeButton) ? "Close" : "";
}

void MetaOverlay::MakeItemButtons(Island& island) {
  if (!itemButtonRoot_) return;
  // The buttons of the last level's island go with it.
  ClearChildren(*itemButtonRoot_);
  // The list holds plain pointers to the children just cleared, so the two must be emptied
  // together or LateUpdate would follow destroyed buttons.
  itemButtons_.clear();
  for (const engine::Ref<BuyableItemInstance>& r : island.Items())
    if (BuyableItemInstance* i = r.Get()) itemButtons_.push_back(&MakeItemVideoButton(*itemButtonRoot_, *i));
}

// The view on screen (the rig's last step): the buttons stand where the markers are drawn.
glm::mat4 MetaOverlay::ViewProjection(glm::vec2 canvas) const {
  const engine::CameraRig* rig = engine::CameraRig::Find(GetScene());
  // A zero matrix gives every marker a w of 0, so Follow hides all the buttons while there is no
  // view.
  if (!rig || !rig->HasView()) return glm::mat4(0.0f);
  const engine::CameraState& v = rig->View();
  const glm::mat4 view = glm::lookAt(v.position, v.position + v.Forward(), v.Up());
  const float aspect = canvas.y > 0.0f ? canvas.x / canvas.y : 0.5625f;
  return glm::perspective(glm::radians(v.fovYDegrees), aspect, v.nearPlane, v.farPlane) * view;
}

void MetaOverlay::LateUpdate() {
  const KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  // Until the UI manager knows its canvas, a 1080 x 1920 portrait one is assumed; its ratio is the
  // 0.5625 used in ViewProjection.
  const glm::vec2 canvas = ui && ui->CanvasSize().x > 0.0f ? ui->CanvasSize() : glm::vec2(1080.0f, 1920.0f);
  const bool sheetOpen = Shown(buildHomeScreen);
  SetShown(itemButtonRoot_, !sheetOpen);
  // The button root is hidden while the sheet is open, so the projection work is skipped as well.
  if (sheetOpen) return;
  const glm::mat4 vp = ViewProjection(canvas);
  for (BuyableItemRvButton* b : itemButtons_) b->Follow(canvas, vp);
}

// --- The buy-item screen -------------------------------------------------------------------

bool BuyItemScreen::CanBeShown() {
  const SaveGameManager* save = Save();
  const int32_t level = save ? save->CurrentLevel() : 1;
  // Even levels pass, and so do the odd ones from 2 to 5: levels 2, 3, 4, 5, 6, 8 and 10 qualify,
  // while 1, 7 and 9 do not. Without a save the level counts as 1, so the screen is not offered.
  if (level % 2 != 0 && (level < 2 || level > 5)) return false;
  const MetaData* meta = CurrentMetaWiring().metaData;
  return meta && meta->HasLockedItems();
}

void BuyItemScreen::Awake() {
  if (auto* c = Element<engine::ui::Image>("First")) firstCard = &c->GetObject().AddComponent<BuyableItemCard>();
  if (auto* c = Element<engine::ui::Image>("Second")) secondCard = &c->GetObject().AddComponent<BuyableItemCard>();
  noThanks = Element<engine::ui::Button>("NoThanks");
  continueBtn = Element<engine::ui::Button>("Continue");
  background = Element<engine::ui::Image>("Background");
  Wire(continueBtn, wires_, [this] { Close(); });
  Wire(noThanks, wires_, [this] { OnNoThanksClicked(); });
}

// The end flow may show the screen by switching it on: the set-up runs on enabling.
void BuyItemScreen::OnEnable() {
  ChooseItems();
  SetShown(noThanks, false);
  SetShown(continueBtn, false);
  noThanksTimer_.Kill();
  continueTimer_.Kill();
  // The way to decline appears after a delay, leaving the cards alone on screen first. Buying an
  // item or closing the screen cancels it.
  noThanksTimer_ = GetScene().Tweens().DelayedCall(*this, CurrentMetaWiring().noThanksDelay, [this] { ShowNoThanks(); });
  if (background) background->SetEnabled(true);
  cardWires_.clear();
  for (BuyableItemCard* card : {firstCard, secondCard})
    if (card) cardWires_.push_back(card->ButtonClicked.Connect([this](BuyableItem& i) { OnItemBought(i); }));
  // Set anew at each showing, so a video watched on an earlier one does not suppress this level's
  // interstitial.
  SetFinalChapin(true);
}

void BuyItemScreen::OnDisable() {
  noThanksTimer_.Kill();
  continueTimer_.Kill();
  cardWires_.clear();
}

void BuyItemScreen::ChooseItems() { FillCards(firstCard, secondCard); }

void BuyItemScreen::RefreshCards() {
  for (BuyableItemCard* card : {firstCard, secondCard})
    if (card && card->GetObject().ActiveSelf()) card->RefreshBtn();
}

void BuyItemScreen::ShowNoThanks() { SetShown(noThanks, true); }

// Clears the view for the island: cards, decline button and background go, and Continue comes
// after its delay. The decline timer is killed first, or NoThanks could still appear beside
// Continue.
void BuyItemScreen::OnItemBought(BuyableItem& item) {
  if (Island* island = CurrentIsland()) island->Focus(true, item);
  noThanksTimer_.Kill();
  SetShown(firstCard, false);
  SetShown(secondCard, false);
  SetShown(noThanks, false);
  if (background) background->SetEnabled(false);
  continueTimer_ = GetScene().Tweens().DelayedCall(*this, CurrentMetaWiring().continueDelay, [this] { SetShown(continueBtn, true); });
}

// "level_win" between levels, unless the channel is oppo; after continue also only when no item
// was taken by video (a video is enough advertising for one level).
void BuyItemScreen::ShowInterstitial(bool unlessVideoWatched) const {
  if (Hub::ChannelName() == "oppo") return;
  const SaveGameManager* save = Save();
  if (!VeskManager::IsAdBeOpenInLevel(kInterstitial, save ? save->CurrentLevel() : 1)) return;
  VeskManager* vesk = VeskManager::Instance();
  if (vesk && (!unlessVideoWatched || vesk->ShowFinalChapin)) vesk->ShowAD(kInterstitial);
}

void BuyItemScreen::Close() {
  // Hiding comes before the advert, and the true passed on means a video watched on this screen
  // spares the player the interstitial. OnNoThanksClicked passes false, so that flag is not
  // consulted.
  Hide();
  ShowInterstitial(true);
}

void BuyItemScreen::OnNoThanksClicked() {
  Hide();
  ShowInterstitial(false);
}

bool BuyItemScreen::NoThanksShown() const { return Shown(noThanks); }
bool BuyItemScreen::ContinueShown() const { return Shown(continueBtn); }

// Prefers Continue, then the first card whose cash offer is shown and affordable, such as
// "First/Buy", then NoThanks. Video offers are not chosen; an empty string means there is nothing
// to press yet.
std::string BuyItemScreen::PilotChoice() const {
  if (Shown(continueBtn)) return "Continue";
  const MetaData* meta = CurrentMetaWiring().metaData;
  for (const char* path : {"First", "Second"}) {
    const BuyableItemCard* card = std::string_view(path) == "First" ? firstCard : secondCard;
    if (card && Shown(card) && card->BuyShown() && card->Item() && meta && meta->CanBuyItem(*card->Item()))
      return std::string(path) + "/Buy";
  }
  return Shown(noThanks) ? "NoThanks" : "";
}
