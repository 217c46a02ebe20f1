// The collectibles album's content (assets/album/album.json): the pairs of models the track's
// positive and negative collectibles can show, pair 0 the starting one, and the album's
// prices and amounts. The save manager counts the pairs from here.
// May include the engine and the game layers below progress/ (docs/layers.md).
// State: loaded once at start into the asset set ("AlbumContent"), read-only after.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace engine {
class AssetSet;
class ContentErrors;
}  // namespace engine

// How one model looks: a shape the track builds and the album's button shows, and its colours.
enum class CollectibleShape : uint8_t { Note, Coin, Bar, Gem, Bomb };
const char* ToString(CollectibleShape shape);

struct CollectibleLook {
  CollectibleShape shape = CollectibleShape::Note;
  glm::vec4 colour{1.0f};
  glm::vec4 band{1.0f};
};

struct CollectiblePair {
  std::string name;
  CollectibleLook positive;
  CollectibleLook negative;
};

struct AlbumContent {
  int32_t unlockPricePerPair = 5000;  // a random unlock costs this times the pairs owned
  int32_t freeMoneyReward = 1000;     // the album's money video
  float progressPerLevel = 0.1f;      // a won level's share of the bar
  float progressPerVideo = 0.3f;      // the end-of-level step's video
  std::vector<CollectiblePair> pairs;  // at least two: the starting one and one to win

  int32_t PairCount() const { return static_cast<int32_t>(pairs.size()); }
};

// Reads assets/album/album.json. False with every problem named by file and field.
bool LoadAlbumContent(const std::filesystem::path& assetsDir, AlbumContent& out, engine::ContentErrors& errors);
// Loads it into `assets` as "AlbumContent" (when it reads cleanly).
void LoadAlbumAsset(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors);
void RegisterAlbumContentCheck();
