// Loading the item catalogue from assets/catalogue/items.json, with validation: unique
// non-empty ids, names, prices above 0, positive icon scales, prerequisites that exist and form
// no cycle, a gift-money amount above 0. A bad file adds errors naming the file and the field
// and leaves the catalogue empty.
// May include the engine, catalogue/ and the game layers below it (docs/layers.md). Stateless.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/content_reader.h"
#include "game/catalogue/meta_data.h"

inline constexpr const char* kCatalogueFile = "catalogue/items.json";

// The checked contents of a catalogue file, before they become a MetaData.
struct ParsedCatalogue {
  struct Item {
    std::unique_ptr<BuyableItem> item;  // fields set; requiredItems still empty
    std::vector<std::string> required;  // ids, all known, no cycle
    std::vector<size_t> requiredAt;     // where each id stands in the file's list (for messages)
    std::string path;                   // "buyableItems[i]" for messages
  };
  std::vector<Item> items;
  int32_t giftMoneyAmount = 0;
  engine::TemplateRef giftMoneyIcon;
  float giftMoneyIconScaleFactor = 2.0f;
};

// Reads and checks a catalogue (catalogue_parse.cpp: needs nothing but the content reader).
bool ParseCatalogue(const nlohmann::json& root, const std::string& file, ParsedCatalogue& out,
                    engine::ContentErrors& errors);
// Reads a parsed catalogue into `out` (which must be empty). True when there was no error.
bool ReadMetaData(const nlohmann::json& root, const std::string& file, MetaData& out, engine::ContentErrors& errors);
// Loads <assetsDir>/catalogue/items.json.
bool LoadMetaData(const std::filesystem::path& assetsDir, MetaData& out, engine::ContentErrors& errors);
// Checks the icon templates against the registered recipes (game/core/template_check.h).
void CheckCatalogueTemplates(const MetaData& catalogue, engine::ContentErrors& errors);
