/*
 * Builds the effect set from JSON, decoding the WAV files as it reads, and hands it over only when
 * the whole load succeeded. ReadGroup walks the effects and ReadSubSfx fills each clip variant,
 * both reporting problems and reading on. The content check runs the same load and discards the
 * result. Play looks the effect up in the sound service by name, so AddToAudioController has to
 * come first.
 */
#include "game/core/audio_sfx.h"

#include <map>
#include <set>

#include "engine/log/log.h"

namespace fs = std::filesystem;
using engine::ContentErrors;
using engine::ContentReader;

engine::AudioHandle AudioSfx::Play() const { return engine::AudioService::Instance().Play(name); }

// The items are filled from the effects' current values, so later edits to the group do not reach
// items already added.
void AudioSfxGroup::AddToAudioController() const {
  engine::AudioService& audio = engine::AudioService::Instance();
  audio.CreateCategory(kSfxCategory);
  for (const auto& sfx : soundFxs) {
    if (!sfx) continue;
    engine::AudioItem item;
    item.name = sfx->name;
    item.loop = sfx->loopMode;
    item.volume = 1.0f;
    item.choice = engine::SubItemChoice::RandomNotSameTwice;
    item.minTimeBetweenPlayCalls = kSfxMinTimeBetweenPlays;
    item.minDistance = 1.0f;
    item.maxDistance = 500.0f;
    item.destroyOnLoad = true;
    for (const AudioSubSfx& sub : sfx->clips) item.subItems.push_back({sub.clip, sub.volume, sub.randomPitch, 1.0f});
    audio.AddItem(kSfxCategory, std::move(item));
  }
}

// The returned effect belongs to the group and must not outlive it.
AudioSfx* AudioSfxGroup::Find(std::string_view name) const {
  for (const auto& sfx : soundFxs)
    if (sfx && sfx->name == name) return sfx.get();
  return nullptr;
}

namespace {

// Clips shared by effects that name the same file are decoded once per load.
using ClipCache = std::map<fs::path, engine::ClipPtr>;

// The defaults, volume 1 and pitch spread 0, apply only when a field is absent; a field that is
// present is read against its range.
void ReadSubSfx(ContentReader& r, const fs::path& folder, ClipCache& cache, AudioSubSfx& out) {
  const std::string file = r.String("clip");
  out.volume = r.Has("volume") ? r.Float("volume", engine::Between(0.0, 1.0)) : 1.0f;
  out.randomPitch = r.Has("randomPitch") ? r.Float("randomPitch", engine::Between(0.0, 12.0)) : 0.0f;
  if (file.empty()) return;
  // Normalised so that different spellings share one cache entry: "a/../hit.wav" and "hit.wav"
  // give the same key.
  const fs::path path = (folder / file).lexically_normal();
  if (auto it = cache.find(path); it != cache.end()) {
    out.clip = it->second;
    return;
  }
  std::string error;
  out.clip = engine::LoadWav(path.string(), error);
  if (!out.clip) {
    r.Error("clip", error);
    return;
  }
  // Only decoded clips are cached, so a broken file is tried and reported again at each place that
  // names it.
  cache[path] = out.clip;
}

void ReadGroup(ContentReader& r, const fs::path& folder, AudioSfxGroup& group) {
  ClipCache cache;
  std::set<std::string, std::less<>> names;
  r.Items("soundFxs", 1, [&](ContentReader& e, size_t) {
    auto sfx = std::make_unique<AudioSfx>();
    sfx->name = e.String("name");
    // Empty names stay out of the set, so two unnamed effects are not also reported as duplicates.
    if (!sfx->name.empty() && !names.insert(sfx->name).second)
      e.Error("name", "the effect \"" + sfx->name + "\" is listed twice; effect names must be unique");
    sfx->loopMode = e.OptionalInt("loopMode", 0, engine::NonNegative);
    e.Items("clips", 1, [&](ContentReader& c, size_t) {
      AudioSubSfx sub;
      ReadSubSfx(c, folder, cache, sub);
      sfx->clips.push_back(std::move(sub));
    });
    group.soundFxs.push_back(std::move(sfx));
  });
}

void CheckSfx(const fs::path& assetsDir, ContentErrors& errors) {
  AudioSfxGroup group;
  LoadSfxGroup(assetsDir, group, errors);
}

}  // namespace

bool LoadSfxGroup(const fs::path& assetsDir, AudioSfxGroup& out, ContentErrors& errors) {
  const fs::path path = assetsDir / kSfxFile;
  // Read into a local group, so that a failed load cannot leave `out` half filled.
  AudioSfxGroup loaded;
  const bool ok = engine::ReadContentFile(path, engine::ContentDisplayName(assetsDir, path), errors,
                                          [&](ContentReader& r) { ReadGroup(r, path.parent_path(), loaded); });
  if (!ok) return false;
  out = std::move(loaded);
  return true;
}

// On success the asset set owns the group and the caller gets a plain pointer to it.
AudioSfxGroup* LoadSfxAssets(const fs::path& assetsDir, engine::AssetSet& assets, ContentErrors& errors) {
  auto group = std::make_unique<AudioSfxGroup>();
  if (!LoadSfxGroup(assetsDir, *group, errors)) return nullptr;
  return assets.Add("AudioSfxGroup", std::move(group));
}

// A set that was not loaded and an unknown name give the same error line and null.
AudioSfx* FindSfx(std::string_view name, const engine::AssetSet& assets) {
  AudioSfxGroup* group = assets.Find<AudioSfxGroup>("AudioSfxGroup");
  AudioSfx* sfx = group ? group->Find(name) : nullptr;
  if (!sfx) engine::log::Error("No sound effect named '{}' in {}", name, kSfxFile);
  return sfx;
}

void RegisterSfxContentCheck() { engine::ContentChecks::Register("sfx", CheckSfx); }

BR_CONTENT_CHECK("sfx", CheckSfx);
