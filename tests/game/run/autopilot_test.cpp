// The autopilot on the small fixture level: it takes money a straight run misses, keeps off a
// red floor on the centre line, runs through the good half of the stock gate, repeats itself
// for a seed, and plays worse (but still finishes) at half skill. Replays of its runs give the
// same hash; damaged, foreign or altered replays are refused or caught.
#include "game/run/autopilot.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/content/asset_set.h"
#include "engine/store/atomic_file.h"
#include "game/core/shared_values.h"
#include "game/core/version.h"
#include "game/run/replay.h"
#include "game/run/run_script.h"
#include "run_fixture.h"

namespace {

// Money off to the right, a red floor across the centre, a stock gate with the good company
// on the left.
constexpr const char* kMoneyRightRedFloorCentre = R"(
    {"kind": "Money", "at": 4, "x": 1.6, "line": {"count": 10, "step": 2}},
    {"kind": "RedFloor", "at": 8, "length": 10, "width": 2})";

// The autopilot's tuning and a start on the fixture level whose straight holds `objects`.
struct AutopilotLevel {
  // A constructor cannot use the ASSERT macros, which return from the function, so a tuning file
  // that fails to load is only recorded here. A test that must not go on without it checks
  // HasFailure() itself.
  explicit AutopilotLevel(const char* objects = kMoneyRightRedFloorCentre) : track(objects, 30.0f) {
    engine::ContentErrors errors;
    EXPECT_TRUE(LoadAutopilotTuning(std::filesystem::path(BR_SOURCE_DIR) / "assets", tuning, errors)) << errors.Text();
    // The version goes into any replay made from this start; ReadReplay refuses a file whose
    // version differs from the one it is asked for.
    start.game = std::string(kGameVersion);
    start.level = 1;
    start.seed = 5;
    start.frameTime = RunSession::kFrameTime;
    start.save = R"({"startMoneyUpgrades": 3})";
  }

  // Runs the driver on this level from `start` as it stands at the call, so a test edits `start`
  // or `tuning` first. The driver is taken by reference, which lets the caller look at it after
  // the run.
  PlayedRun Play(RunDriver& driver) {
    PlayedRun run = PlayFromStart(track.set, start, driver);
    EXPECT_TRUE(run.played) << run.error;
    return run;
  }
  // A new autopilot for each call, so two calls with the same skill and seed begin alike and
  // nothing carries over from an earlier run.
  PlayedRun Pilot(float skill, int32_t seed) {
    Autopilot pilot(tuning, skill, seed);
    return Play(pilot);
  }

  runfixture::OneStraightLevel track;
  AutopilotTuning tuning;
  Replay start;
};

int Met(const PlayedRun& run, TrackThing thing) { return run.outcome.met[static_cast<size_t>(thing)]; }

TEST(AutopilotTest, TakesTheMoneyAStraightRunMissesAndKeepsOffTheRedFloor) {
  AutopilotLevel level;
  std::string error;
  // The baseline: a script that does not steer, so the runner stays on the centre line, through
  // the red floor and past the notes at x 1.6.
  SteerScript none = *SteerScript::Parse("none", error);
  const PlayedRun straight = level.Play(none);
  const PlayedRun piloted = level.Pilot(1.0f, 1);
  ASSERT_EQ(straight.outcome.end, RunOutcome::End::Won);
  ASSERT_EQ(piloted.outcome.end, RunOutcome::End::Won);
  EXPECT_GT(Met(straight, TrackThing::RedFloor), 0) << "the fixture's red floor lies on the centre line";
  EXPECT_EQ(Met(piloted, TrackThing::RedFloor), 0);
  EXPECT_EQ(straight.outcome.pickups, 0);
  // Nine of the ten notes are enough, which leaves room for one miss while steering around the
  // floor.
  EXPECT_GE(piloted.outcome.pickups, 9) << "the line of ten notes on the right";
  EXPECT_GT(piloted.outcome.wealthAtGoal, straight.outcome.wealthAtGoal);
  EXPECT_FALSE(piloted.inputs.empty()) << "it plays through finger events";
}

