// What the mixer really outputs, rendered through the loopback device into memory.
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "engine/log/log.h"

using namespace audio_test;
using engine::AudioDeviceOptions;
using engine::AudioService;

namespace {

// Renders at the rate of the generated clips, so a clip's length in seconds times kRate is
// directly its length in rendered frames.
AudioDeviceOptions Loopback() {
  AudioDeviceOptions o;
  o.kind = AudioDeviceOptions::Kind::Loopback;
  o.loopbackRate = kRate;
  return o;
}

struct LoopbackService : ::testing::Test {
  void SetUp() override {
    clock.Install(audio);
    audio.CreateCategory("sfx");
    ASSERT_TRUE(audio.HasDevice()) << "the OpenAL loopback device is required for these tests";
  }
  ManualClock clock;
  AudioService audio{Loopback()};
};

// A Level clip of 4000 is about 0.12 of full scale before mixing, so real sound clears this
// threshold with room to spare.
constexpr float kAudible = 0.02f;

}  // namespace

TEST_F(LoopbackService, PlayedClipIsHeardAndSilenceIsSilent) {
  ASSERT_TRUE(audio.AddItem("sfx", Item("tone", {Tone("tone", 0.1)})));
  EXPECT_EQ(Peak(Render(audio, 2048)), 0.0f) << "nothing was played yet";
  ASSERT_TRUE(audio.Play("tone"));
  const auto out = Render(audio, 4096);
  // 0.1 s at 22050 Hz is 2205 frames; the tolerance of 40 frames is under 2 ms.
  EXPECT_GT(Peak(out), kAudible);
  // The 0.1 s clip ends where it should.
  EXPECT_NEAR(static_cast<double>(AudibleFrames(out)), 0.1 * kRate, 40.0);
  audio.Update();
  EXPECT_EQ(audio.ActiveVoiceCount(), 0);
}

TEST_F(LoopbackService, MuteSilencesEverythingAndUnmuteBringsPlayingSoundsBack) {
  ASSERT_TRUE(audio.AddItem("sfx", Item("hum", {Level("hum", 2.0)}, 1)));
  audio.PlayMusic(Level("music", 0.5, 3000));
  auto hum = audio.Play("hum");
  EXPECT_GT(Peak(Render(audio, 1024)), kAudible);
  audio.MuteAll();
  EXPECT_EQ(SettledPeak(audio), 0.0f);
  EXPECT_TRUE(audio.Play("hum")) << "plays go on while muted, only silently";
  EXPECT_EQ(Peak(Render(audio, 1024)), 0.0f);
  audio.UnmuteAll();
  EXPECT_GT(SettledPeak(audio), kAudible);
  EXPECT_TRUE(hum.IsPlaying());
}

TEST_F(LoopbackService, TwoPlaysInsideTheIntervalSoundOnceOutsideItTwice) {
  // Rendering moves the device forward but not the manual clock, so the interval is decided by
  // clock.Set alone. The 2 s clip is 44100 frames, while the three measurements render 3 * 6144 =
  // 18432, so the first coin still sounds when the second joins it and the levels add up.
  auto item = Item("coin", {Level("coin", 2.0)});
  item.minTimeBetweenPlayCalls = 0.1f;
  ASSERT_TRUE(audio.AddItem("sfx", item));

  ASSERT_TRUE(audio.Play("coin"));
  const float single = SettledPeak(audio);
  ASSERT_GT(single, kAudible);

  clock.Set(0.05);
  EXPECT_FALSE(audio.Play("coin"));
  EXPECT_NEAR(SettledPeak(audio), single, single * 0.05);

  clock.Set(0.2);
  ASSERT_TRUE(audio.Play("coin"));
  EXPECT_NEAR(SettledPeak(audio), 2 * single, single * 0.1);
}

