/*
 * Wires the home screens, the island and the hub together at start-up. LoadMetaAssets goes first:
 * it puts the island content into the AssetSet, from which RegisterMetaScreens copies the screens'
 * numbers. From then on callbacks drive the work: the hub's opener calls OpenHome, closing the
 * home overlay brings the world strip back, and the island's spawned signal is passed to the hub.
 * The connections sit in function-local statics, so they outlast the calls that made them.
 */
#include "game/meta/meta_screens.h"

#include <memory>

#include "engine/content/asset_set.h"
#include "engine/content/content_reader.h"
#include "engine/ui/ui.h"
#include "game/catalogue/meta_data.h"
#include "game/core/ui_manager.h"
#include "game/meta/gift_content.h"
#include "game/meta/gift_screens.h"
#include "game/meta/home_screens.h"
#include "game/meta/island.h"
#include "game/meta/island_content.h"
#include "game/meta/world_overlay.h"
#include "game/ui/hub_services.h"
#include "game/ui/main_panel.h"

namespace {

// The hub hears of islands coming and going for as long as the process runs.
engine::Connection& IslandSpawnedWire() {
  static engine::Connection wire;
  return wire;
}
// Kept outside OpenHome because the overlay closes after that function has returned. There is one
// slot, so each opening assigns over the previous connection.
engine::Connection& HomeClosedWire() {
  static engine::Connection wire;
  return wire;
}

// The signal is dropped, not queued, when no UiManager is registered or TryGetCurrentPanel yields
// no MainPanel.
void TellHubAboutIsland(bool spawned) {
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  MainPanel* hub = nullptr;
  if (ui && ui->TryGetCurrentPanel(hub)) hub->OnIslandSpawned(spawned);
}

void ShowWorldStrip(bool on) {
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  if (!ui) return;
  if (!on) {
    ui->HideOverlay<WorldOverlay>();
    return;
  }
  if (WorldOverlay* strip = ui->ShowOverlay<WorldOverlay>()) strip->SetProgressIndicatorActive(true);
}

// The hub's home button: the home overlay over the island, the strip hidden while it is up.
KovraBase::BasePanel* OpenHome(std::function<void()> onClosed) {
  KovraBase::UiManager* ui = KovraBase::UiManager::InstanceIfRegistered();
  if (!ui) return nullptr;
  MetaOverlay* home = ui->ShowOverlay<MetaOverlay>();
  if (!home) return nullptr;
  // Hidden after the home overlay is known to be up. On the early returns above, no Closed handler
  // exists that could bring the strip back.
  ui->HideOverlay<WorldOverlay>();
  HomeClosedWire() = home->Closed.Connect([closed = std::move(onClosed)] {
    HomeClosedWire().Disconnect();
    ShowWorldStrip(true);
    if (closed) closed();
  });
  return home;
}

}  // namespace

// The recipes and the catalogue pointer are set before anything can fail, so they stay set even
// when this returns false; the content slot is then left unchanged.
bool LoadMetaAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors) {
  RegisterIslandRecipes();
  SetIslandCatalogue(assets.Get<MetaData>("MetaData"));
  // Content already in the set is taken as it is, neither read again nor checked against the
  // catalogue.
  if (assets.Has("IslandContent")) {
    SetIslandContent(assets.Get<IslandContent>("IslandContent"));
    return true;
  }
  auto island = std::make_unique<IslandContent>();
  if (!LoadIslandContent(assetsDir, *island, errors)) return false;
  // Without a catalogue the cross-check is skipped and the island still loads.
  if (const MetaData* catalogue = assets.Get<MetaData>("MetaData")) {
    const size_t before = errors.Count();
    CheckIslandAgainstCatalogue(*island, *catalogue, errors);
    if (errors.Count() != before) return false;
  }
  // The set takes over ownership and the slot gets the pointer Add returns, so the set must
  // outlive the recipes' builds.
  SetIslandContent(assets.Add("IslandContent", std::move(island)));
  return true;
}