TEST(AutopilotTest, TheTrackMapPlacesThingsInPathSpace) {
  AutopilotLevel level;
  engine::Scene scene;
  RunWorld world(scene, level.track.set, false);
  std::string error;
  ASSERT_TRUE(world.Build(RunWorld::NewPlayerSetup(runfixture::GameTuning(), 1, LevelType::Normal), error)) << error;
  TrackMap map;
  map.Build(*world.Session()->GetLevel());
  // Fatal because the checks below index the tracks: 1 is the straight with the fixture's objects,
  // 2 the investment segment with the gate.
  ASSERT_EQ(map.Tracks().size(), 4u) << "start, straight, invest, goal";
  int notes = 0, floorSlices = 0;
  for (const TrackMap::Item& item : map.Tracks()[1].items) {
    if (item.thing == TrackThing::Money) {
      ++notes;
      // An item holds its left and right edges, so the middle of the two is compared with the
      // note's "x" of 1.6.
      EXPECT_NEAR(0.5f * (item.left + item.right), 1.6f, 0.05f);
    }
    if (item.thing == TrackThing::RedFloor) {
      ++floorSlices;
      // A width of 2 around the centre line runs from -1 to 1. Along the track the floor starts at
      // 8 and is 10 long, so every slice lies between 8 and 18.
      EXPECT_NEAR(item.left, -1.0f, 0.05f);
      EXPECT_NEAR(item.right, 1.0f, 0.05f);
      EXPECT_GE(item.from, 8.0f - 0.05f);
      EXPECT_LE(item.to, 18.0f + 0.05f);
    }
  }
  EXPECT_EQ(notes, 10);
  EXPECT_EQ(floorSlices, 10) << "a 10-unit floor in slices of a unit";
  bool gate = false;
  for (const TrackMap::Item& item : map.Tracks()[2].items) gate |= item.thing == TrackThing::StockGate && item.gateLeft;
  EXPECT_TRUE(gate);
}

TEST(AutopilotTest, RunsThroughTheBetterLookingHalfOfTheStockGate) {
  AutopilotLevel level;
  // Certain at both ends of the skill range, so the run at skill 0.5 cannot pick the other half by
  // chance and fail the test.
  level.tuning.betterGateChance = {1.0f, 1.0f};
  std::vector<float> xAtGate;
  // The gate stands 10 units into the investment segment (its trigger is met from about 9.35
  // on, the player's radius ahead of its front); its left half holds the good stock.
  struct Watch : RunDriver {
    // Held by reference: the pilot and the list belong to the test's loop and outlive the run that
    // uses them.
    Autopilot& pilot;
    std::vector<float>& out;
    Watch(Autopilot& p, std::vector<float>& o) : pilot(p), out(o) {}
    void Drive(Player& player, engine::TouchInput& touch, double t) override {
      // The pilot steers first, exactly as it would alone; the watch then only reads the runner's
      // place and leaves the touches untouched.
      pilot.Drive(player, touch, t);
      const engine::SplineFollower* f = player.Follower();
      const int track = pilot.Map().IndexOf(f->Path());
      // Track 2 is the investment segment. The window from 9.3 to 10.3 takes in the trigger at
      // about 9.35 and the gate at 10; a negative offset is the left half.
      if (track == 2 && f->DistanceFromStart() > 9.3f && f->DistanceFromStart() < 10.3f) out.push_back(f->MotionOffset().x);
    }
  };
  for (float skill : {1.0f, 0.5f}) {
    xAtGate.clear();
    Autopilot pilot(level.tuning, skill, 3);
    Watch watch(pilot, xAtGate);
    level.Play(watch);
    // Without a sample the loop below would check nothing and pass.
    ASSERT_FALSE(xAtGate.empty());
    for (float x : xAtGate) EXPECT_LT(x, 0.0f) << "skill " << skill;
  }
}

TEST(AutopilotTest, TheSameSeedGivesTheSameRunAndHalfSkillPlaysWorseButFinishes) {
  AutopilotLevel level;
  const PlayedRun a = level.Pilot(0.5f, 7);
  const PlayedRun b = level.Pilot(0.5f, 7);
  EXPECT_EQ(a.inputs, b.inputs);
  EXPECT_EQ(a.finalState, b.finalState);
  EXPECT_NE(level.Pilot(0.5f, 8).inputs, a.inputs) << "the seed drives the thumb's wander";
  const PlayedRun best = level.Pilot(1.0f, 7);
  EXPECT_NE(best.inputs, a.inputs);
  EXPECT_EQ(a.outcome.end, RunOutcome::End::Won);
  // Not strictly fewer: half skill may happen to take as many pickups as full skill on so short a
  // line.
  EXPECT_LE(a.outcome.pickups, best.outcome.pickups);
}

