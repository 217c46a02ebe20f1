// The sound service: named sound items in categories, played by name as handles that can be
// re-pitched, re-volumed and stopped; a music track; mute. Runs on OpenAL Soft. Without an
// audio device it keeps every rule (intervals, variant choice, handles) and stays silent.
// May include the engine; never game/.
// State: one service for the process (Instance), reached from the main thread only; items live
// until removed or, when flagged, until the next scene load.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/audio/clip.h"

namespace engine {

// How an item picks one of its sub-items for each play.
enum class SubItemChoice : uint8_t {
  Random,              // weighted, repeats allowed
  RandomNotSameTwice,  // weighted, never the previous sub-item while another one can play
  Sequence,            // in order, wrapping
};

struct AudioSubItem {
  ClipPtr clip;
  float volume = 1.0f;
  // Random pitch spread in semitones: each play is pitched by a uniform draw in ±randomPitch.
  float randomPitch = 0.0f;
  // Selection weight; 0 never plays while another sub-item can.
  float weight = 1.0f;
};

struct AudioItem {
  std::string name;
  // 0 plays once; any other mode loops the chosen sub-item until stopped.
  int loop = 0;
  float volume = 1.0f;
  SubItemChoice choice = SubItemChoice::RandomNotSameTwice;
  // Play calls closer than this (real seconds) to the previous accepted one are ignored.
  float minTimeBetweenPlayCalls = 0.0f;
  // 3D range for plays at a position: full volume up to minDistance, silent from maxDistance.
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
  // Removed by AudioService::OnSceneLoaded.
  bool destroyOnLoad = false;
  std::vector<AudioSubItem> subItems;
};

struct AudioDeviceOptions {
  enum class Kind : uint8_t {
    System,    // the platform's device (deviceName, or the default one when empty)
    Loopback,  // renders into memory on request (tests, offline capture); stereo float
    None,      // no device at all: silent
  };
  Kind kind = Kind::System;
  std::string deviceName;
  int loopbackRate = 44100;
  int maxVoices = 32;
};

namespace audio_detail { class ServiceCore; }

// A playing sound. Cheap to copy; every call is harmless once the sound has ended, was
// stopped or its service is gone.
class AudioHandle {
 public:
  AudioHandle() = default;

  bool IsPlaying() const;
  explicit operator bool() const { return IsPlaying(); }
  void Stop();
  // Absolute pitch factor (1 = as recorded, 2 = an octave up). Replaces the random pitch.
  void SetPitch(float factor);
  float Pitch() const;
  // The instance's own volume factor, applied on top of sub-item, item and category volume.
  void SetVolume(float volume);
  float Volume() const;
  // Which sub-item of its item is playing; -1 when not playing.
  int SubItemIndex() const;

 private:
  friend class audio_detail::ServiceCore;
  AudioHandle(std::weak_ptr<audio_detail::ServiceCore> core, uint32_t slot, uint32_t generation)
      : core_(std::move(core)), slot_(slot), generation_(generation) {}
  std::weak_ptr<audio_detail::ServiceCore> core_;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

class AudioService {
 public:
  explicit AudioService(AudioDeviceOptions options = {});
  ~AudioService();
  AudioService(const AudioService&) = delete;
  AudioService& operator=(const AudioService&) = delete;

  // The process-wide service: the one installed with SetInstance, else one on the system
  // device, created on first use.
  static AudioService& Instance();
  // Installs `service` as the instance (null returns to the default one); returns the
  // previously installed service. The caller keeps ownership.
  static AudioService* SetInstance(AudioService* service);

  // False when sounds are silent for lack of a device.
  bool HasDevice() const;

  // Categories group items for a shared volume. Creating an existing category keeps it.
  void CreateCategory(std::string name, float volume = 1.0f);
  bool HasCategory(std::string_view name) const;
  void SetCategoryVolume(std::string_view name, float volume);

  // Registers an item in a category. An item of the same name is replaced (with a warning).
  // Returns false, with an error line, for an unknown category or an item that cannot play.
  bool AddItem(std::string_view category, AudioItem item);
  bool HasItem(std::string_view name) const;
  void RemoveItem(std::string_view name);

  // Plays the named item; 2D, or at a world position with the item's distance range.
  // An empty handle when the item is unknown or was played less than its minimum interval ago.
  AudioHandle Play(std::string_view name);
  AudioHandle Play(std::string_view name, const glm::vec3& position);
  void StopByName(std::string_view name);
  void StopAll();

  // Mutes every sound of this service, music included; playing sounds go on silently.
  void MuteAll();
  void UnmuteAll();
  bool IsMuted() const;

  void SetListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up);

  // A new scene was loaded: removes and stops the items flagged destroyOnLoad.
  void OnSceneLoaded();

  // Music: one looping track at a time.
  void PlayMusic(ClipPtr clip, float volume = 1.0f, float pitch = 1.0f);
  void StopMusic();
  bool IsMusicPlaying() const;
  void SetMusicVolume(float volume);

  // The clock of the minimum play interval, in seconds; real time by default.
  void SetClock(std::function<double()> seconds);
  void SetRandomSeed(uint32_t seed);

  // Reclaims the voices of finished sounds; call once a frame (Play also reclaims on demand).
  void Update();
  int ActiveVoiceCount() const;

  // Loopback device only: mixes the next frames into `stereo` (interleaved left/right, so
  // stereo.size() / 2 frames; full scale is 1). Float output is not dithered, so silence
  // renders as exact zeros. False on any other device.
  bool RenderLoopback(std::span<float> stereo);

 private:
  std::shared_ptr<audio_detail::ServiceCore> core_;
};

// Maps a resource path such as "Audio/bgm" to its WAV file under the assets root
// ("<root>/audio/bgm.wav": lower case, .wav added) and loads it.
std::string AudioResourceFile(std::string_view assetsRoot, std::string_view resourcePath);
ClipPtr LoadAudioResource(std::string_view assetsRoot, std::string_view resourcePath, std::string& error);

}  // namespace engine
