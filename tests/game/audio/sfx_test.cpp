// The game's sound-effect set: its content file and sounds, loading errors, and what
// registration gives the sound service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/log/log.h"
#include "game/core/audio_sfx.h"

namespace fs = std::filesystem;

namespace {

// The build must define BR_SOURCE_DIR as a string holding the source root, so that the shipped
// files are found from any working directory.
const fs::path kAssets = fs::path(BR_SOURCE_DIR) / "assets";

struct TempAssets {
  TempAssets() {
    // mkdtemp replaces the X characters in place and returns the same buffer, so this must be a
    // writable array and its text is copied into dir before the constructor ends.
    char pattern[] = "/tmp/br_sfx_XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    dir = made ? fs::path(made) : fs::temp_directory_path();
    fs::create_directories(dir / "audio");
  }
  ~TempAssets() { fs::remove_all(dir); }
  // The path is relative to the temporary root. Only the audio folder is made beforehand, so a
  // file anywhere else needs its folder created first.
  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream(dir / relative, std::ios::binary) << text;
  }
  void WriteTone(const std::string& relative) const {
    // 2205 mono samples at 22050 Hz last 0.1 s. The constant level of 1000 is about 0.03 of full
    // scale, enough to pass the 0.01 threshold in the muting test.
    auto clip = engine::MakeClip("t", 22050, 1, std::vector<int16_t>(2205, 1000));
    std::string error;
    EXPECT_TRUE(engine::SaveWav((dir / relative).string(), *clip, error)) << error;
  }
  fs::path dir;
};

// A service of its own installed as the instance for one test.
struct InstalledAudio {
  // The options are filled in by a lambda called on the spot because the service needs them in its
  // own initialiser. The default kind is None, for tests that look only at handles and items.
  explicit InstalledAudio(engine::AudioDeviceOptions::Kind kind = engine::AudioDeviceOptions::Kind::None)
      : service([kind] {
          engine::AudioDeviceOptions o;
          o.kind = kind;
          o.loopbackRate = 22050;
          return o;
        }()) {
    // SetInstance hands back the instance it replaces, which is kept so the destructor can put it
    // back.
    previous = engine::AudioService::SetInstance(&service);
    // Time stands still unless a test changes now. The lambda holds this, so the object must stay
    // where it was built.
    service.SetClock([this] { return now; });
  }
  // Runs before the members are destroyed, so the global instance stops pointing at this service
  // while it still exists.
  ~InstalledAudio() { engine::AudioService::SetInstance(previous); }
  engine::AudioService service;
  engine::AudioService* previous = nullptr;
  double now = 0.0;
};

}  // namespace

TEST(GameSfx, ShippedSetLoadsAndHoldsTheEffectsPlayedByName) {
  AudioSfxGroup group;
  engine::ContentErrors errors;
  ASSERT_TRUE(LoadSfxGroup(kAssets, group, errors)) << errors.Text();
  for (const char* name : {"crash_slide", "vehicle_reached", "stock_invest", "stock_win", "stock_lose", "tax",
                           "player_death", "money_up", "money_down"})
    EXPECT_NE(group.Find(name), nullptr) << name;
  EXPECT_NE(group.Find("crash_slide")->loopMode, 0) << "the crash slide is stopped by name, so it loops";
  // Two clips give the effect variants to choose from.
  EXPECT_EQ(group.Find("money_up")->clips.size(), 2u);
}