TEST(AutopilotTest, TapsAScreenThatWaitsForOneInsteadOfSteering) {
  AutopilotLevel level;
  Autopilot pilot(level.tuning, 1.0f, 1);
  int polls = 0;
  // It returns a point at every poll, so for the autopilot a screen is waiting during the whole
  // run and no steering may appear in the inputs.
  pilot.screenTap = [&polls]() -> std::optional<glm::vec2> {
    ++polls;
    return glm::vec2(100.0f, 200.0f);
  };
  const PlayedRun run = level.Play(pilot);
  EXPECT_GT(polls, 0);
  // Two whole taps, each a down and an up, so inputs[0] and inputs[2] below are the downs of the
  // first and the second.
  ASSERT_GE(run.inputs.size(), 4u);
  for (const ReplayInput& in : run.inputs) {
    EXPECT_EQ(in.position, glm::vec2(100.0f, 200.0f)) << "no steering while a screen waits";
    EXPECT_NE(in.phase, engine::TouchPhase::Move);
  }
  EXPECT_GE(run.inputs[2].frame - run.inputs[0].frame, 30u) << "taps half a second apart";
  // A tap is the script's: its own finger down for one frame, then up where it went down.
  EXPECT_EQ(run.inputs[0].phase, engine::TouchPhase::Down);
  EXPECT_EQ(run.inputs[1].phase, engine::TouchPhase::Up);
  EXPECT_EQ(run.inputs[0].id, 1);
  EXPECT_EQ(run.inputs[1].id, 1);
  EXPECT_EQ(run.inputs[1].frame, run.inputs[0].frame + 1);
}

TEST(ReplayTest, ARecordedRunPlaysBackToTheSameHash) {
  AutopilotLevel level;
  const PlayedRun recorded = level.Pilot(0.5f, 11);
  // A replay is the start plus what the run gave: its inputs, frame count, final state and hash.
  Replay replay = level.start;
  replay.inputs = recorded.inputs;
  replay.frames = recorded.outcome.frames;
  replay.finalState = recorded.finalState;
  replay.hash = recorded.hash;
  std::string error;
  const std::optional<Replay> read = ReadReplay(WriteReplay(replay), kGameVersion, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->inputs, replay.inputs) << "positions are written exactly";
  // The save comes back without the space the fixture wrote after the colon, so the compact form
  // is expected.
  EXPECT_EQ(read->save, R"({"startMoneyUpgrades":3})");
  EXPECT_EQ(read->screenSize, glm::vec2(1080.0f, 1920.0f)) << "the touch service's fallback screen";
  EXPECT_EQ(read->dpi, 160.0f);
  ReplayDriver driver(read->inputs);
  // Played from a copy, as `read` is still needed for the hash comparisons and the altered replay
  // below.
  Replay again = *read;
  const PlayedRun played = PlayFromStart(level.track.set, again, driver, true);
  EXPECT_EQ(played.finalState, recorded.finalState);
  EXPECT_EQ(played.hash, read->hash);
  // Every recorded input was used up by the time the run ended.
  EXPECT_EQ(driver.Remaining(), 0u);

  // An input that no longer leads where it did changes the end.
  Replay altered = *read;
  // Only the first move is shifted, by 200 on a screen 1080 wide; the later ones stay as recorded,
  // so one changed input has to be enough to alter the hash.
  for (ReplayInput& in : altered.inputs)
    if (in.phase == engine::TouchPhase::Move) {
      in.position.x += 200.0f;
      break;
    }
  ReplayDriver alteredDriver(altered.inputs);
  EXPECT_NE(level.Play(alteredDriver).hash, read->hash);
}

