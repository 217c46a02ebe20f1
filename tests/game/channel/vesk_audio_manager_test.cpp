/*
 * Checks that the music follows the sound switch and that a missing clip costs one warning and
 * nothing more. Music joins a manager to an audio service without a device, so the tests read the
 * playing state from the service.
 */
#include "game/channel/vesk_audio_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

engine::AudioDeviceOptions NoDevice() {
  engine::AudioDeviceOptions o;
  o.kind = engine::AudioDeviceOptions::Kind::None;
  return o;
}

struct Music {
  // Declared before the scene so that it is destroyed after it: the manager in the scene holds a
  // pointer to this service.
  engine::AudioService service{NoDevice()};
  engine::Scene scene;
  VeskAudioManager* audio = nullptr;
  explicit Music(std::string assetsDir) {
    audio = &scene.CreateObject("audio").AddComponent<VeskAudioManager>();
    audio->assetsDir = std::move(assetsDir);
    audio->audioSource = &service;
  }
};

TEST(VeskAudioManager, TheMusicLoopsWhileSoundIsOnAndStopsWhenSwitchedOff) {
  Music m(std::string(BR_SOURCE_DIR) + "/assets");
  EXPECT_EQ(VeskAudioManager::instance(), m.audio);
  // The flag is set directly, not through SetSound, so PlayMusic itself has to look at it.
  m.audio->openSound = false;
  m.audio->PlayMusic();
  EXPECT_FALSE(m.service.IsMusicPlaying()) << "sound off: nothing";
  // Switching sound on is expected to start the music with no further PlayMusic call.
  m.audio->SetSound(true);
  EXPECT_TRUE(m.audio->isPlayingMusic);
  EXPECT_TRUE(m.service.IsMusicPlaying());
  ASSERT_TRUE(m.audio->clip);
  EXPECT_EQ(m.audio->clip->name, "bgm");
  m.audio->SetSound(false);
  EXPECT_FALSE(m.audio->isPlayingMusic);
  EXPECT_FALSE(m.service.IsMusicPlaying());
  m.audio->PlayMusic();
  EXPECT_FALSE(m.service.IsMusicPlaying()) << "the main screen's call does not override the switch";
}

TEST(VeskAudioManager, AMissingClipIsReportedOnceAndTheGameGoesOnSilently) {
  Music m("/nonexistent-assets");
  int warnings = 0;
  engine::Connection c = engine::log::AddListener([&](engine::LogLevel level, std::string_view) {
    warnings += level == engine::LogLevel::Warning;
  });
  engine::log::SetPrinting(false);
  m.audio->PlayMusic();
  // The second attempt meets the same missing clip and must not add a second warning.
  m.audio->PlayMusic();
  engine::log::SetPrinting(true);
  EXPECT_EQ(warnings, 1);
  EXPECT_FALSE(m.audio->isPlayingMusic);
}

}  // namespace