TEST(GameSfx, ShippedSoundsAreShortUnclippedAndAudible) {
  AudioSfxGroup group;
  engine::ContentErrors errors;
  ASSERT_TRUE(LoadSfxGroup(kAssets, group, errors)) << errors.Text();
  for (const auto& sfx : group.soundFxs)
    for (const AudioSubSfx& sub : sfx->clips) {
      SCOPED_TRACE(sub.clip->name);
      int peak = 0;
      // Widened to int before abs, because -32768 has no positive int16_t counterpart. Such a
      // sample counts as 32768 and fails the clipping check.
      for (int16_t s : sub.clip->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
      EXPECT_LT(peak, 32767) << "clipped";
      // At least one sample must exceed 8191, a quarter of full scale.
      EXPECT_GT(peak, 32767 / 4) << "too quiet";
      EXPECT_GT(sub.clip->Duration(), 0.02);
      EXPECT_LT(sub.clip->Duration(), 2.5);
    }
}

TEST(GameSfx, MusicLoopIsAModestSeamlessClip) {
  std::string error;
  engine::ClipPtr bgm = engine::LoadAudioResource(kAssets.string(), "Audio/bgm", error);
  ASSERT_TRUE(bgm) << error;
  // The step check below depends on this: with two channels, neighbouring entries would belong to
  // different channels instead of successive moments.
  EXPECT_EQ(bgm->channels, 1);
  EXPECT_GE(bgm->Duration(), 16.0);
  EXPECT_LE(bgm->Duration(), 30.0);
  // The jump from the last sample to the first is no bigger than the steps inside the clip.
  int largestStep = 0;
  for (size_t i = 1; i < bgm->samples.size(); ++i)
    largestStep = std::max(largestStep, std::abs(bgm->samples[i] - bgm->samples[i - 1]));
  // Stricter than the inner steps: if the largest step is 400, the jump at the loop point may be
  // 100 at most.
  EXPECT_LE(std::abs(bgm->samples.front() - bgm->samples.back()), largestStep / 4);
}

TEST(GameSfx, BrokenSetIsRefusedNamingFileAndFieldAndKeepsTheOldSet) {
  struct Case {
    const char* label;
    std::string json;
    std::string field;  // expected in the error's path; empty: the file itself
  };
  // Each row holds one fault, so the first error reported must be the one named. The "not json"
  // row has no field, as text that does not parse has no path to point at.
  const std::vector<Case> cases = {
      {"not json", "{\"soundFxs\": [", ""},
      {"no effects", R"({"soundFxs": []})", "soundFxs"},
      {"unknown field", R"({"soundFxs": [{"name": "a", "volum": 1, "clips": [{"clip": "ok.wav"}]}]})", "soundFxs[0].volum"},
      {"no clips", R"({"soundFxs": [{"name": "a", "clips": []}]})", "soundFxs[0].clips"},
      {"no name", R"({"soundFxs": [{"clips": [{"clip": "ok.wav"}]}]})", "soundFxs[0].name"},
      {"twice", R"({"soundFxs": [{"name": "a", "clips": [{"clip": "ok.wav"}]}, {"name": "a", "clips": [{"clip": "ok.wav"}]}]})",
       "soundFxs[1].name"},
      {"missing wav", R"({"soundFxs": [{"name": "a", "clips": [{"clip": "gone.wav"}]}]})", "soundFxs[0].clips[0].clip"},
      {"broken wav", R"({"soundFxs": [{"name": "a", "clips": [{"clip": "bad.wav"}]}]})", "soundFxs[0].clips[0].clip"},
      {"loud", R"({"soundFxs": [{"name": "a", "clips": [{"clip": "ok.wav", "volume": 3}]}]})", "soundFxs[0].clips[0].volume"},
      {"pitch", R"({"soundFxs": [{"name": "a", "clips": [{"clip": "ok.wav", "randomPitch": -1}]}]})",
       "soundFxs[0].clips[0].randomPitch"},
      {"loop text", R"({"soundFxs": [{"name": "a", "loopMode": "yes", "clips": [{"clip": "ok.wav"}]}]})",
       "soundFxs[0].loopMode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempAssets assets;
    assets.WriteTone("audio/ok.wav");
    // Starts like a WAV file but holds no usable chunks, so this row fails in reading the sound,
    // unlike the row whose file is absent.
    assets.Write("audio/bad.wav", "RIFF....WAVEjunk");
    assets.Write(kSfxFile, c.json);

    AudioSfxGroup group;
    // An effect from an earlier load, put there to show that a failed load replaces nothing.
    group.soundFxs.push_back(std::make_unique<AudioSfx>());
    group.soundFxs.back()->name = "before";
    engine::ContentErrors errors;
    EXPECT_FALSE(LoadSfxGroup(assets.dir, group, errors));
    ASSERT_FALSE(errors.Empty());
    const engine::ContentError& e = errors.All().front();
    // The error gives the path as content authors know it, not the temporary folder the file was
    // really read from.
    EXPECT_EQ(e.file, "assets/audio/sfx.json") << e.Line();
    if (!c.field.empty()) {
      EXPECT_EQ(e.path, c.field) << e.Line();
    }
    ASSERT_EQ(group.soundFxs.size(), 1u);
    EXPECT_EQ(group.soundFxs[0]->name, "before");
  }
}

TEST(GameSfx, MissingSetFileIsAnError) {
  TempAssets assets;
  AudioSfxGroup group;
  engine::ContentErrors errors;
  EXPECT_FALSE(LoadSfxGroup(assets.dir, group, errors));
  ASSERT_FALSE(errors.Empty());
  EXPECT_NE(errors.Text().find("sfx.json"), std::string::npos);
}

TEST(GameSfx, RegisteredEffectsFollowTheRegistrationRules) {
  engine::log::SetPrinting(false);
  TempAssets assets;
  assets.WriteTone("audio/a.wav");
  assets.WriteTone("audio/b.wav");
  assets.Write(kSfxFile, R"({"soundFxs": [
      {"name": "coin", "clips": [{"clip": "a.wav"}, {"clip": "b.wav", "volume": 0.5}]},
      {"name": "slide", "loopMode": 1, "clips": [{"clip": "a.wav"}]}]})");
  AudioSfxGroup group;
  engine::ContentErrors errors;
  ASSERT_TRUE(LoadSfxGroup(assets.dir, group, errors)) << errors.Text();
  // Both effects name a.wav, and the pointers are equal: the loader reads a file once and shares
  // the clip.
  EXPECT_EQ(group.Find("coin")->clips[0].clip, group.Find("slide")->clips[0].clip) << "one file, one clip";

  InstalledAudio audio;
  EXPECT_FALSE(group.Find("coin")->Play()) << "nothing plays before registration";
  group.AddToAudioController();
  EXPECT_TRUE(audio.service.HasCategory(kSfxCategory));

  const AudioSfx& coin = *group.Find("coin");
  // No variant has index -1, so the first play passes the comparison.
  int previous = -1;
  for (int i = 0; i < 6; ++i) {
    // Plays start at 0.0, 0.2, 0.4 and so on, with a second try 0.05 s after each. The try falls
    // inside the 0.1 s limit, while the next round is 0.2 s after the last sound and clear of it.
    audio.now = 0.2 * i;
    engine::AudioHandle h = coin.Play();
    ASSERT_TRUE(h);
    EXPECT_NE(h.SubItemIndex(), previous) << "two variants alternate";
    previous = h.SubItemIndex();
    audio.now += 0.05;
    EXPECT_FALSE(coin.Play()) << "a second play within 0.1 s makes no sound";
  }

  // Loop mode is handed through: the slide outlives its clip until stopped by name.
  engine::AudioHandle slide = group.Find("slide")->Play();
  // A single pass of the clip takes 0.1 s, so only a loop can still be playing 10 s later.
  audio.now += 10.0;
  EXPECT_TRUE(slide.IsPlaying());
  audio.service.StopByName("slide");
  EXPECT_FALSE(slide.IsPlaying());

  // Effects belong to the scene they were registered in.
  audio.service.OnSceneLoaded();
  EXPECT_FALSE(audio.service.HasItem("coin"));
  engine::log::SetPrinting(true);
}

