/*
 * Reads the gift tuning from JSON into plain structs and checks it field by field. LoadGiftContent
 * opens the file and hands a reader to ReadGiftContent, which walks the room, item gift and online
 * gift blocks and collects errors instead of stopping at the first. The caller's struct changes
 * only when the whole read succeeds. The content check runs the same path on a throwaway struct.
 */
#include "game/meta/gift_content.h"


#include <nlohmann/json.hpp>

#include "engine/content/content.h"

namespace {

using engine::AtLeast;
using engine::Between;
using engine::ContentReader;

constexpr double kMaxPrize = 1'000'000;  // far above any prize the economy needs

void ReadChestRoomTuning(ContentReader& r, ChestRoomContent& c) {
  c.baseCash = r.Int("baseCash", Between(1, kMaxPrize));
  // With both fields at their upper limits, base times multiplier is 1,000,000,000, which still
  // fits in int32_t.
  c.bestPrizeCashMultiplier = r.Int("bestPrizeCashMultiplier", Between(1, 1000));
  c.ordinaryCash.clear();
  const nlohmann::json* amounts = r.Has("ordinaryCash") ? &r.Node()["ordinaryCash"] : nullptr;
  // The list is taken from the raw node, not through a typed read, so its key is accepted by hand.
  r.Accept("ordinaryCash");
  if (!amounts || !amounts->is_array() || amounts->empty()) {
    r.Error("ordinaryCash", "expected a list of at least one whole cash amount");
  } else {
    for (size_t i = 0; i < amounts->size(); ++i) {
      const nlohmann::json& a = (*amounts)[i];
      // The type is tested before get, and the range is compared in 64 bits before the narrowing
      // below: 3000000000 is reported, not wrapped into an int32_t.
      if (!a.is_number_integer() || a.get<int64_t>() < 1 || a.get<int64_t>() > static_cast<int64_t>(kMaxPrize))
        r.Error("ordinaryCash", "entry " + std::to_string(i) + " must be a whole amount from 1 to 1000000, got " +
                                    engine::DescribeJson(a));
      else
        c.ordinaryCash.push_back(a.get<int32_t>());
    }
  }
  c.moreKeysCount = r.Int("moreKeysCount", Between(1, 6));
  r.Child("bestPrizeChance", [&](ContentReader& p) {
    c.chanceNoVideo = p.Float("noVideo", Between(0, 1));
    c.chanceOneVideo = p.Float("oneVideo", Between(0, 1));
    const auto [lo, hi] = p.FloatRange("moreVideos");
    if (lo < 0.0f || hi > 1.0f) p.Error("moreVideos", "both ends must lie in 0..1");
    c.chanceMoreVideosMin = lo;
    c.chanceMoreVideosMax = hi;
  });
  c.keyOwnedColour = r.Colour("keyOwnedColour");
  c.keyEmptyColour = r.Colour("keyEmptyColour");
  c.appearStepSeconds = r.Float("appearStepSeconds", Between(0, 2));
  c.openSeconds = r.Float("openSeconds", Between(0, 2));
}

}  // namespace

bool ReadGiftContent(ContentReader& r, GiftContent& out) {
  const size_t before = r.Errors().Count();
  r.Child("chestRoom", [&](ContentReader& c) { ReadChestRoomTuning(c, out.chestRoom); });
  r.Child("itemGift", [&](ContentReader& g) {
    out.itemGift.firstLevel = g.Int("firstLevel", AtLeast(1));
    out.itemGift.everyLevels = g.Int("everyLevels", AtLeast(1));
  });
  // Emptied first, so that reading twice into the same struct does not append a second list.
  out.onlineGifts.clear();
  r.Items("onlineGifts", 0, [&](ContentReader& g, size_t) {
    OnlineGiftStep step;
    step.requiredSeconds = g.Int("seconds", Between(1, 24 * 3600));
    step.cash = g.Int("cash", Between(1, kMaxPrize));
    out.onlineGifts.push_back(step);
  });
  // The reader may already carry errors from elsewhere, so only those added since the start count
  // against this read.
  return r.Errors().Count() == before;
}

bool LoadGiftContent(const std::filesystem::path& assetsDir, GiftContent& out, engine::ContentErrors& errors) {
  GiftContent read;
  const bool ok = engine::ReadContentFile(assetsDir / kGiftContentFile, "assets/meta/gifts.json", errors,
                                          [&](ContentReader& r) { ReadGiftContent(r, read); });
  if (ok) out = std::move(read);
  return ok;
}

BR_CONTENT_CHECK("gifts", [](const std::filesystem::path& dir, engine::ContentErrors& errors) {
  GiftContent content;
  LoadGiftContent(dir, content, errors);
});
