/*
 * Plays one background track through the wired player, keeping what is wanted (openSound) apart
 * from what was started (isPlayingMusic), so repeated calls do not restart it.
 */
#include "game/channel/vesk_audio_manager.h"

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/scene/entity.h"

namespace {
engine::Ref<VeskAudioManager> g_audio;
constexpr const char* kMusicPath = "Audio/bgm";
}  // namespace

VeskAudioManager* VeskAudioManager::instance() { return g_audio.Get(); }

void VeskAudioManager::Awake() {
  if (!g_audio.Get()) g_audio = this;
}

void VeskAudioManager::OnDestroy() {
  // A later duplicate must neither stop the music nor clear the instance when it is destroyed.
  if (g_audio.Get() != this) return;
  if (isPlayingMusic) Player().StopMusic();
  g_audio = nullptr;
}

engine::AudioService& VeskAudioManager::Player() {
  return audioSource ? *audioSource : engine::AudioService::Instance();
}

void VeskAudioManager::PlayMusic() {
  if (isPlayingMusic || !openSound) return;
  if (!clipTried_) {
    // One try: a missing clip is reported once, and the game goes on without music.
    clipTried_ = true;
    std::string error;
    clip = engine::LoadAudioResource(assetsDir, kMusicPath, error);
    if (!clip) engine::log::Warning("VeskAudioManager: no music ({})", error);
  }
  if (!clip) return;
  Player().PlayMusic(clip, 1.0f, 1.0f);
  isPlayingMusic = true;
}

void VeskAudioManager::SetSound(bool open) {
  openSound = open;
  if (open) {
    if (!isPlayingMusic) PlayMusic();
    return;
  }
  // Clearing the flag lets a later SetSound(true) pass PlayMusic's guard; the clip stays loaded,
  // so nothing is read again.
  isPlayingMusic = false;
  Player().SetMusicVolume(0.0f);
  Player().StopMusic();
}
