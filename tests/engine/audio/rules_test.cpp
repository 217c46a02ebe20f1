// Item rules that do not need to hear anything: variant choice, play interval, registration,
// scene unloading and running without a device.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "audio_fixture.h"
#include "engine/log/log.h"

using namespace audio_test;
using engine::AudioDeviceOptions;
using engine::AudioItem;
using engine::AudioService;
using engine::SubItemChoice;

namespace {

AudioDeviceOptions Silent() {
  AudioDeviceOptions o;
  o.kind = AudioDeviceOptions::Kind::None;
  return o;
}

// Runs the service without a device, on a manual clock. The service is built with the fixture,
// before SetUp, so its start-up message comes before printing is switched off. Listeners still
// receive messages while printing is off, which the refusal test relies on.
struct SilentService : ::testing::Test {
  void SetUp() override {
    engine::log::SetPrinting(false);
    clock.Install(audio);
    // A fixed seed makes the random picks the same on every run, so the statistical bounds below
    // do not fail now and then.
    audio.SetRandomSeed(7);
    audio.CreateCategory("sfx");
  }
  void TearDown() override { engine::log::SetPrinting(true); }
  ManualClock clock;
  AudioService audio{Silent()};
};

// Collects which variant each play picked. The index is read before Stop, because the handle of an
// ended sound reports -1. Stopping matters too: the clock stands still here, so voices would
// otherwise pile up.
std::vector<int> PlaySequence(AudioService& audio, const std::string& name, int plays) {
  std::vector<int> picks;
  for (int i = 0; i < plays; ++i) {
    auto h = audio.Play(name);
    picks.push_back(h.SubItemIndex());
    h.Stop();
  }
  return picks;
}

}  // namespace

