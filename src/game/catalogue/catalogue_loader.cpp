/*
 * Turns a parsed catalogue into a live MetaData and checks its icon templates. LoadMetaData reads
 * the JSON and hands it to ReadMetaData, which moves the checked items into the catalogue and only
 * then turns prerequisite ids into item pointers. The content check registered at the end loads
 * into a throwaway catalogue, for the errors alone.
 */
#include "game/catalogue/catalogue_loader.h"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "engine/content/content.h"
#include "game/core/template_check.h"

bool ReadMetaData(const nlohmann::json& root, const std::string& file, MetaData& out, engine::ContentErrors& errors) {
  ParsedCatalogue parsed;
  // Nothing is written to `out` before the whole file has passed.
  if (!ParseCatalogue(root, file, parsed, errors)) return false;
  out.giftMoneyAmount = parsed.giftMoneyAmount;
  out.giftMoneyIcon = parsed.giftMoneyIcon;
  out.giftMoneyIconScaleFactor = parsed.giftMoneyIconScaleFactor;
  std::vector<BuyableItem*> added;
  for (auto& p : parsed.items) added.push_back(&out.AddItem(std::move(p.item)));
  // Linking waits until all items are added, because an item may require one that stands later in
  // the file. ParseCatalogue has checked the ids, so these lookups find their item.
  for (size_t i = 0; i < parsed.items.size(); ++i) {
    for (const std::string& r : parsed.items[i].required) added[i]->requiredItems.push_back(out.GetBuyableItemByID(r));
    added[i]->OnEnable();
  }
  return true;
}
bool LoadMetaData(const std::filesystem::path& assetsDir, MetaData& out, engine::ContentErrors& errors) {
  const std::filesystem::path path = assetsDir / kCatalogueFile;
  const std::string shown = engine::ContentDisplayName(assetsDir, path);
  nlohmann::json root;
  if (!engine::LoadContentFile(path, shown, root, errors)) return false;
  return ReadMetaData(root, shown, out, errors);
}

void CheckCatalogueTemplates(const MetaData& catalogue, engine::ContentErrors& errors) {
  // Formatted, not concatenated: g++ 12 misreads the inlined string append as out of bounds.
  const std::string file = fmt::format("assets/{}", kCatalogueFile);
  CheckTemplateRef(catalogue.giftMoneyIcon, file, "giftMoneyIcon", errors);
  const auto& items = catalogue.BuyableItems();
  for (size_t i = 0; i < items.size(); ++i)
    CheckTemplateRef(items[i]->Icon(), file, "buyableItems[" + std::to_string(i) + "].icon", errors);
}

BR_CONTENT_CHECK("catalogue", [](const std::filesystem::path& assetsDir, engine::ContentErrors& errors) {
  MetaData catalogue;
  LoadMetaData(assetsDir, catalogue, errors);
});
