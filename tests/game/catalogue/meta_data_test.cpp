/*
 * Checks the item catalogue from price and prerequisite queries through buying and free unlocks to
 * reading its JSON. Where a save manager is needed, a test adds items to a SaveWorld, calls Start,
 * and then collects money. The catalogue asks the manager bound as its owner for cash and bought
 * state, so its answers change with that manager and end with it. ItemBought and ItemUnlocked are
 * static and outlive a test, so listeners that capture locals must be gone before those locals
 * are. The loader tests need no manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "game/catalogue/catalogue_loader.h"
#include "game/progress/save_fixture.h"

using testsupport::LogCapture;
using testsupport::SaveWorld;

namespace {
// A null item becomes "none", so a missing result shows up as readable text in a failed comparison
// instead of crashing the test.
std::vector<std::string> Ids(const std::vector<BuyableItem*>& items) {
  std::vector<std::string> ids;
  for (auto* i : items) ids.push_back(i ? i->InternalID() : "none");
  return ids;
}
std::string IdOf(const BuyableItem* item) { return item ? item->InternalID() : "none"; }
}  // namespace

TEST(MetaData, PrerequisitesGateWhatIsPurchasable) {
  SaveWorld w;
  BuyableItem& pier = w.AddItem("pier", 900);
  BuyableItem& boat = w.AddItem("boat", 50, {&pier});  // cheap, but waits for the pier
  SaveGameManager& m = w.Start();
  // Enough for both items, so only the prerequisite can keep the boat out of the results.
  m.MoneyCollected(10000);

  EXPECT_FALSE(boat.IsBought());
  EXPECT_FALSE(boat.HasBoughtRequiredItems());
  EXPECT_EQ(Ids(w.catalogue.GetPurchasableItems().ToVector()), std::vector<std::string>{"pier"});
  EXPECT_EQ(IdOf(w.catalogue.GetCheapestLockedBuyableItem()), "pier");

  // Fetched before the purchase on purpose, to show that the sequence holds no snapshot of its
  // answer.
  ItemSequence purchasable = w.catalogue.GetPurchasableItems();
  w.catalogue.BuyItem(pier);
  // The same sequence answers anew when walked again.
  EXPECT_EQ(Ids(purchasable.ToVector()), std::vector<std::string>{"boat"});
  EXPECT_EQ(IdOf(w.catalogue.GetCheapestLockedBuyableItem()), "boat");
  EXPECT_EQ(Ids(w.catalogue.GetLockedItems().ToVector()), std::vector<std::string>{"boat"});
}

TEST(MetaData, CheapestAffordableAndNotAffordable) {
  struct Case {
    int32_t cash;
    const char* affordable;
    const char* notAffordable;
  };
  // Cash 80 is the boundary: p80 can be bought with exactly 80, so the cheapest item out of reach
  // is p150. With 200 everything is affordable and with 10 nothing is, which gives "none" on one
  // side or the other.
  const Case cases[] = {{100, "p50", "p150"}, {200, "p50", "none"}, {10, "none", "p50"}, {80, "p50", "p150"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cash " << c.cash);
    SaveWorld w;
    // Added out of price order, so a query that merely took the first match would fail.
    w.AddItem("p150", 150);
    w.AddItem("p50", 50);
    w.AddItem("p80", 80);
    w.Start().MoneyCollected(c.cash);
    EXPECT_EQ(IdOf(w.catalogue.GetCheapestLockedBuyableItem()), c.affordable);
    EXPECT_EQ(IdOf(w.catalogue.GetCheapestLockedNotBuyableItem()), c.notAffordable);
  }
}

TEST(MetaData, EqualPricesKeepCatalogueOrderAndTheFilterIsApplied) {
  SaveWorld w;
  w.AddItem("second", 300);
  w.AddItem("first", 100);
  w.AddItem("tie", 100);
  // No money is collected, so all three items are out of reach and compete on price alone.
  w.Start();
  EXPECT_EQ(IdOf(w.catalogue.GetCheapestLockedNotBuyableItem()), "first");
  // With the item "first" filtered out, the other one priced 100 must win over the one at 300.
  auto notFirst = [](const BuyableItem& i) { return i.InternalID() != "first"; };
  EXPECT_EQ(IdOf(w.catalogue.GetCheapestLockedNotBuyableItem(notFirst)), "tie");
  std::vector<BuyableItem*> list = w.catalogue.GetLockedItems().ToVector();
  // The sort must be stable: two items cost 100, and the one added earlier has to stay ahead.
  MetaData::SortItemsByPrice(list);
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"first", "tie", "second"}));
}

TEST(MetaData, BuyingWithExactCashAndWithTooLittle) {
  SaveWorld w;
  BuyableItem& palm = w.AddItem("palm", 100);
  // A display name that differs from the id shows that the error message uses the name.
  palm.itemName = "棕榈树";
  SaveGameManager& m = w.Start();
  std::vector<std::string> unlocked;
  int key = 0;
  // The event is static while the lambda captures a local vector, so this listener is removed by
  // its key at the end of the test. The Connection below needs no such step, as its destructor
  // disconnects it.
  MetaData::ItemUnlocked.AddListener(
      engine::Handler<BuyableItem&>::Keyed(&key, [&](BuyableItem& i) { unlocked.push_back(i.InternalID()); }));
  // A purchase is told apart from a free unlock, and comes first.
  const engine::Connection bought =
      MetaData::ItemBought.Connect([&](BuyableItem& i) { unlocked.push_back("bought " + i.InternalID()); });

  // One short of the price of 100. The refusal must log a single error and leave both the cash and
  // the item as they were.
  m.MoneyCollected(99);
  LogCapture log;
  w.catalogue.BuyItem(palm);
  EXPECT_TRUE(log.Contains("Cannot buy item 棕榈树"));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
  EXPECT_FALSE(palm.IsBought());
  EXPECT_EQ(m.Cash(), 99);

  // Brings the cash to 99 + 1 = 100, exactly the price, which is enough.
  m.MoneyCollected(1);
  EXPECT_TRUE(w.catalogue.CanBuyItem(palm));
  w.catalogue.BuyItem(palm);
  EXPECT_TRUE(palm.IsBought());
  EXPECT_EQ(m.Cash(), 0);
  // All 100 collected still count after the cash has dropped to 0.
  EXPECT_EQ(m.Networth(), 100) << "buying does not lower net worth";
  EXPECT_EQ(unlocked, (std::vector<std::string>{"bought palm", "palm"})) << "the failed purchase raised nothing";
  MetaData::ItemUnlocked.RemoveListener(engine::Handler<BuyableItem&>::Keyed(&key, {}));
}

TEST(MetaData, FreeUnlockAndTheChestPrize) {
  SaveWorld w;
  BuyableItem& statue = w.AddItem("statue", 8000);
  statue.iconScaleFactor = 0.9f;
  statue.icon = engine::TemplateRef("IslandItemIcon");
  // Called after the icon and scale are set, so the prize data read below carries them.
  statue.OnEnable();
  w.Start();
  const ChestRewardData& prize = statue.ChestReward();
  EXPECT_TRUE(prize.isBestPrize);
  EXPECT_TRUE(prize.isCustom);
  EXPECT_FALSE(prize.isCurrency);
  EXPECT_TRUE(prize.use3DIcon);
  EXPECT_EQ(prize.icon3d.Recipe(), "IslandItemIcon");
  EXPECT_FLOAT_EQ(prize.icon3dScaleFactor, 0.9f);
  ASSERT_TRUE(prize.customReward);
  EXPECT_TRUE(prize.customReward->CanBeOffered());
  EXPECT_TRUE(prize.customReward->ShowFullScreenRewardUnlock());
  // The chest room is not built here; the reward never looks at the chest it came from.
  alignas(std::max_align_t) unsigned char chestStorage[64] = {};
  // Listens to ItemBought alone, so an unlock that went through the purchase path would be
  // counted.
  int purchases = 0;
  const engine::Connection bought = MetaData::ItemBought.Connect([&](BuyableItem&) { ++purchases; });
  prize.customReward->OnOpened(*reinterpret_cast<RoomChest*>(chestStorage));
  EXPECT_TRUE(statue.IsBought());
  EXPECT_EQ(purchases, 0) << "a prize is not a purchase";
  // Once the item is owned the prize is withdrawn, so a chest cannot offer it a second time.
  EXPECT_FALSE(prize.customReward->CanBeOffered());
  EXPECT_EQ(SaveGameManager::Instance()->Cash(), 0) << "a prize costs nothing";
}

TEST(PlayerInventory, ASaveHoldingAnIdTwiceLoadsAsTwoSlots) {
  SaveWorld w;
  BuyableItem& palm = w.AddItem("palm", 100);
  PlayerInventory inv;
  // The id "gone" is not in the catalogue, so its entry is dropped. The two palm entries are
  // neither merged nor reordered.
  inv.LoadFromSave(w.catalogue, {{"palm", 1}, {"gone", 4}, {"palm", 2}});
  ASSERT_EQ(inv.Slots().size(), 2u);
  inv.AddItem(palm, 1);
  // The added palm goes to the first matching slot: 1 + 1 = 2 there, while the second slot keeps
  // its own 2.
  EXPECT_EQ(inv.ToItemSave(), (std::vector<ItemSave>{{"palm", 2}, {"palm", 2}}));
  PlayerInventory::Slot* slot = nullptr;
  EXPECT_TRUE(inv.TryGetItem("palm", slot));
  // The pointer leads to the inventory's own slot, not a copy, so writing through it changes the
  // inventory.
  EXPECT_EQ(slot, &inv.Slots()[0]);
  EXPECT_FALSE(inv.TryGetItem("gone", slot));
  // A failed lookup also clears the pointer, which still held the palm slot from the call before.
  EXPECT_EQ(slot, nullptr);
  EXPECT_FALSE(PlayerInventory().HasItem("palm"));
}

TEST(MetaData, HasLockedItemsWhileOnlyAPrerequisiteWaits) {
  SaveWorld w;
  BuyableItem outside;  // a prerequisite the player cannot get from this catalogue
  // Set by hand because this item does not go through AddItem and is in no catalogue.
  outside.internalId = "outside";
  BuyableItem& a = w.AddItem("a", 100);
  w.AddItem("b", 100, {&outside});
  w.Start();
  // Unlocked without any money, which leaves only b. It is locked but not purchasable, so both
  // queries below come back empty while HasLockedItems still says true. Deciding from the
  // purchasable items alone would wrongly report the catalogue as complete.
  w.catalogue.UnlockItem(a);
  EXPECT_TRUE(w.catalogue.GetPurchasableItems().ToVector().empty());
  EXPECT_EQ(w.catalogue.GetCheapestLockedNotBuyableItem(), nullptr);
  EXPECT_TRUE(w.catalogue.HasLockedItems());
}

TEST(CatalogueLoader, RejectsBadCatalogues) {
  // Builds an item with all the fields the loader expects, so a row spoils just the part it is
  // about.
  auto item = [](const char* id, int price, nlohmann::json required = nlohmann::json::array()) {
    return nlohmann::json{{"internalId", id}, {"itemName", id}, {"price", price}, {"icon", "IslandItemIcon"},
                          {"requiredItems", required}};
  };
  // The items as an array whatever their number: clang reads a braced list of one as the item.
  auto J = [](std::initializer_list<nlohmann::json> list) { return nlohmann::json(std::vector<nlohmann::json>(list)); };
  // Takes the item by value and returns the changed copy. It can add a field the loader does not
  // know as well as overwrite a known one.
  auto withField = [](nlohmann::json j, const char* key, const char* value) {
    j[key] = value;
    return j;
  };
  struct Case {
    const char* name;
    nlohmann::json items;
    const char* expect;             // part of the error text
    const char* absent = nullptr;  // text that must not be there
  };
  // Two rows also name text that must be absent. An item requiring itself gets its own message and
  // not a cycle error as well. In the list b, b, zzz the unknown id stands at index 2, so a reader
  // that skipped the repeated b when counting would wrongly blame index 1.
  const Case cases[] = {
      {"unknown prerequisite", J({item("a", 10, {"zzz"})}), "no item has the id \"zzz\""},
      {"requires itself", J({item("a", 10, {"a"})}), "cannot require itself", "cycle"},
      {"unknown after a repeat", {item("a", 10, {"b", "b", "zzz"}), item("b", 10)},
       "buyableItems[0].requiredItems[2]: no item has the id \"zzz\"", "requiredItems[1]: no item"},
      {"cycle", {item("a", 10, {"c"}), item("b", 10, {"a"}), item("c", 10, {"b"})}, "cycle"},
      {"duplicate id", {item("a", 10), item("a", 20)}, "used by an earlier item"},
      {"zero price", J({item("a", 0)}), "buyableItems[0].price"},
      {"negative price", J({item("a", -5)}), "buyableItems[0].price"},
      {"unknown field", J({withField(item("a", 10), "colour", "red")}), "colour"},
      {"prerequisite not a string", J({item("a", 10, {7})}), "requiredItems[0]"},
      {"no items", nlohmann::json::array(), "buyableItems"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The gift fields are valid in every row, so the fault lies in the items.
    nlohmann::json root{{"giftMoneyAmount", 100}, {"giftMoneyIcon", "Gift"}, {"buyableItems", c.items}};
    MetaData out;
    engine::ContentErrors errors;
    EXPECT_FALSE(ReadMetaData(root, "assets/catalogue/items.json", out, errors));
    EXPECT_NE(errors.Text().find(c.expect), std::string::npos) << errors.Text();
    if (c.absent) {
      EXPECT_EQ(errors.Text().find(c.absent), std::string::npos) << errors.Text();
    }
    EXPECT_NE(errors.Text().find("assets/catalogue/items.json"), std::string::npos);
    // A refused catalogue leaves no items behind, not even the good ones read before the fault.
    EXPECT_TRUE(out.BuyableItems().empty());
  }
  MetaData out;
  engine::ContentErrors errors;
  // The gift amount sits at the root and not in an item, so it cannot be a row of the table. Zero
  // is refused.
  EXPECT_FALSE(ReadMetaData({{"giftMoneyAmount", 0}, {"giftMoneyIcon", "G"}, {"buyableItems", {item("a", 1)}}},
                            "f", out, errors));
  EXPECT_NE(errors.Text().find("giftMoneyAmount"), std::string::npos);
}

TEST(CatalogueLoader, TheShippedCatalogueIsSound) {
  MetaData catalogue;
  engine::ContentErrors errors;
  ASSERT_TRUE(LoadMetaData(std::filesystem::path(BR_SOURCE_DIR) / "assets", catalogue, errors)) << errors.Text();
  ASSERT_GE(catalogue.BuyableItems().size(), 15u);
  // Opposite starting values let the first item set both bounds.
  int32_t lo = INT32_MAX, hi = 0;
  int chained = 0;
  std::set<std::string> names;
  for (auto& item : catalogue.BuyableItems()) {
    lo = std::min(lo, item->Price());
    hi = std::max(hi, item->Price());
    // Adds 1 for an item with prerequisites and 0 for one without.
    chained += !item->requiredItems.empty();
    names.insert(item->ItemName());
    EXPECT_FALSE(item->Icon().Empty()) << item->InternalID();
    EXPECT_TRUE(item->ChestReward().customReward) << item->InternalID();
    // A prerequisite is never dearer than the item it unlocks, so the way up stays affordable.
    for (BuyableItem* r : item->requiredItems) EXPECT_LE(r->Price(), item->Price()) << item->InternalID();
  }
  // The price ladder climbs in catalogue order: the first item is the cheapest and needs
  // nothing, and a prerequisite always stands earlier in the list than the item it unlocks.
  const auto& items = catalogue.BuyableItems();
  EXPECT_EQ(items.front()->Price(), lo);
  EXPECT_TRUE(items.front()->requiredItems.empty());
  for (size_t i = 1; i < items.size(); ++i) {
    // Strictly rising, so no two shipped items share a price and the order of ties never matters
    // for them.
    EXPECT_LT(items[i - 1]->Price(), items[i]->Price()) << items[i]->InternalID();
    for (BuyableItem* r : items[i]->requiredItems) {
      // Searches only the items before position i. Reaching the end of that range means the
      // prerequisite stands at i or later, or is not in the catalogue.
      const auto before = std::find_if(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i),
                                       [r](const auto& e) { return e.get() == r; });
      EXPECT_NE(before, items.begin() + static_cast<std::ptrdiff_t>(i)) << items[i]->InternalID();
    }
  }
  EXPECT_GE(hi, 40000);
  EXPECT_GE(chained, 3);
  // The set drops repeats, so a shared display name would make it smaller than the list.
  EXPECT_EQ(names.size(), catalogue.BuyableItems().size()) << "display names are distinct";
  EXPECT_GT(catalogue.GiftMoneyAmount(), 0);
  // Only asks whether a content check is registered under this name; it is not run here.
  EXPECT_TRUE(engine::ContentChecks::Has("catalogue"));
}

TEST(MetaData, TheSaveManagerBindsItselfAsOwnerAndTheBindingEndsWithIt) {
  SaveWorld w;
  BuyableItem& palm = w.AddItem("palm", 100);
  {
    // The block ends this capture before a second one starts further down.
    LogCapture log;
    EXPECT_FALSE(w.catalogue.CanBuyItem(palm)) << "no save manager yet: nothing is affordable";
    // A free unlock needs the manager as well, since that is where ownership is recorded. Without
    // one it logs an error and changes nothing.
    w.catalogue.UnlockItem(palm);
    EXPECT_TRUE(log.Contains("Cannot unlock item palm"));
    EXPECT_FALSE(palm.IsBought());
  }
  SaveGameManager& m = w.Start();
  EXPECT_NE(w.catalogue.Owner(), nullptr);
  m.MoneyCollected(100);
  w.catalogue.BuyItem(palm);
  EXPECT_TRUE(palm.IsBought());
  EXPECT_EQ(m.Cash(), 0);
  w.Stop();
  // The manager's component is gone: the catalogue must not ask it any more.
  EXPECT_EQ(w.catalogue.Owner(), nullptr);
  // The palm was bought a moment ago, but the item keeps no flag of its own: bought state is
  // looked up through the owner, and without one the answer is false.
  EXPECT_FALSE(palm.IsBought());
  LogCapture log;
  // Buying after Stop must fail with a logged error, as it would before Start, and not reach for
  // the manager that is gone.
  w.catalogue.BuyItem(palm);
  EXPECT_TRUE(log.Contains("Cannot buy item palm"));
}