TEST_F(SilentService, VariantChoiceFollowsTheItemsRule) {
  struct Case {
    const char* label;
    int variants;
    SubItemChoice choice;
    std::vector<float> weights;  // empty: all 1
    // True where only one variant can be picked. RandomNotSameTwice then has to repeat it rather
    // than play nothing.
    bool repeatsAllowed;
    std::set<int> expectedUsed;
  };
  const std::vector<Case> cases = {
      {"one variant repeats", 1, SubItemChoice::RandomNotSameTwice, {}, true, {0}},
      {"two variants alternate", 2, SubItemChoice::RandomNotSameTwice, {}, false, {0, 1}},
      {"three variants never twice", 3, SubItemChoice::RandomNotSameTwice, {}, false, {0, 1, 2}},
      {"zero weight is never chosen", 3, SubItemChoice::RandomNotSameTwice, {1, 0, 1}, false, {0, 2}},
      {"only one weighted variant repeats", 2, SubItemChoice::RandomNotSameTwice, {0, 1}, true, {1}},
      {"sequence walks in order", 3, SubItemChoice::Sequence, {}, false, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<engine::ClipPtr> clips;
    for (int v = 0; v < c.variants; ++v) clips.push_back(Tone("v" + std::to_string(v), 0.05));
    // Each case is registered under its own label, so no case inherits the last pick of another.
    AudioItem item = Item(c.label, clips);
    item.choice = c.choice;
    for (size_t w = 0; w < c.weights.size(); ++w) item.subItems[w].weight = c.weights[w];
    ASSERT_TRUE(audio.AddItem("sfx", item));

    const std::vector<int> picks = PlaySequence(audio, c.label, 60);
    // Compares the whole set: a variant that is never picked in 60 plays fails the case just as a
    // forbidden one does.
    EXPECT_EQ(std::set<int>(picks.begin(), picks.end()), c.expectedUsed);
    for (size_t i = 1; i < picks.size(); ++i) {
      if (!c.repeatsAllowed) {
        ASSERT_NE(picks[i], picks[i - 1]) << "play " << i;
      }
      if (c.choice == SubItemChoice::Sequence) {
        // Checks each pick against the one before, wrapping at the end: with three variants, 2 is
        // followed by (2 + 1) % 3 = 0. The starting index is left open.
        ASSERT_EQ(picks[i], (picks[i - 1] + 1) % c.variants);
      }
    }
  }
}

TEST_F(SilentService, PlainRandomChoiceMayRepeatAndHonoursWeights) {
  AudioItem item = Item("coin", {Tone("a", 0.05), Tone("b", 0.05)});
  item.choice = SubItemChoice::Random;
  // The second variant keeps its weight of 1, so the first is expected in 3 / 4 of 400 plays,
  // which is 300.
  item.subItems[0].weight = 3.0f;
  ASSERT_TRUE(audio.AddItem("sfx", item));
  const std::vector<int> picks = PlaySequence(audio, "coin", 400);
  int repeats = 0, first = 0;
  for (size_t i = 0; i < picks.size(); ++i) {
    first += picks[i] == 0;
    if (i && picks[i] == picks[i - 1]) ++repeats;
  }
  // With two variants, RandomNotSameTwice would alternate strictly and give no repeats at all, so
  // a single one tells the two rules apart.
  EXPECT_GT(repeats, 0);
  // Weight 3 against 1: about three quarters; far from an even split.
  EXPECT_GT(first, 250);
  // The standard deviation is sqrt(400 * 0.75 * 0.25), about 8.7, so both bounds lie more than
  // five deviations from 300, and an even split of 200 falls well outside.
  EXPECT_LT(first, 350);
}

TEST_F(SilentService, MinimumIntervalDropsPlaysTooCloseToTheLastAcceptedOne) {
  AudioItem item = Item("money_up", {Tone("a", 1.0), Tone("b", 1.0)});
  item.minTimeBetweenPlayCalls = 0.1f;
  ASSERT_TRUE(audio.AddItem("sfx", item));

  // One play attempt at an absolute clock time, and whether it is accepted.
  struct Step {
    double time;
    bool plays;
  };
  // A dropped call does not restart the window: 0.11 s after the accepted play is allowed
  // even though a dropped call happened 0.02 s before.
  const std::vector<Step> steps = {{0.0, true}, {0.05, false}, {0.09, false}, {0.11, true},
                                   {0.15, false}, {0.5, true}, {0.61, true}};
  for (const Step& s : steps) {
    clock.Set(s.time);
    EXPECT_EQ(static_cast<bool>(audio.Play("money_up")), s.plays) << "at " << s.time;
  }
  // The accepted plays are those at 0, 0.11, 0.5 and 0.61. The clips last 1 s, so none has ended
  // by the last step.
  EXPECT_EQ(audio.ActiveVoiceCount(), 4);
}

TEST_F(SilentService, IntervalIsPerItem) {
  AudioItem a = Item("a", {Tone("a", 1.0)});
  AudioItem b = Item("b", {Tone("b", 1.0)});
  a.minTimeBetweenPlayCalls = b.minTimeBetweenPlayCalls = 0.1f;
  ASSERT_TRUE(audio.AddItem("sfx", a));
  ASSERT_TRUE(audio.AddItem("sfx", b));
  EXPECT_TRUE(audio.Play("a"));
  EXPECT_TRUE(audio.Play("b"));
  // The clock has not moved since the first play of this item, so it is refused, while the other
  // item was accepted at the same moment.
  EXPECT_FALSE(audio.Play("a"));
}

TEST_F(SilentService, HandlesEndWithTheirSoundAndStopByNameStopsOnlyThatItem) {
  ASSERT_TRUE(audio.AddItem("sfx", Item("slide", {Tone("s", 0.2)}, 1)));
  ASSERT_TRUE(audio.AddItem("sfx", Item("blip", {Tone("b", 0.2)})));
  auto slide = audio.Play("slide");
  auto blip = audio.Play("blip");
  blip.SetPitch(2.0f);
  EXPECT_FLOAT_EQ(blip.Pitch(), 2.0f);
  // The blip lasts 0.2 / 2 = 0.1 s at this pitch. With no device to ask, the end of a sound
  // follows from the clock, and the handle shows it without a call to Update.
  clock.Set(0.15);  // past the blip at double speed, the loop goes on
  EXPECT_FALSE(blip.IsPlaying());
  EXPECT_EQ(blip.SubItemIndex(), -1);
  EXPECT_TRUE(slide.IsPlaying());
  audio.StopByName("slide");
  EXPECT_FALSE(slide.IsPlaying());
  auto again = audio.Play("blip");
  EXPECT_TRUE(again.IsPlaying());
  // A stale handle must not reach the voice that took over its slot.
  slide.SetVolume(0.0f);
  EXPECT_FLOAT_EQ(again.Volume(), 1.0f);
}

TEST_F(SilentService, RandomPitchStaysInsideTheSpread) {
  AudioItem item = Item("pitched", {Tone("a", 0.05), Tone("b", 0.05)});
  for (auto& s : item.subItems) s.randomPitch = 2.0f;
  ASSERT_TRUE(audio.AddItem("sfx", item));
  std::set<float> seen;
  for (int i = 0; i < 50; ++i) {
    auto h = audio.Play("pitched");
    const float p = h.Pitch();
    // A spread of 2 semitones allows factors from 2^(-2/12), about 0.891, to 2^(2/12), about
    // 1.122. The small margin absorbs float rounding.
    EXPECT_GE(p, std::exp2(-2.0f / 12.0f) - 1e-5f);
    EXPECT_LE(p, std::exp2(2.0f / 12.0f) + 1e-5f);
    seen.insert(p);
    h.Stop();
  }
  // Many distinct values show that the pitch is drawn anew for each play, not fixed per item or
  // switched between the two limits.
  EXPECT_GT(seen.size(), 10u);
}

TEST_F(SilentService, UnknownItemsAndUnplayableItemsAreRefusedWithAMessage) {
  std::vector<std::string> lines;
  // The listener writes into the local vector by reference, so it is disconnected before the test
  // ends. It copies each text, since a string_view does not own what it points to.
  engine::Connection id = engine::log::AddListener([&](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
  // Each case spoils one property of an otherwise valid item, or names a category that was not
  // created, so a refusal has a single cause.
  struct Case {
    const char* label;
    std::string category;
    std::function<void(AudioItem&)> spoil;
  };
  const std::vector<Case> cases = {
      {"unknown category", "music", [](AudioItem&) {}},
      {"no name", "sfx", [](AudioItem& i) { i.name.clear(); }},
      {"no sub-items", "sfx", [](AudioItem& i) { i.subItems.clear(); }},
      {"missing clip", "sfx", [](AudioItem& i) { i.subItems[0].clip = nullptr; }},
      {"negative volume", "sfx", [](AudioItem& i) { i.subItems[0].volume = -1.0f; }},
      {"nan item volume", "sfx", [](AudioItem& i) { i.volume = std::nanf(""); }},
      {"inverted range", "sfx", [](AudioItem& i) { i.minDistance = 10.0f; i.maxDistance = 5.0f; }},
      {"negative interval", "sfx", [](AudioItem& i) { i.minTimeBetweenPlayCalls = -0.1f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    AudioItem item = Item("bad", {Tone("t", 0.05)});
    c.spoil(item);
    lines.clear();
    EXPECT_FALSE(audio.AddItem(c.category, item));
    EXPECT_FALSE(audio.HasItem("bad"));
    // Exactly one message per refusal: neither silent nor reported twice.
    ASSERT_EQ(lines.size(), 1u);
  }
  lines.clear();
  EXPECT_FALSE(audio.Play("never_registered"));
  EXPECT_EQ(lines.size(), 1u);
  id.Disconnect();
}

TEST_F(SilentService, SceneLoadDiscardsOnlyFlaggedItems) {
  // The item loops and the clock stands still, so only the scene load can end this sound.
  AudioItem level = Item("level_only", {Tone("a", 5.0)}, 1);
  level.destroyOnLoad = true;
  ASSERT_TRUE(audio.AddItem("sfx", level));
  ASSERT_TRUE(audio.AddItem("sfx", Item("keeps", {Tone("b", 0.05)})));
  auto playing = audio.Play("level_only");
  audio.OnSceneLoaded();
  EXPECT_FALSE(audio.HasItem("level_only"));
  EXPECT_FALSE(playing.IsPlaying());
  EXPECT_TRUE(audio.HasItem("keeps"));
}

TEST_F(SilentService, ReRegisteringReplacesTheItem) {
  ASSERT_TRUE(audio.AddItem("sfx", Item("x", {Tone("a", 0.05)})));
  ASSERT_TRUE(audio.AddItem("sfx", Item("x", {Tone("a", 0.05), Tone("b", 0.05)})));
  // Index 1 exists only in the second registration, so seeing it among the picks proves that the
  // first item was replaced.
  const std::vector<int> picks = PlaySequence(audio, "x", 4);
  EXPECT_EQ(std::set<int>(picks.begin(), picks.end()), (std::set<int>{0, 1}));
}

TEST(AudioWithoutDevice, RunsSilentlyAfterOneInfoLine) {
  engine::log::SetPrinting(false);
  // The same checks run for a service asked to have no device and for one whose named device
  // cannot be opened; callers should see no difference.
  for (AudioDeviceOptions options : {Silent(), AudioDeviceOptions{AudioDeviceOptions::Kind::System,
                                                                  "no such audio device", 44100, 32}}) {
    std::vector<std::pair<engine::LogLevel, std::string>> lines;
    // The message is logged inside the service's constructor, so the listener has to be connected
    // before the service exists. Disconnecting right afterwards keeps later messages out of the
    // count.
    engine::Connection id = engine::log::AddListener(
        [&](engine::LogLevel l, std::string_view m) { lines.emplace_back(l, std::string(m)); });
    AudioService audio(options);
    id.Disconnect();
    EXPECT_FALSE(audio.HasDevice());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, engine::LogLevel::Info);

    audio.CreateCategory("sfx");
    // No manual clock is installed here; 10 s leaves ample room for the sound to be still playing
    // until StopByName ends it.
    ASSERT_TRUE(audio.AddItem("sfx", Item("jump", {Tone("j", 10.0)})));
    auto h = audio.Play("jump", glm::vec3(3, 0, 4));
    EXPECT_TRUE(h.IsPlaying());
    h.SetPitch(1.5f);
    h.SetVolume(0.5f);
    audio.MuteAll();
    audio.PlayMusic(Tone("music", 1.0));
    EXPECT_TRUE(audio.IsMusicPlaying());
    std::vector<float> buffer(64);
    EXPECT_FALSE(audio.RenderLoopback(buffer));
    audio.StopByName("jump");
    EXPECT_FALSE(h.IsPlaying());
  }
  engine::log::SetPrinting(true);
}

TEST(AudioInstance, InstalledServiceIsTheInstanceUntilRemoved) {
  engine::log::SetPrinting(false);
  AudioService mine(Silent());
  // SetInstance returns the service installed before, and the test puts it back while mine still
  // exists; otherwise the global pointer would outlive the local service.
  AudioService* before = AudioService::SetInstance(&mine);
  EXPECT_EQ(&AudioService::Instance(), &mine);
  AudioService::SetInstance(before);
  EXPECT_NE(&AudioService::Instance(), &mine);
  engine::log::SetPrinting(true);
}

TEST(AudioInstance, HandleOutlivingItsServiceIsHarmless) {
  engine::log::SetPrinting(false);
  // Declared outside the block so that it outlives the service. After the block, each call on it
  // has to notice that the service is gone and do nothing.
  engine::AudioHandle h;
  {
    AudioService audio(Silent());
    audio.CreateCategory("sfx");
    ASSERT_TRUE(audio.AddItem("sfx", Item("a", {Tone("a", 10.0)})));
    h = audio.Play("a");
    EXPECT_TRUE(h.IsPlaying());
  }
  EXPECT_FALSE(h.IsPlaying());
  h.SetPitch(2.0f);
  h.Stop();
  engine::log::SetPrinting(true);
}

// A trailing slash on the root must not produce a double slash, so both spellings give the same
// path.
TEST(AudioResources, ResourcePathMapsToALowerCaseWavUnderTheRoot) {
  EXPECT_EQ(engine::AudioResourceFile("/game/assets", "Audio/bgm"), "/game/assets/audio/bgm.wav");
  EXPECT_EQ(engine::AudioResourceFile("/game/assets/", "Audio/bgm"), "/game/assets/audio/bgm.wav");
}
