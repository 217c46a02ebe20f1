// The tuning of the chest room and the gifts, from assets/meta/gifts.json: the room's cash
// amounts, key count and best-prize chances; the item gift's levels; the online gifts of a day.
// Loaded and checked at start (content check "gifts"); a bad file names the field and loads
// nothing.
// May include the engine, meta/ and the game layers below it (docs/layers.md).
// State: plain values, read-only once loaded (the asset set keeps them as "GiftContent").
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/content/content_reader.h"
#include "game/channel/vesk_data_manager.h"

inline constexpr const char* kGiftContentFile = "meta/gifts.json";

struct ChestRoomContent {
  int32_t baseCash = 0;
  int32_t bestPrizeCashMultiplier = 10;
  std::vector<int32_t> ordinaryCash;
  int32_t moreKeysCount = 6;
  float chanceNoVideo = 0.0f;
  float chanceOneVideo = 0.0f;
  float chanceMoreVideosMin = 0.0f, chanceMoreVideosMax = 0.0f;
  glm::vec4 keyOwnedColour{1.0f};
  glm::vec4 keyEmptyColour{0.5f};
  float appearStepSeconds = 0.1f;
  float openSeconds = 0.25f;
};

struct ItemGiftContent {
  int32_t firstLevel = 3;
  int32_t everyLevels = 5;
  // Levels firstLevel, firstLevel + everyLevels, ...
  bool OffersOn(int32_t level) const { return level >= firstLevel && (level - firstLevel) % everyLevels == 0; }
};

struct GiftContent {
  ChestRoomContent chestRoom;
  ItemGiftContent itemGift;
  std::vector<OnlineGiftStep> onlineGifts;
};

bool ReadGiftContent(engine::ContentReader& r, GiftContent& out);
// Loads <assetsDir>/meta/gifts.json; false (with errors naming the field) when it is not right.
bool LoadGiftContent(const std::filesystem::path& assetsDir, GiftContent& out, engine::ContentErrors& errors);
