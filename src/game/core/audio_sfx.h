// Sound effects: each effect is a small asset with a few clip variants; the whole set is
// registered with the sound service under the category "sfx" on Main's first frame, and any
// component then plays an effect through the asset it holds. The effect's name is the
// asset's name, so code never spells effect names (except the few the design plays by name).
// The set is content: assets/audio/sfx.json lists each effect and its WAV variants.
// May include the engine; never game/ above core.
// State: the group and its effects are owned by the asset set for the process; clips live as long
// as an effect or a sound holds them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/content/content.h"

// One clip variant of an effect.
struct AudioSubSfx {
  engine::ClipPtr clip;
  float volume = 1.0f;
  // Random pitch spread handed to the sound service (semitones either way).
  float randomPitch = 0.0f;
};

// One effect. `name` is its asset name and the name of its sound item.
class AudioSfx {
 public:
  std::string name;
  std::vector<AudioSubSfx> clips;
  // Handed to the sound service unchanged: 0 plays once, anything else loops until stopped.
  int loopMode = 0;

  // Plays the sound item of this effect's name; the handle lets a caller re-pitch it. Empty
  // while the effect is inside its minimum interval or was never registered.
  engine::AudioHandle Play() const;
};

// The set of effects registered at start.
class AudioSfxGroup {
 public:
  std::vector<std::unique_ptr<AudioSfx>> soundFxs;

  // Creates the category "sfx" and one item per effect, in array order.
  void AddToAudioController() const;

  AudioSfx* Find(std::string_view name) const;
};

// The category every effect is registered in, and the rules each item gets.
inline constexpr const char* kSfxCategory = "sfx";
inline constexpr float kSfxMinTimeBetweenPlays = 0.1f;

// Where the set lives inside the assets folder.
inline constexpr const char* kSfxFile = "audio/sfx.json";

// Loads and validates the effect set from `assetsDir`/audio/sfx.json, clips included (paths
// in the file are relative to it). On any error `out` is left as it was and every problem is
// in `errors`, naming the file and the field.
bool LoadSfxGroup(const std::filesystem::path& assetsDir, AudioSfxGroup& out, engine::ContentErrors& errors);

// Loads the set into the asset set under "AudioSfxGroup" (what Main's `sfxs` points at).
AudioSfxGroup* LoadSfxAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets,
                             engine::ContentErrors& errors);

// The effect of that name in the game's loaded set (for template recipes that wire an
// effect into a component); null with an error line when there is none.
AudioSfx* FindSfx(std::string_view name, const engine::AssetSet& assets = engine::AssetSet::Main());

// Registers the "sfx" content check (also registered at program start when this file is linked).
void RegisterSfxContentCheck();
