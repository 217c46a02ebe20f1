/*
 * Reads the album's JSON into an AlbumContent, collecting problems in the caller's error list.
 * LoadAlbumContent does the reading for two users: LoadAlbumAsset, which publishes the result in
 * the asset set, and the registered check, which keeps only the errors.
 */
#include "game/progress/album_content.h"

#include <array>
#include <memory>

#include <fmt/format.h>

#include "engine/content/asset_set.h"
#include "engine/content/content.h"
#include "engine/content/content_reader.h"

namespace {

// The order must match CollectibleShape, because ReadLook casts the index to the enum and ToString
// goes back the same way: "gem" is index 3, hence Gem.
constexpr std::array<const char*, 5> kShapeNames = {"note", "coin", "bar", "gem", "bomb"};
// A broken file cannot make an album that no screen holds.
constexpr size_t kMaxPairs = 12;
constexpr size_t kMaxPairNameBytes = 24;

void ReadLook(engine::ContentReader& r, CollectibleLook& look) {
  const std::string shape = r.String("shape");
  bool known = false;
  for (size_t i = 0; i < kShapeNames.size(); ++i)
    if (shape == kShapeNames[i]) {
      look.shape = static_cast<CollectibleShape>(i);
      known = true;
    }
  // An unknown name leaves the look's shape as it was and records an error. An empty name gets no
  // error from this line.
  if (!known && !shape.empty()) r.Error("shape", fmt::format("expected note, coin, bar, gem or bomb, got \"{}\"", shape));
  look.colour = r.Colour("colour");
  look.band = r.Colour("band");
}

// Pairs are appended, so `out` should start with an empty list; reading twice into one object
// would hold both sets.
void ReadAlbum(engine::ContentReader& r, AlbumContent& out) {
  out.unlockPricePerPair = r.Int("unlockPricePerPair", engine::Between(1, 1000000));
  out.freeMoneyReward = r.Int("freeMoneyReward", engine::Between(0, 1000000));
  out.progressPerLevel = r.Float("progressPerLevel", engine::Between(0.001, 1.0));
  out.progressPerVideo = r.Float("progressPerVideo", engine::Between(0.0, 1.0));
  r.Items("pairs", 2, [&](engine::ContentReader& p, size_t) {
    CollectiblePair pair;
    pair.name = p.String("name");
    // The limit counts bytes, not letters: an accented letter in UTF-8 takes two or more.
    if (pair.name.size() > kMaxPairNameBytes)
      p.Error("name", fmt::format("expected at most {} bytes, got {}", kMaxPairNameBytes, pair.name.size()));
    p.Child("positive", [&](engine::ContentReader& l) { ReadLook(l, pair.positive); });
    p.Child("negative", [&](engine::ContentReader& l) { ReadLook(l, pair.negative); });
    out.pairs.push_back(std::move(pair));
  });
  // Checked after the whole list is read, so the message can give the real count.
  if (out.pairs.size() > kMaxPairs)
    r.Error("pairs", fmt::format("expected at most {} pairs (the album shows that many), got {}", kMaxPairs, out.pairs.size()));
}

}  // namespace

// The modulo keeps the index inside the table: a value of 5 would give "note".
const char* ToString(CollectibleShape shape) { return kShapeNames[static_cast<size_t>(shape) % kShapeNames.size()]; }

bool LoadAlbumContent(const std::filesystem::path& assetsDir, AlbumContent& out, engine::ContentErrors& errors) {
  return engine::ReadContentFile(assetsDir / "album" / "album.json", "assets/album/album.json", errors,
                                 [&](engine::ContentReader& r) { ReadAlbum(r, out); });
}

void LoadAlbumAsset(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors) {
  auto album = std::make_unique<AlbumContent>();
  // After a failed read nothing is added, and the partly filled album is freed here.
  if (LoadAlbumContent(assetsDir, *album, errors)) assets.Add("AlbumContent", std::move(album));
}

void RegisterAlbumContentCheck() {
  engine::ContentChecks::Register("album", [](const std::filesystem::path& dir, engine::ContentErrors& errors) {
    AlbumContent album;
    LoadAlbumContent(dir, album, errors);
  });
}