TEST(GameSfx, MutedEffectsRenderSilence) {
  TempAssets assets;
  assets.WriteTone("audio/a.wav");
  assets.Write(kSfxFile, R"({"soundFxs": [{"name": "coin", "clips": [{"clip": "a.wav"}]}]})");
  AudioSfxGroup group;
  engine::ContentErrors errors;
  ASSERT_TRUE(LoadSfxGroup(assets.dir, group, errors)) << errors.Text();
  // Loopback lets the test read the mixed output, which the default kind is not used for here.
  InstalledAudio audio(engine::AudioDeviceOptions::Kind::Loopback);
  ASSERT_TRUE(audio.service.HasDevice());
  group.AddToAudioController();

  auto peak = [&] {
    std::vector<float> out(4096 * 2);
    audio.service.RenderLoopback(out);
    float p = 0.0f;
    for (float s : out) p = std::max(p, std::fabs(s));
    return p;
  };
  ASSERT_TRUE(group.Find("coin")->Play());
  EXPECT_GT(peak(), 0.01f);
  audio.service.MuteAll();
  // Moves past the 0.1 s repeat limit, so the second Play is not refused for coming too soon.
  audio.now = 1.0;
  // Muting does not stop an effect from starting: Play still returns a live handle, and only the
  // output is silent.
  ASSERT_TRUE(group.Find("coin")->Play());
  EXPECT_EQ(peak(), 0.0f);
}
