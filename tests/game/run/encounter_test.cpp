// The player meets each kind of track object on a straight segment of a small level: what it
// does to the wealth, the stack, the game state and the report; the causes of death; the
// stock gate's side on mirrored segments; tax rounding; the multiplier count and its pitch
// ladder; slot-machine outcomes from seeded draws; the floating counters.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/channel/kovra_ads.h"
#include "game/core/random.h"
#include "game/run/character.h"
#include "game/run/pickup_feedback.h"
#include "game/run/player.h"
#include "game/run/track_objects.h"
#include "run_fixture.h"

namespace {

using runfixture::PlayerRun;

// Holds the player at lateral offset x: a drag of the pixels that carry it there.
void SteerTo(PlayerRun& run, float x) {
  // Dividing by the tuned touchToMove keeps the offset the same when that tuning changes; the drag
  // grows or shrinks instead. An x of 0 is a drag of no pixels.
  const Variables& v = runfixture::GameTuning();
  run.Drag(x / v.input.touchToMove * 160.0f);
}

// Runs until the player is on the level's third segment (past the straight), dead, or 20 s.
void RunPastTheStraight(PlayerRun& run) {
  // The levels run through here begin with the start segment and the straight, so index 2 is the
  // first segment after the objects. A level used with this helper needs at least three segments.
  const engine::SplinePath* third = run.level->Segments()[2]->Spline();
  // The follower's path is compared by address with the third segment's spline. Running out of the
  // 1200 frames is not reported here, so the caller's own expectations have to show that the
  // player got stuck.
  for (int i = 0; i < 60 * 20 && run.player->Follower()->Path() != third && run.gameState.Value() != GameState::Dead; ++i)
    run.Frames(1);
}

// Checkpoints are reported among the encounters too. Leaving them out lets a test read front() as
// the first object it placed, and an empty list as nothing met.
std::vector<PlayerRun::Met> Met(const PlayerRun& run) {
  std::vector<PlayerRun::Met> out;
  for (const PlayerRun::Met& m : run.encounters)
    if (m.kind != "checkpoint") out.push_back(m);
  return out;
}

struct Case {
  const char* name;
  std::string object;  // placed on the straight segment
  int startMoney;
  float wealth;        // after the straight
  int notes;           // the stack's notes for it; -1: not checked
  const char* kind;    // the one encounter met ("" none)
  const char* tag;
  // Rows that leave this out expect the run to go on. The one row that names Dead also skips the
  // steering check at the end.
  GameState state = GameState::Ingame;
};

TEST(EncounterTest, EachKindMovesTheWealthTheStackAndTheReport) {
  // The enemy costs 20: 30 becomes 10, while 15 stops at 0 instead of going to -5 and the player
  // dies. The surfboard costs 1. The plain tax leaves four fifths, so 50 becomes 40 and 33 becomes
  // 26.4, which shows that the wealth keeps its fraction.
  const Case cases[] = {
      {"money", R"({"kind": "Money", "at": 10, "value": 3})", 5, 8, 8, "money", ""},
      {"negative", R"({"kind": "Negative", "at": 10, "value": 9})", 12, 7, 7, "negative", "Collectible"},
      {"enemy", R"({"kind": "Enemy", "at": 10})", 30, 10, 10, "enemy", "GoldDigger"},
      {"enemy on little money", R"({"kind": "Enemy", "at": 10})", 15, 0, 0, "enemy", "GoldDigger", GameState::Dead},
      {"slot win", R"({"kind": "SlotMachine", "at": 10, "values": [7]})", 5, 12, 12, "slot_machine", ""},
      {"slot loss", R"({"kind": "SlotMachine", "at": 10, "values": [-4]})", 10, 6, 6, "slot_machine", "SlotMachine"},
      {"slot nothing", R"({"kind": "SlotMachine", "at": 10, "values": [0]})", 10, 10, 10, "slot_machine", ""},
      {"surfboard", R"({"kind": "Surfboard", "at": 10})", 10, 9, 9, "surfboard", "Surfboard"},
      {"tax", R"({"kind": "TaxGate", "at": 10})", 50, 40, -1, "tax", ""},
      {"tax rounding", R"({"kind": "TaxGate", "at": 10})", 33, 26.4f, -1, "tax", ""},
      {"jump pad", R"({"kind": "JumpPad", "at": 10})", 5, 5, 5, "jump_pad", ""},
      {"key", R"({"kind": "Key", "at": 10})", 5, 5, 5, "key", ""},
      {"bonus start", R"({"kind": "BonusStartGate", "at": 10})", 5, 5, 5, "bonus_start", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assets, level and player are built anew for each row, so no wealth, stack or report carries
    // over. Only the straight segment's file is replaced; the rest of the fixture level stays as
    // it is.
    fixture::Assets assets;
    assets.files["segments/straight.json"] = fixture::Straight("normal", c.object);
    PlayerRun run(assets, 1, c.startMoney);
    run.Frames(5);
    run.Press();
    RunPastTheStraight(run);
    run.Seconds(1.5f);  // routines end: the slot machine's spin, the tax's wait, the enemy's hold
    EXPECT_NEAR(run.wealth.Value(), c.wealth, 1e-4f);
    if (c.notes >= 0) {
      EXPECT_EQ(run.player->moneyPile->WantedCount(), c.notes);
    }
    EXPECT_EQ(run.gameState.Value(), c.state);
    const std::vector<PlayerRun::Met> met = Met(run);
    // An assertion and not an expectation, because front() on an empty list is undefined. More
    // than one encounter is allowed; the first is the one compared.
    ASSERT_GE(met.size(), 1u);
    EXPECT_EQ(met.front().kind, c.kind);
    EXPECT_EQ(met.front().tag, c.tag);
    if (c.state == GameState::Ingame) {
      EXPECT_TRUE(run.player->InputAllowed()) << "steering is back after the encounter";
    }
  }
}

// Four objects in one run show their effects on each other, which single encounters cannot: the
// surfboard at 20 comes after the tax at 12 and clears the instant downgrade, and the bonus gate
// at 26 comes last, so its trigger is the one the character still holds.
TEST(EncounterTest, ObjectsReactOnTheirSide) {
  fixture::Assets assets;
  assets.files["segments/straight.json"] = fixture::Straight(
      "normal", R"({"kind": "Key", "at": 6}, {"kind": "TaxGate", "at": 12}, {"kind": "Surfboard", "at": 20}, {"kind": "BonusStartGate", "at": 26})");
  PlayerRun run(assets, 1, 40);
  run.Frames(5);
  run.Press();
  RunPastTheStraight(run);
  run.Seconds(1.0f);
  EXPECT_EQ(run.keys, 1) << "the key went to the save";
  EXPECT_EQ(run.player->GetCharacter()->LastTrigger(), "bonus_run");
  // The true argument includes inactive objects in the search. The gate and, below, the surfboard
  // are expected to have parts switched off by now and must still be found.
  const std::vector<TaxGate*> gates = run.level->GetObject().GetComponentsInChildren<TaxGate>(true);
  ASSERT_EQ(gates.size(), 1u);
  EXPECT_FALSE(gates[0]->visuals->ActiveInHierarchy()) << "the tax gate's visuals are gone and stay gone";
  const std::vector<ObstacleSurfboard*> boards = run.level->GetObject().GetComponentsInChildren<ObstacleSurfboard>(true);
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_FALSE(boards[0]->model->ActiveInHierarchy());
  EXPECT_TRUE(run.player->instantDowngrade == false) << "the surfboard's loss after the tax clears the instant downgrade";
  // The tax comes first: 40 * 0.8 = 32, less 1 for the surfboard is 31. The other order would give
  // 39 * 0.8 = 31.2, which the tolerance rejects, so this checks the order as well.
  EXPECT_NEAR(run.wealth.Value(), 40.0f * 0.8f - 1.0f, 1e-4f);
}

TEST(EncounterTest, AKeyTheSaveCannotTakeIsGoneOnItsFirstFrame) {
  fixture::Assets assets;
  assets.files["segments/straight.json"] = fixture::Straight("normal", R"({"kind": "Key", "at": 10})");
  PlayerRun run(assets, 1, 5);
  engine::Object& straight = run.level->Segments()[1]->GetObject();
  ASSERT_EQ(straight.GetComponentsInChildren<Key>().size(), 1u) << "a key that fits stays";
  run.keysAllowed = false;  // three keys held, or the first levels
  // The Ref turns false once its object is destroyed, so it can still be asked after the frame
  // that removes the key. A plain pointer would dangle there.
  engine::Ref<engine::Object> late(run.scene.Instantiate("Key", &straight));
  ASSERT_TRUE(late);
  run.Frames(1);
  EXPECT_FALSE(late) << "gone before the player can reach it";
  // The key left is the one placed by the segment's file. Withdrawing the permission after it was
  // built does not remove it; only the late one goes.
  EXPECT_EQ(straight.GetComponentsInChildren<Key>().size(), 1u);
}

TEST(EncounterTest, InvincibleAfterARevivePassesNegativesAndEnemiesUntouched) {
  fixture::Assets assets;
  assets.files["segments/straight.json"] =
      fixture::Straight("normal", R"({"kind": "Negative", "at": 8}, {"kind": "Enemy", "at": 16})");
  PlayerRun run(assets, 1, 30);
  run.Frames(5);
  run.Press();
  run.player->OnKill("Test");  // dead on the start, revived: wealth 10 and the window opens at the touch
  run.player->Revive();
  run.Frames(2);
  // The finger is still down from the first press, which was before the death. It has to be
  // lifted, with a frame for that to be noticed, before the next press counts as the new touch
  // that opens the invincible window.
  run.touch->InjectUp(0, run.finger);
  run.Frames(1);
  run.Press();
  ASSERT_TRUE(run.player->Invincible());
  // Stops at the first frame without invincibility, or after 180 frames. The wealth is read right
  // then, before a later loss could blur the result.
  for (int i = 0; i < 60 * 3 && run.player->Invincible(); ++i) run.Frames(1);
  // A revive leaves 10, and an enemy costs 20, so an enemy that took hold here would bring the
  // wealth down to 0.
  EXPECT_FLOAT_EQ(run.wealth.Value(), 10.0f) << "nothing lost while invincible";
  EXPECT_TRUE(Met(run).empty());
  EXPECT_EQ(run.level->GetObject().GetComponentsInChildren<NegativePickup>().size(), 1u) << "the pickup stays on the track";
}

TEST(EncounterTest, DeathNamesItsCauseInTheDesignEvent) {
  struct Death {
    const char* object;
    int startMoney;
    const char* event;
  };
  // Dying takes a wealth of zero, not less: the surfboard's 8 against a start money of 8 is
  // enough. The others overshoot, such as the slot machine's 50 against 9 or the enemy's 20
  // against 12.
  const Death deaths[] = {
      {R"({"kind": "Negative", "at": 10})", 5, "PlayerDeath:Collectible"},
      {R"({"kind": "Enemy", "at": 10})", 12, "PlayerDeath:GoldDigger"},
      {R"({"kind": "SlotMachine", "at": 10, "values": [-50]})", 9, "PlayerDeath:SlotMachine"},
      {R"({"kind": "Surfboard", "at": 10, "value": -8})", 8, "PlayerDeath:Surfboard"},
      {R"({"kind": "RedFloor", "at": 4, "length": 24, "width": 8})", 6, "PlayerDeath:RedFloor"},
      // A tax takes no tag: the last loss before it names the death, and none reads empty.
      {R"({"kind": "TaxGate", "at": 10, "tax": -100})", 6, "PlayerDeath:"},
  };
  for (const Death& d : deaths) {
    SCOPED_TRACE(d.event);
    fixture::Assets assets;
    assets.files["segments/straight.json"] = fixture::Straight("normal", d.object);
    PlayerRun run(assets, 1, d.startMoney);
    run.Frames(5);
    run.Press();
    RunPastTheStraight(run);
    // A loss may come at the end of a routine, as the slot machine's does after its spin, when the
    // player is already past the straight. Up to five more seconds are allowed for it.
    for (int i = 0; i < 60 * 5 && run.gameState.Value() != GameState::Dead; ++i) run.Frames(1);
    EXPECT_EQ(run.gameState.Value(), GameState::Dead);
    ASSERT_EQ(run.designEvents.size() > 0, true);
    // Only the last event counts, since others may have been sent earlier in the run. The check
    // above keeps back() from being called on an empty list.
    EXPECT_EQ(run.designEvents.back(), d.event);
    EXPECT_TRUE(run.player->GetCharacter()->IsRagdoll());
  }
}

TEST(EncounterTest, EnemyHoldsThePlayerForRealTimeThenLetsGo) {
  fixture::Assets assets;
  assets.files["segments/straight.json"] = fixture::Straight("normal", R"({"kind": "Enemy", "at": 10})");
  PlayerRun run(assets, 1, 40);
  run.Frames(5);
  run.Press();
  // Stepping one frame at a time stops the run on the frame of the encounter. The distance read
  // below is then where the enemy caught the player, the point from which the push back is
  // measured.
  for (int i = 0; i < 60 * 10 && Met(run).empty(); ++i) run.Frames(1);
  ASSERT_EQ(Met(run).size(), 1u);
  EXPECT_FALSE(run.player->InputAllowed());
  EXPECT_EQ(run.shakes.back(), "gold_digger");
  EXPECT_EQ(run.player->GetCharacter()->LastTrigger(), "interaction_loose");
  const float at = run.player->Follower()->DistanceFromStart();
  // 15 frames are 0.25 s, a little longer than the push, so the player has come to rest 2 units
  // back while the hold still lasts.
  run.Frames(15);  // the push back: 2 units over 0.2 s
  EXPECT_NEAR(run.player->Follower()->DistanceFromStart(), at - 2.0f, 0.05f);
  // The hold is real time: a frozen game clock does not keep the player standing.
  run.scene.GetClock().timeScale = 0.0f;
  // With the game clock frozen only real time passes. A hold counted in game seconds would never
  // end here, and the steering check below would fail.
  run.Seconds(0.9f);
  EXPECT_TRUE(run.player->InputAllowed());
  EXPECT_FLOAT_EQ(run.player->WantedSpeed(), runfixture::GameTuning().player.speed);
  const std::vector<Enemy*> enemies = run.level->GetObject().GetComponentsInChildren<Enemy>();
  ASSERT_EQ(enemies.size(), 1u);
  // The enemy is still in the level after letting go, and still marked as triggered.
  EXPECT_TRUE(enemies[0]->triggered);
}

// Six runs, three offsets on a plain and on a mirrored segment. The expected half is worked out
// from where the gate's parts really stand, not from the order of the stocks in the level file, so
// the same check holds for both kinds of segment.
TEST(EncounterTest, StockGatePicksTheHalfThePlayerRunsThroughOnPlainAndMirroredSegments) {
  for (bool mirrored : {false, true}) {
    for (float x : {-1.5f, 0.0f, 1.5f}) {
      SCOPED_TRACE(std::string(mirrored ? "mirrored" : "plain") + " x=" + std::to_string(x));
      fixture::Assets assets;
      assets.files["levels/l1.json"] = std::string(R"({"segments": ["start", "straight", {"segment": "invest", "stocks": ["a", "b"], "mirrored": )") +
                                       (mirrored ? "true" : "false") + R"(}, "goal"]})";
      PlayerRun run(assets, 1, 20);
      run.Frames(5);
      run.Press();
      SteerTo(run, x);
      // The shared value holds a null stock until a half is passed, so the loop ends on the frame
      // of the pick. If 20 s go by without one, the assertion below fails.
      for (int i = 0; i < 60 * 20 && !run.stockPicked.Value().stock; ++i) run.Frames(1);
      const StockData* picked = run.stockPicked.Value().stock;
      ASSERT_NE(picked, nullptr);
      // The half nearer the player's side of the path is the one passed.
      const std::vector<GatePart*> parts = run.level->GetObject().GetComponentsInChildren<GatePart>(true);
      ASSERT_EQ(parts.size(), 2u);
      const engine::SplineSample& s = run.player->CurrentSplineSample();
      // Signed distance from the path to the right: a part standing 1.5 units to the left gives
      // -1.5. Measuring along the sample's own right vector keeps this true where the path does
      // not run along a world axis.
      auto side = [&](const GatePart* p) { return glm::dot(p->GetObject().Position() - s.position, s.right); };
      const GatePart* left = side(parts[0]) < side(parts[1]) ? parts[0] : parts[1];
      const GatePart* right = left == parts[0] ? parts[1] : parts[0];
      // The middle belongs to the left half: with x at exactly 0 the left part's stock is
      // expected.
      EXPECT_EQ(picked, (x <= 0.0f ? left : right)->Stock());
      // The fixture has no stock board: the pick completes at once, unchanged, at run speed.
      EXPECT_FLOAT_EQ(run.stockResult.Value().result, 0.0f);
      EXPECT_EQ(run.stockResult.Value().stock, picked);
      EXPECT_FLOAT_EQ(run.player->WantedSpeed(), runfixture::GameTuning().player.speed);
      ASSERT_FALSE(run.designEvents.empty());
      EXPECT_EQ(run.designEvents.back(), "GatePicked:" + picked->company + ":1");
    }
  }
}

// The result is sent straight through the shared value with a null stock, so no gate or board is
// needed. A rise of 25 percent turns 20 into 20 * 1.25 = 25, and a fall of 100 percent turns that
// into 0. The upper body's animation state follows the sign of the result.
TEST(EncounterTest, AStockResultChangesTheWealthByItsPercentAndEveryLevelCountsMultipliersAfresh) {
  fixture::Assets assets;
  PlayerRun run(assets, 1, 20);
  run.Frames(5);
  run.Press();
  engine::Animator* a = run.player->GetCharacter()->GetAnimator();
  ASSERT_NE(a, nullptr);
  run.stockResult.SetAndInvoke(StockResult(nullptr, 25.0f));
  EXPECT_FLOAT_EQ(run.wealth.Value(), 25.0f);
  EXPECT_TRUE(run.player->instantDowngrade);
  EXPECT_EQ(*a->GetCurrentStateInfo(Character::UPPER_BODY_LAYER).name, "win");
  run.stockResult.SetAndInvoke(StockResult(nullptr, -100.0f));
  EXPECT_FLOAT_EQ(run.wealth.Value(), 0.0f);
  EXPECT_EQ(*a->GetCurrentStateInfo(Character::UPPER_BODY_LAYER).name, "loose");

  KovraBase::IntValue count{4};
  ResetLevelCounters(count);
  EXPECT_EQ(count.Value(), 0) << "a level without tokens does not inherit the last count";
}

TEST(EncounterTest, MultipliersCountClimbThePitchLadderAndSwitchModels) {
  fixture::Assets assets;
  assets.files["segments/straight.json"] = fixture::Straight(
      "normal", R"({"kind": "Multiplier", "at": 6}, {"kind": "Multiplier", "at": 12}, {"kind": "Multiplier", "at": 18, "pitches": [0, 5]})");
  PlayerRun run(assets, 1, 5);
  run.Frames(2);
  std::vector<Multiplier*> tokens = run.level->GetObject().GetComponentsInChildren<Multiplier>();
  ASSERT_EQ(tokens.size(), 3u);
  // The tokens' place across the track is checked only against a range, so the test does not
  // depend on where in it they stand.
  for (Multiplier* m : tokens) EXPECT_LE(std::fabs(m->GetObject().LocalPosition().x), Multiplier::kSideRange);
  // Collected by the player's contact volume, in order.
  engine::Collider* capsule = run.player->capsule.Get();
  // Calling the trigger by hand collects the tokens in a known order, without steering the player
  // to each one.
  tokens[0]->OnTriggerEnter(*capsule);
  EXPECT_EQ(run.multipliersCollected.Value(), 1);
  EXPECT_FALSE(tokens[0]->GetObject().ActiveInHierarchy());
  // The count is the index of the model shown: with one collected, the remaining tokens show
  // models[1] and hide models[0].
  EXPECT_TRUE(tokens[1]->models[1]->ActiveInHierarchy()) << "the others show the next multiplier";
  EXPECT_FALSE(tokens[1]->models[0]->ActiveInHierarchy());
  tokens[1]->OnTriggerEnter(*capsule);
  EXPECT_EQ(run.multipliersCollected.Value(), 2);
  // The ladder: a semitone a pickup, wrapping after its last entry.
  EXPECT_FLOAT_EQ(tokens[0]->PitchFor(0), 1.0f);
  // A pitch is 2 to the power of semitones / 12, so one semitone is about 1.059. The default
  // ladder has four steps, and index 4 wraps to 4 % 4 = 0. The third token's own ladder, 0 and 5,
  // turns index 3 into 3 % 2 = 1, five semitones, about 1.335.
  EXPECT_FLOAT_EQ(tokens[0]->PitchFor(1), std::pow(2.0f, 1.0f / 12.0f));
  EXPECT_FLOAT_EQ(tokens[0]->PitchFor(4), 1.0f) << "a fifth pickup plays the first pitch again";
  EXPECT_FLOAT_EQ(tokens[2]->PitchFor(3), std::pow(2.0f, 5.0f / 12.0f));
  // More pickups than models: the rest show none.
  run.multipliersCollected.SetAndInvoke(9);
  for (const auto& m : tokens[2]->models) EXPECT_FALSE(m->ActiveInHierarchy());
  // At the goal the one left shrinks away.
  run.gameState.SetAndInvoke(GameState::GameDone);
  // The third token was never collected, so it is still active when the goal comes. It has to be
  // switched off by the end of these 0.6 s.
  run.Seconds(0.6f);
  EXPECT_FALSE(tokens[2]->GetObject().ActiveInHierarchy());
}

TEST(EncounterTest, SlotMachineOutcomesFollowTheSharedDraws) {
  ObstacleSlotMachine machine;
  machine.possibleValues = {-5, 3, 10};
  KovraBase::PcgRandomSource a(77), b(77);
  std::vector<int32_t> first, second;
  {
    // Random draws come from this source only while the scoped object lives. The braces end the
    // first sequence before the second begins, and the equal seeds then have to give equal lists.
    KovraBase::Random::ScopedSource use(a);
    for (int i = 0; i < 200; ++i) first.push_back(machine.Draw());
  }
  {
    KovraBase::Random::ScopedSource use(b);
    for (int i = 0; i < 200; ++i) second.push_back(machine.Draw());
  }
  EXPECT_EQ(first, second) << "the same seed, the same outcomes";
  // With the seed fixed this gives the same answer on every run. 200 draws over three values leave
  // ample room for each to turn up.
  for (int32_t v : {-5, 3, 10}) EXPECT_NE(std::find(first.begin(), first.end(), v), first.end()) << v;
  for (int32_t v : first) EXPECT_TRUE(v == -5 || v == 3 || v == 10);
  machine.possibleValues.clear();
  EXPECT_EQ(machine.Draw(), 0) << "a machine without values pays nothing";
}

TEST(EncounterTest, FloatingCountersAddUpQuickChangesAndReadK) {
  // Only counts above zero get a plus, so zero reads "-0k". The k is simply appended: 12000 is
  // neither divided nor grouped.
  const std::pair<int32_t, const char*> shown[] = {{3, "+3k"}, {-5, "-5k"}, {0, "-0k"}, {12000, "+12000k"}};
  for (const auto& [count, text] : shown) {
    char out[16];
    PickupFeedbackAnimator::Format(count, out);
    EXPECT_STREQ(out, text);
  }
  fixture::Assets assets;
  PlayerRun run(assets, 1, 5);
  run.Frames(5);
  PickupFeedbackAnimator* add = run.player->moneyPickupFeedback->addAnimator.Get();
  const engine::TextRenderer3D* text = add->text.Get();
  run.player->PickedUpMoney(1.0f, UpdateMethod::Normal);
  // The pause that starts a new counter lies between the two waits used here: 0.3 s after a pickup
  // still adds to its counter, 0.5 s after the last one no longer does.
  run.Seconds(0.3f);
  run.player->PickedUpMoney(1.0f, UpdateMethod::Normal);
  EXPECT_EQ(text->text, "+2k") << "two pickups 0.3 s apart share a counter";
  run.Seconds(0.5f);
  run.player->PickedUpMoney(1.0f, UpdateMethod::Normal);
  EXPECT_EQ(text->text, "+1k") << "a pause starts a new one";
  // Losses go to a counter of their own, so a loss right after a pickup does not mix with the gain
  // on show.
  run.player->LoseMoney(3.0f, "Test", UpdateMethod::Normal, false);
  EXPECT_EQ(run.player->moneyPickupFeedback->subtractAnimator->text->text, "-3k");
}

}  // namespace

namespace {

TEST(EncounterTest, AKickedMoneyBagRollsOffDroppingNotesAndShrinks) {
  fixture::Assets assets;
  assets.files["segments/straight.json"] = fixture::Straight("normal", R"({"kind": "MoneyBag", "at": 12})", 60.0f);
  PlayerRun run(assets, 1, 5);
  run.Frames(5);
  run.Press();
  MoneyBag* bag = run.scene.FindFirst<MoneyBag>();
  ASSERT_NE(bag, nullptr);
  for (int i = 0; i < 60 * 6 && !bag->activated; ++i) run.Frames(1);
  ASSERT_TRUE(bag->activated) << "the runner kicked it";
  // The time of the kick tells a single push from repeated ones: if staying in contact kicked the
  // bag again during the next six frames, this value would move.
  const float kicked = bag->lastKickTime;
  run.Frames(6);
  EXPECT_FLOAT_EQ(bag->lastKickTime, kicked) << "one push for a kick";
  run.Seconds(3.0f);
  EXPECT_GT(bag->spawnCount, 0) << "notes dropped along its roll";
  EXPECT_LT(bag->GetObject().LocalScale().x, 1.0f) << "it shrinks as it empties";
  const size_t dropped = run.scene.FindAll<MoneyPickup>().size();
  // Notes may have been taken while the bag rolled, so the wealth above the start money of 5 is
  // added to those still lying there. With eight dropped and three taken at one each, five lie on
  // the track and the wealth is 8: 5 + 3 = 8.
  EXPECT_GE(dropped + static_cast<size_t>(run.wealth.Value() - 5.0f), static_cast<size_t>(bag->spawnCount))
      << "every drop is a money pickup, on the track or taken";
}

}  // namespace

namespace {

// A rewarded-video service whose readiness the test sets; a shown video is watched to the end.
class TestAds : public KovraBase::KovraAdsDummy {
 public:
  bool ready = true;
  int shown = 0;
  std::string placement;
  bool IsRewardedVideoReady() override { return ready; }
  void ShowRewardVideo(const std::string& p, std::function<void()> success, std::function<void()> fail) override {
    ++shown;
    placement = p;
    // Both callbacks are moved on to the dummy, which finishes the video; they must not be used
    // here after this call.
    KovraAdsDummy::ShowRewardVideo(p, std::move(success), std::move(fail));
  }
};

TEST(EncounterTest, ARewardedVideoPileLeavesTheTrackInPlayAndPaysOnlyAfterAWatchedVideo) {
  for (bool ready : {true, false}) {
    fixture::Assets assets;
    assets.files["segments/straight.json"] = fixture::Straight("normal", R"({"kind": "PickupRV", "at": 10, "value": 7})");
    PlayerRun run(assets, 1, 5);
    TestAds ads;
    ads.ready = ready;
    // Starts from the wiring already set and replaces only the ad service, so the level's other
    // connections keep working.
    TrackWiring wiring = CurrentTrackWiring();
    wiring.ads = [&ads]() -> KovraBase::KovraAds* { return &ads; };
    SetTrackWiring(wiring);
    run.Frames(5);
    std::vector<PickupRV*> piles = run.level->GetObject().GetComponentsInChildren<PickupRV>(true);
    ASSERT_EQ(piles.size(), 1u);
    EXPECT_FALSE(piles[0]->GetObject().ActiveSelf()) << "the game never shows it";
    // The pile is switched off when built, so without this the player would run through its place
    // and nothing would be tested.
    piles[0]->GetObject().SetActive(true);  // as a build that shows it does
    run.Press();
    RunPastTheStraight(run);
    EXPECT_FALSE(piles[0]->GetObject().ActiveSelf()) << "taken off the track when touched";
    EXPECT_EQ(ads.shown, ready ? 1 : 0);
    EXPECT_EQ(ads.placement, ready ? "PileOfCash" : "");
    // A watched video pays the pile's 7 on top of the 5. With no video ready the pile still leaves
    // the track, but the wealth stays at 5.
    EXPECT_NEAR(run.wealth.Value(), ready ? 12.0f : 5.0f, 1e-4f) << (ready ? "watched: it pays" : "no video: nothing");
  }
}

}  // namespace