TEST_F(LoopbackService, HandleVolumePitchAndStopReachTheSound) {
  ASSERT_TRUE(audio.AddItem("sfx", Item("bar", {Level("bar", 2.0)}, 1)));
  auto h = audio.Play("bar");
  const float full = SettledPeak(audio);
  h.SetVolume(0.5f);
  EXPECT_NEAR(SettledPeak(audio), full * 0.5, full * 0.05);
  h.Stop();
  EXPECT_EQ(SettledPeak(audio), 0.0f);

  ASSERT_TRUE(audio.AddItem("sfx", Item("tone", {Tone("tone", 0.1)})));
  // The handle is a temporary that is gone after this statement; the sound must play on without
  // it. Double pitch halves 0.1 s to 0.05 s, about 1102 frames.
  audio.Play("tone").SetPitch(2.0f);
  EXPECT_NEAR(static_cast<double>(AudibleFrames(Render(audio, 4096))), 0.05 * kRate, 40.0);
}

TEST_F(LoopbackService, VolumesMultiplyAndCategoryVolumeAppliesToPlayingSounds) {
  auto item = Item("bar", {Level("bar", 2.0)}, 1);
  ASSERT_TRUE(audio.AddItem("sfx", item));
  audio.Play("bar");
  const float full = SettledPeak(audio);
  audio.StopAll();

  // The same struct under a new name registers a second item with the same clip and loop, so its
  // level compares directly with full: 0.5 for the item times 0.5 for the sub-item gives 0.25.
  item.name = "quiet";
  item.volume = 0.5f;
  item.subItems[0].volume = 0.5f;
  ASSERT_TRUE(audio.AddItem("sfx", item));
  audio.Play("quiet");
  EXPECT_NEAR(SettledPeak(audio), full * 0.25, full * 0.03);
  audio.SetCategoryVolume("sfx", 0.0f);
  EXPECT_EQ(SettledPeak(audio), 0.0f);
}

TEST_F(LoopbackService, PositionedSoundsFollowTheDistanceRange) {
  auto item = Item("bar", {Level("bar", 2.0)}, 1);
  item.minDistance = 1.0f;
  item.maxDistance = 500.0f;
  ASSERT_TRUE(audio.AddItem("sfx", item));
  audio.SetListener(glm::vec3(0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0));

  // At 0.5 the sound is inside the minimum distance of 1, which gives the unattenuated level the
  // cases below are measured against.
  audio.Play("bar", glm::vec3(0, 0, 0.5f));
  const float near = SettledPeak(audio);
  ASSERT_GT(near, kAudible);
  audio.StopAll();
  struct Case {
    float distance;
    double expectedShare;  // of the level inside the minimum distance
  };
  // The level falls linearly over the range: at 250.5 it is (500 - 250.5) / (500 - 1) = 0.5. At
  // 500 it reaches zero and stays there beyond.
  for (const Case c : {Case{250.5f, 0.5}, Case{500.0f, 0.0}, Case{900.0f, 0.0}}) {
    SCOPED_TRACE(c.distance);
    audio.Play("bar", glm::vec3(0, 0, c.distance));
    EXPECT_NEAR(SettledPeak(audio), near * c.expectedShare, near * 0.05);
    // Without this the looping sound would add to the next case's level.
    audio.StopAll();
  }
}

TEST_F(LoopbackService, MusicLoopsUntilStopped) {
  audio.PlayMusic(Level("music", 0.05, 3000));
  EXPECT_TRUE(audio.IsMusicPlaying());
  // Ten times the clip's length and still sounding at the end.
  const auto out = Render(audio, static_cast<size_t>(0.5 * kRate));
  // The render is interleaved stereo, so half its size is the frame count; only the last 256 of
  // 11025 frames are measured, where a 1102-frame clip sounds only if it loops.
  EXPECT_GT(Peak(out, out.size() / 2 - 256), kAudible);
  audio.SetMusicVolume(0.0f);
  EXPECT_EQ(SettledPeak(audio), 0.0f);
  // Back to full volume before stopping, so that the silence below can only come from StopMusic.
  audio.SetMusicVolume(1.0f);
  audio.StopMusic();
  EXPECT_FALSE(audio.IsMusicPlaying());
  EXPECT_EQ(SettledPeak(audio), 0.0f);
}