TEST(ReplayTest, DamagedForeignOrMalformedFilesAreRefusedInASentence) {
  Replay r;
  r.game = std::string(kGameVersion);
  r.save = "{}";
  r.screenSize = {1080, 1920};
  r.dpi = 160;
  r.inputs = {{0, engine::TouchPhase::Down, 0, {540, 600}}, {3, engine::TouchPhase::Move, 0, {560.25f, 600}}};
  r.hash = StateHash("x");
  const std::string good = WriteReplay(r);
  std::string error;
  // The unedited text must be accepted first, or the refusals below would not show that the edits
  // cause them.
  ASSERT_TRUE(ReadReplay(good, kGameVersion, error)) << error;
  std::string backwards = good;
  backwards.replace(backwards.find("[3,"), 3, "[0,");
  // The move already went from frame 3 to 0, so both inputs now start with "[0,"; searching with
  // "down" finds the first one. The frames then read 9, 0, which runs backwards.
  backwards.replace(backwards.find("[0,\"down\""), 3, "[9,");
  struct Case { std::string text; const char* says; } cases[] = {
      {good.substr(0, good.size() / 2), "cut short or damaged"},
      {"", "cut short or damaged"},
      {R"({"levels": []})", "not a Bull Run replay"},
      {good, "recorded by another version of the game"},
      {std::string(good).replace(good.find("\"frames\""), 8, "\"framez\""), "lacks some of"},
      {std::string(good).replace(good.find("\"level\":1"), 9, "\"level\":0"), "not a level number"},
      {std::string(good).replace(good.find("\"screen\":[1080"), 14, "\"screen\":[-1"), "not [width, height, dpi]"},
      {std::string(good).replace(good.find("\"move\""), 6, "\"hover\""), "input 2 is not"},
      {backwards, "goes back in time"},
  };
  for (const Case& c : cases) {
    // This case uses the good text unchanged; only the version asked for, "9.9", makes it foreign.
    const bool foreign = std::string(c.says).find("another version") != std::string::npos;
    EXPECT_FALSE(ReadReplay(c.text, foreign ? "9.9" : kGameVersion, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(AutopilotTuningTest, BadTuningIsNamedByFileAndField) {
  const std::filesystem::path real = std::filesystem::path(BR_SOURCE_DIR) / "assets" / "tuning" / "autopilot.json";
  std::string text, error;
  ASSERT_EQ(engine::store::ReadWholeFile(real.string(), text, error), engine::store::ReadStatus::Ok) << error;
  // Each case edits the shipped tuning text: `from` must match it to the letter, and its first
  // match must be the field that `says` names. An empty `to` deletes the field.
  struct Case { std::string from, to, says; } cases[] = {
      {"\"lanes\": 9", "\"lanes\": 1", "lanes"},
      {"\"tapInterval\"", "\"tapIntervall\"", "tapIntervall"},
      {"\"best\": 1.0, \"worst\": 0.5", "\"best\": 1.5, \"worst\": 0.5", "betterGateChance.best"},
      {"\"enemy\": -25.0,", "", "weights.enemy"},
      // A sharp player's tap must not be later or looser than a beginner's.
      {"\"reactionDelay\": {\"best\": 0.0, \"worst\": 0.25}", "\"reactionDelay\": {\"best\": 0.5, \"worst\": 0.25}",
       "meterTap.reactionDelay: expected \"best\" (skill 1) no greater than \"worst\""},
      {"\"timingError\": {\"best\": 0.03", "\"timingError\": {\"best\": -1", "meterTap.timingError.best"},
      {"\"meterTap\"", "\"meterTapp\"", "meterTap"},
  };
  for (const Case& c : cases) {
    fixture::Assets dir;
    std::string bad = text;
    // Stops when the shipped file no longer contains the text to edit; replace() at npos would
    // throw instead of naming the case.
    ASSERT_NE(bad.find(c.from), std::string::npos) << c.from;
    bad.replace(bad.find(c.from), c.from.size(), c.to);
    dir.files["tuning/autopilot.json"] = bad;
    dir.Write();
    AutopilotTuning t;
    engine::ContentErrors errors;
    EXPECT_FALSE(LoadAutopilotTuning(dir.dir, t, errors)) << c.says;
    EXPECT_NE(errors.Text().find("assets/tuning/autopilot.json"), std::string::npos) << errors.Text();
    EXPECT_NE(errors.Text().find(c.says), std::string::npos) << errors.Text();
  }
}

}  // namespace

namespace {

// A slot machine on the centre line that wins on average (-20 or +40) but whose worst draw
// empties a small stack: a careful player gambles only a stack that survives it.
TEST(AutopilotTest, GamblesAtASlotMachineOnlyWithAStackItsWorstDrawLeaves) {
  for (const char* save : {R"({"startMoneyUpgrades": 1})", R"({"startMoneyUpgrades": 10})"}) {
    // The machine takes the place of the default money and floor, so those cannot change the stack
    // before the gamble.
    AutopilotLevel level(R"({"kind": "SlotMachine", "at": 12, "values": [-20, 40]})");
    ASSERT_FALSE(HasFailure()) << "the fixture level and the autopilot's tuning load";
    level.start.save = save;
    Autopilot pilot(level.tuning, 1.0f, 1);
    const PlayedRun run = PlayFromStart(level.track.set, level.start, pilot);
    ASSERT_TRUE(run.played) << run.error;
    // Only the second save contains "10". A stack of 80 still has 60 after the worst draw of -20,
    // so the machine is met once; a stack of 10 would be emptied, so it is avoided although the
    // average draw is +10.
    const bool rich = std::string(save).find("10") != std::string::npos;  // 80 on the back, 10 otherwise
    EXPECT_EQ(run.outcome.met[static_cast<size_t>(TrackThing::SlotMachine)], rich ? 1 : 0) << save;
  }
}

}  // namespace
