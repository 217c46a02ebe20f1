// The background music: the clip at the resource path "Audio/bgm", looped at volume 1 and
// pitch 1 while sound is on. The main screen sets openSound from the save and calls PlayMusic
// each time it is shown; the options screen calls SetSound.
// May include the engine, sdk/, channel/ and the game layers below it (docs/layers.md).
// State: a scene component for the process (the first created is the instance); the clip is
// loaded on first use and kept.
#pragma once

#include <string>

#include "engine/audio/clip.h"
#include "engine/scene/component.h"

namespace engine {
class AudioService;
}

class VeskAudioManager : public engine::Component {
 public:
  static VeskAudioManager* instance();

  // Wiring: the assets folder the resource path is read from, and the music player (null: the
  // process's audio service).
  std::string assetsDir;
  engine::AudioService* audioSource = nullptr;

  bool isPlayingMusic = false;
  bool openSound = true;
  engine::ClipPtr clip;

  // Nothing while music plays or sound is off; otherwise loads the clip once and loops it.
  void PlayMusic();
  // Stores openSound; on starts the music if it is not playing, off stops it.
  void SetSound(bool open);

  void Awake() override;
  void OnDestroy() override;

 private:
  engine::AudioService& Player();
  bool clipTried_ = false;
};
