// The gift tuning file: the shipped one loads, and each kind of bad field is named in the error.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/content/content_reader.h"
#include "game/catalogue/catalogue_loader.h"
#include "game/meta/gift_content.h"
#include "meta_fixture.h"

namespace {

TEST(GiftContent, TheShippedTuningLoadsAndFitsTheRoom) {
  GiftContent content;
  engine::ContentErrors errors;
  ASSERT_TRUE(LoadGiftContent(metatest::Assets(), content, errors)) << errors.Text();
  EXPECT_EQ(content.chestRoom.ordinaryCash.size(), 8u) << "nine chests: eight ordinary amounts";
  EXPECT_LE(content.chestRoom.chanceNoVideo, content.chestRoom.chanceOneVideo) << "a video never lowers the odds";
  EXPECT_LE(content.chestRoom.chanceOneVideo, content.chestRoom.chanceMoreVideosMax);
  ASSERT_EQ(content.onlineGifts.size(), 3u);
  EXPECT_EQ(content.onlineGifts[0].requiredSeconds, 300);
  EXPECT_EQ(content.onlineGifts[0].cash, 200);
}

// How the free money sits against the shipped price ladder (docs/economy.md): a day's online
// gifts buy the first item even without a run, and a whole chest visit's cash (every ordinary
// chest opened) buys nothing past the cheap starters (what a day's gifts buy), so the room
// gives the item its best prize offers rather than the cash for it.
TEST(GiftContent, FreeCashSitsBetweenTheStartersAndTheNextItem) {
  GiftContent content;
  MetaData catalogue;
  engine::ContentErrors errors;
  ASSERT_TRUE(LoadGiftContent(metatest::Assets(), content, errors)) << errors.Text();
  ASSERT_TRUE(LoadMetaData(metatest::Assets(), catalogue, errors)) << errors.Text();
  std::vector<int32_t> prices;
  for (const auto& item : catalogue.BuyableItems()) prices.push_back(item->Price());
  std::sort(prices.begin(), prices.end());
  ASSERT_GE(prices.size(), 2u);
  int64_t aDay = 0, aVisit = 0;
  for (const OnlineGiftStep& g : content.onlineGifts) aDay += g.cash;
  for (int32_t a : content.chestRoom.ordinaryCash) aVisit += a;
  const auto next = std::upper_bound(prices.begin(), prices.end(), aDay);
  ASSERT_NE(next, prices.end()) << "a day's gifts buy every item";
  EXPECT_GE(aDay, prices[0]);
  EXPECT_LT(aVisit, *next);
}

TEST(GiftContent, EachBadFieldIsNamed) {
  const char* good = R"({"chestRoom": {"baseCash": 50, "bestPrizeCashMultiplier": 10, "ordinaryCash": [20, 30],
      "moreKeysCount": 6, "bestPrizeChance": {"noVideo": 0.2, "oneVideo": 0.3, "moreVideos": [0.3, 0.6]},
      "keyOwnedColour": "#FFC233", "keyEmptyColour": "#5B6478", "appearStepSeconds": 0.1, "openSeconds": 0.25},
    "itemGift": {"firstLevel": 3, "everyLevels": 5},
    "onlineGifts": [{"seconds": 300, "cash": 200}]})";
  struct Case {
    const char* pointer;
    nlohmann::json value;
    const char* named;
  } cases[] = {{"/chestRoom/baseCash", -5, "chestRoom.baseCash"},
               {"/chestRoom/ordinaryCash", nlohmann::json::array({20, 0}), "chestRoom.ordinaryCash"},
               {"/chestRoom/ordinaryCash", nlohmann::json::array(), "chestRoom.ordinaryCash"},
               {"/chestRoom/moreKeysCount", 7, "chestRoom.moreKeysCount"},
               {"/chestRoom/bestPrizeChance/noVideo", 1.5, "chestRoom.bestPrizeChance.noVideo"},
               {"/chestRoom/bestPrizeChance/moreVideos", nlohmann::json::array({0.3, 1.2}), "moreVideos"},
               {"/itemGift/everyLevels", 0, "itemGift.everyLevels"},
               {"/onlineGifts/0/cash", -1, "onlineGifts[0].cash"},
               {"/chestRoom/typo", 1, "chestRoom.typo"}};
  {
    GiftContent out;
    engine::ContentErrors errors;
    const nlohmann::json doc = nlohmann::json::parse(good);  // the reader keeps a reference
    engine::ContentReader r(doc, "gifts.json", errors);
    EXPECT_TRUE(ReadGiftContent(r, out)) << errors.Text();
  }
  for (const Case& c : cases) {
    nlohmann::json doc = nlohmann::json::parse(good);
    doc[nlohmann::json::json_pointer(c.pointer)] = c.value;
    GiftContent out;
    engine::ContentErrors errors;
    engine::ContentReader r(doc, "gifts.json", errors);
    const bool read = ReadGiftContent(r, out);
    r.Finish();
    EXPECT_FALSE(read && errors.Empty()) << c.pointer;
    EXPECT_NE(errors.Text().find(c.named), std::string::npos) << c.pointer << ": " << errors.Text();
  }
}

}  // namespace