void RegisterMetaScreens(KovraBase::UiElementsCollection& screens, engine::AssetSet& assets,
                         std::function<LevelMode*()> levelMode) {
  screens.Add<WorldOverlay>(WorldOverlay::kLayout);
  screens.Add<MetaOverlay>(MetaOverlay::kLayout);
  screens.Add<BuyItemScreen>(BuyItemScreen::kLayout);
  DeclareMetaElements();
  MetaWiring w;
  w.levelMode = std::move(levelMode);
  w.metaData = assets.Get<MetaData>("MetaData");
  // Without island content these fields keep MetaWiring's own defaults, which is why
  // LoadMetaAssets has to run before this.
  if (const IslandContent* island = assets.Get<IslandContent>("IslandContent")) {
    const IslandContent::HomeScreens& h = island->homeScreens;
    w.getMoneyAmount = h.getMoneyAmount;
    w.noThanksDelay = h.noThanksDelay;
    w.continueDelay = h.continueDelay;
    w.buildButtonDelay = h.buildButtonDelay;
    w.secondAmongDearest = h.secondAmongDearest;
  }
  // Copied out before w is moved from, as the gift screens need it below.
  MetaData* catalogue = w.metaData;
  SetMetaWiring(std::move(w));
  Hub::SetScreenOpener(Hub::Screen::Meta, OpenHome);
  // A gift's item is shown on the island as a bought one is.
  ConfigureGiftScreens(catalogue, assets.Get<GiftContent>("GiftContent"), [](bool focus, BuyableItem* item) {
    // Returns false when there is no island, true once Focus has been called. A null item picks
    // the overload that takes the flag alone.
    Island* island = CurrentIsland();
    if (!island) return false;
    if (item) island->Focus(focus, *item);
    else island->Focus(focus);
    return true;
  });
  IslandSpawnedWire() = Island::onIslandSpawned.Connect([](bool spawned) { TellHubAboutIsland(spawned); });
}

// Reached from both RegisterMetaScreens and RegisterMetaContentChecks, so the game and the content
// check declare the same list.
void DeclareMetaElements() {
  using K = engine::ui::ElementKind;
  std::vector<engine::ui::RequiredElement> strip;
  // Dots count from 0 to kBlock - 1, starting with Strip/Dot0 and Strip/Dot0/Number, so changing
  // kBlock changes which elements are required.
  for (int i = 0; i < WorldOverlay::kBlock; ++i) {
    strip.push_back({"Strip/Dot" + std::to_string(i), K::Image});
    strip.push_back({"Strip/Dot" + std::to_string(i) + "/Number", K::Text});
  }
  strip.push_back({"Strip/Indicator", K::Image});
  engine::ui::RequireElements(WorldOverlay::kLayout, strip);
  // A card is seven elements under one prefix: "First" gives First, First/Icon and so on to
  // First/Video. With two cards each, the home overlay asks for 7 + 14 = 21 elements and the buy
  // screen for 3 + 14 = 17.
  auto card = [](const std::string& at) {
    return std::vector<engine::ui::RequiredElement>{{at, K::Image},          {at + "/Icon", K::Rect},
                                                   {at + "/Name", K::Text},  {at + "/Price", K::Rect},
                                                   {at + "/Price/Amount", K::Text}, {at + "/Buy", K::Button},
                                                   {at + "/Video", K::Button}};
  };
  std::vector<engine::ui::RequiredElement> home = {{"Close", K::Button},         {"OpenBuildHome", K::Button},
                                                 {"ItemButtons", K::Rect},      {"BuildHome", K::Image},
                                                 {"BuildHome/Return", K::Button}, {"BuildHome/GetMoney", K::Button},
                                                 {"BuildHome/Cash/Amount", K::Text}};
  for (auto& e : card("BuildHome/First")) home.push_back(e);
  for (auto& e : card("BuildHome/Second")) home.push_back(e);
  engine::ui::RequireElements(MetaOverlay::kLayout, home);
  std::vector<engine::ui::RequiredElement> buy = {{"Background", K::Image}, {"NoThanks", K::Button}, {"Continue", K::Button}};
  for (auto& e : card("First")) buy.push_back(e);
  for (auto& e : card("Second")) buy.push_back(e);
  engine::ui::RequireElements(BuyItemScreen::kLayout, buy);
}

void RegisterMetaContentChecks() {
  // Registers the check without running it; the island file is read when the check itself is
  // called.
  RegisterIslandContentCheck();
  DeclareMetaElements();
}
