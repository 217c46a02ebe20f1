// The leaderboard: the standing formula, the rivals' places and handles (a generator of their
// own: the shared one never moves), the rival lists in content, and the screen on its layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>

#include "engine/content/content.h"
#include "engine/render/font.h"
#include "engine/ui/ui.h"
#include "game/core/random.h"
#include "game/core/ui_manager.h"
#include "game/end/game_done_leaderboard.h"
#include "game/progress/save_fixture.h"

namespace {

const std::filesystem::path kAssets = std::filesystem::path(BR_SOURCE_DIR) / "assets";

// A failed load is recorded but does not stop the test, since gtest's ASSERT macros cannot be used
// in a function that returns a value. The caller then goes on with whatever the loader left in
// names.
RivalNames GameNames() {
  RivalNames names;
  engine::ContentErrors errors;
  EXPECT_TRUE(LoadRivalNames(kAssets, names, errors)) << errors.Text();
  return names;
}

// The row for 50000 fits a cubic ease-out over a cap of 100000: half the cap is left, so e = 1 -
// 0.5^3 = 0.875 and 30000 - 26245.625 = 3754.375, shown as 3754. Negative net worth counts as 0,
// and past the cap the standing stays at 5, which leaves room for four rivals above.
TEST(LeaderboardRules, TheStandingFallsFrom30000To5AndStaysThere) {
  const struct {
    int64_t networth;
    int32_t standing;
  } cases[] = {{0, 30000}, {-50, 30000}, {1, 29999}, {50000, 3754},  // e = 0.875: 30000 - 29995 x 0.875
               {100000, 5}, {100001, 5}, {250000, 5}, {std::numeric_limits<int32_t>::max(), 5}};
  for (const auto& c : cases) EXPECT_EQ(Leaderboard::GetStanding(c.networth), c.standing) << c.networth;
  // Never rising as net worth grows.
  int32_t last = 30001;
  // The loop runs past 100000 so that it also covers the flat end of the curve, which is why equal
  // neighbours are allowed. Starting last at 30001 lets the first value, 30000, pass.
  for (int64_t n = 0; n <= 110000; n += 997) {
    EXPECT_LE(Leaderboard::GetStanding(n), last) << n;
    last = Leaderboard::GetStanding(n);
  }
}

TEST(LeaderboardRules, RivalsTakeTheFourPlacesAboveAndThoseBelowNeverThePlayersOwn) {
  using V = std::vector<int32_t>;
  // The list starts four places above the player and skips the player's own, so 5 with seven rows
  // gives 1 to 4, then 6 to 8.
  EXPECT_EQ(Leaderboard::RivalPlaces(5, 7), (V{1, 2, 3, 4, 6, 7, 8}));
  EXPECT_EQ(Leaderboard::RivalPlaces(3754, 7), (V{3750, 3751, 3752, 3753, 3755, 3756, 3757}));
  EXPECT_EQ(Leaderboard::RivalPlaces(30000, 5), (V{29996, 29997, 29998, 29999, 30001}));
  // Rows are filled from the farthest place above, so with three rows for place 10 it is 9, the
  // nearest, that drops out.
  EXPECT_EQ(Leaderboard::RivalPlaces(10, 3), (V{6, 7, 8})) << "fewer rows than places above";
  EXPECT_TRUE(Leaderboard::RivalPlaces(10, 0).empty());
}

// RivalNetworth runs the standing formula backwards, so a rival's money has to agree with the side
// of the player it is listed on. Equality is allowed because standings are whole numbers and
// several net worths can share one.
TEST(LeaderboardRules, RivalsAboveHoldMoreThanThePlayerAndRivalsBelowLess) {
  for (int32_t n : {0, 120, 4000, 50000, 99000}) {
    const int32_t s = Leaderboard::GetStanding(n);
    EXPECT_GE(Leaderboard::RivalNetworth(s - 1), n) << n;
    // At 30000 the player already has 0, so there is no smaller net worth to expect from the place
    // below.
    if (s < 30000) {
      EXPECT_LE(Leaderboard::RivalNetworth(s + 1), n) << n;
    }
  }
  EXPECT_EQ(Leaderboard::RivalNetworth(30000), 0);
  EXPECT_GT(Leaderboard::RivalNetworth(1), Leaderboard::RivalNetworth(4));
  // GetStanding stops at 5, so places 1 to 4 have no net worth on its curve and need amounts above
  // the cap.
  EXPECT_GT(Leaderboard::RivalNetworth(4), 100000) << "places above #5 lie beyond the cap";
}

// Counts every draw of the shared generator.
struct CountingSource : KovraBase::RandomSource {
  int draws = 0;
  // The comma operator counts the draw first and then returns the lower bound, so code that draws
  // still gets a value in range.
  int Range(int a, int) override { return ++draws, a; }
  float Range(float a, float) override { return ++draws, a; }
  float Value() override { return ++draws, 0.0f; }
};

TEST(LeaderboardRules, APlaceAlwaysGetsTheSameHandleWithoutTouchingTheSharedGenerator) {
  const RivalNames names = GameNames();
  CountingSource counting;
  std::vector<std::string> first;
  {
    // The counting source replaces the shared one only until the end of this block; the seeded
    // check further down needs the default source back.
    KovraBase::Random::ScopedSource scoped(counting);
    for (int32_t k = 1; k <= 400; ++k) first.push_back(Leaderboard::GenerateName(k, names.mainNames, names.postNames));
    // Going through the places backwards shows that a handle depends on its place alone. A
    // generator that kept state between calls would give other handles in this order.
    for (int32_t k = 400; k >= 1; --k)
      EXPECT_EQ(Leaderboard::GenerateName(k, names.mainNames, names.postNames), first[static_cast<size_t>(k - 1)]) << k;
  }
  EXPECT_EQ(counting.draws, 0);
  // And the default shared source continues exactly where it was.
  KovraBase::Random::InitState(77);
  // The first value after seeding with 77 is the reference. Seeding again, generating 50 names and
  // drawing once must give the same value, which would also expose a GenerateName that reseeds the
  // shared generator without drawing from it.
  const float expected = KovraBase::Random::Value();
  KovraBase::Random::InitState(77);
  for (int32_t k = 1; k <= 50; ++k) Leaderboard::GenerateName(k, names.mainNames, names.postNames);
  EXPECT_EQ(KovraBase::Random::Value(), expected);

  // Every handle is a handle of the list with at most one suffix; some have one, some "_".
  int suffixed = 0, underscored = 0;
  std::set<std::string> distinct;
  for (const std::string& name : first) {
    distinct.insert(name);
    // Searching backwards from position 0 makes rfind a plain prefix test. The first match in list
    // order wins, so a short handle listed before a longer one that starts with it could leave a
    // rest that is no known suffix.
    const auto base = std::find_if(names.mainNames.begin(), names.mainNames.end(),
                                   [&](const std::string& m) { return name.rfind(m, 0) == 0; });
    // This has to be an ASSERT, because base is dereferenced on the next line.
    ASSERT_NE(base, names.mainNames.end()) << name;
    std::string rest = name.substr(base->size());
    if (rest.empty()) continue;
    ++suffixed;
    // A rest of just "_" is not stripped; it would have to be a listed suffix itself.
    if (rest[0] == '_' && rest.size() > 1) {
      ++underscored;
      rest = rest.substr(1);
    }
    EXPECT_NE(std::find(names.postNames.begin(), names.postNames.end(), rest), names.postNames.end()) << name;
  }
  // The bounds are wide around the expected 120, but the handles are fixed per place, so the count
  // changes only with the lists or the generator, not from run to run.
  EXPECT_GT(suffixed, 60) << "about 30 % of 400";
  EXPECT_LT(suffixed, 180);
  EXPECT_GT(underscored, 5);
  EXPECT_LT(underscored, suffixed);
  // The game has 44 main handles, so more than 100 distinct names can only come about with the
  // suffixes at work.
  EXPECT_GT(distinct.size(), 100u) << "neighbouring places get different rivals";
}

// The rows of the board are places next to each other: two of them showing the same handle
// read as one rival twice.
TEST(LeaderboardRules, PlacesNextToEachOtherNeverShareAHandle) {
  const RivalNames names = GameNames();
  const std::vector<std::string> two = {"王", "李"}, three = {"王", "李", "张"}, post = {"666"};
  // The two short lists are the hard cases: with two handles and one suffix, picking each place
  // independently would soon repeat a neighbour. A list of one is left out, since without a suffix
  // all its places must match.
  for (const auto* lists : {&names.mainNames, &two, &three}) {
    std::string above = Leaderboard::GenerateName(1, *lists, post);
    for (int32_t k = 2; k <= 30001; ++k) {
      std::string name = Leaderboard::GenerateName(k, *lists, post);
      // Only direct neighbours are compared; the same handle may return two places on. ASSERT
      // stops at the first clash instead of reporting thousands.
      ASSERT_NE(name, above) << "places " << k - 1 << " and " << k;
      above = std::move(name);
    }
  }
}

TEST(LeaderboardRules, WithoutHandlesThePlaceNamesTheRival) {
  const std::vector<std::string> none, post = {"666"};
  // An empty handle list falls back to the place number, and the suffix list is then not used.
  // With handles but no suffixes, as below, the bare handle comes back.
  EXPECT_EQ(Leaderboard::GenerateName(123, none, post), "No.123");
  for (int32_t k = 1; k < 100; ++k) EXPECT_EQ(Leaderboard::GenerateName(k, {"王"}, none), "王");
}

TEST(RivalNamesFile, TheGamesListsAreShortDistinctAndDrawableAndBrokenOnesAreNamed) {
  const RivalNames names = GameNames();
  EXPECT_EQ(names.mainNames.size(), 44u);
  EXPECT_EQ(names.postNames.size(), 15u);
  // A set drops duplicates, so an equal size proves the entries distinct. Adding a handle to the
  // content means raising these counts too.
  EXPECT_EQ(std::set<std::string>(names.mainNames.begin(), names.mainNames.end()).size(), 44u);
  EXPECT_EQ(std::set<std::string>(names.postNames.begin(), names.postNames.end()).size(), 15u);
  engine::Font font;
  std::string why;
  // Where the default font cannot be loaded, the glyph check is skipped without a failure.
  if (font.Load(engine::Font::DefaultPath(), why)) {
    for (const auto* list : {&names.mainNames, &names.postNames})
      for (const std::string& n : *list)
        for (uint32_t c : engine::DecodeUtf8(n)) EXPECT_TRUE(font.HasGlyph(c)) << n << " U+" << std::hex << c;
  }

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "br_rivals_test";
  std::filesystem::create_directories(dir / "text");
  // Each broken file must be rejected with a message that names the key and, for a bad entry, its
  // index. The last case names both ends of the duplicate, 2 and 0.
  const struct {
    const char* json;
    const char* says;
  } bad[] = {{R"({"mainNames": [], "postNames": ["1"]})", "mainNames"},
             {R"({"mainNames": ["a"], "postNames": [3]})", "postNames[0]"},
             {R"({"mainNames": ["a", ""], "postNames": ["1"]})", "mainNames[1]"},
             {R"({"mainNames": ["a"]})", "postNames"},
             {R"({"mainNames": ["a", "b", "a"], "postNames": ["1"]})", "mainNames[2]: \"a\" is mainNames[0] already"}};
  for (const auto& b : bad) {
    std::FILE* f = std::fopen((dir / "text" / "rivals.json").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(b.json, f);
    std::fclose(f);
    // Fresh errors for each case keep an earlier message from satisfying the search below.
    RivalNames out;
    engine::ContentErrors errors;
    EXPECT_FALSE(LoadRivalNames(dir, out, errors)) << b.json;
    EXPECT_NE(errors.Text().find(b.says), std::string::npos) << errors.Text();
  }
  std::filesystem::remove_all(dir);
}

// ---- The screen

class LeaderboardScreen : public ::testing::Test {
 protected:
  // Sprites and layouts are loaded once for the whole suite, and its tests share them.
  static void SetUpTestSuite() {
    engine::ContentErrors errors;
    ASSERT_TRUE(engine::ui::LoadIconSprites(kAssets, nullptr, errors)) << errors.Text();
    ASSERT_TRUE(engine::ui::LoadLayouts(kAssets, errors)) << errors.Text();
  }
  // The names are filled and the screen registered before the UiManager gets the collection. The
  // registration keeps to a pointer, so names is a member that lasts through the test body. The
  // closing frame lets the new component run once.
  void SetUp() override {
    names = GameNames();
    world.Start();
    RegisterLeaderboardScreen(screens, &names);
    ui = &world.scene.CreateObject("UiManager").AddComponent<KovraBase::UiManager>(&screens);
    world.scene.Frame(0.01f);
  }
  // Time is rounded up to whole steps: 0.12 s at 0.05 runs three frames, 0.15 s in all.
  void Frames(float seconds, float dt = 0.05f) {
    for (float t = 0; t < seconds; t += dt) world.scene.Frame(dt);
  }
  // A missing text reads "?", so a broken layout fails the comparison instead of crashing.
  static std::string TextOf(const engine::ui::Text* t) { return t ? t->text : "?"; }

  testsupport::SaveWorld world;
  RivalNames names;
  KovraBase::UiElementsCollection screens;
  KovraBase::UiManager* ui = nullptr;
};

TEST_F(LeaderboardScreen, InitShowsThePlayerAmongItsRivalsAndTheCountRollsToTheNewStanding) {
  world.manager->Data().networth = 50000;
  GameDoneLeaderboard* board = ui->ShowOverlay<GameDoneLeaderboard>();
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->humanPlayers.size(), 1u);
  ASSERT_EQ(board->otherPlayers.size(), 7u);
  board->Init();
  const LeaderboardPlayer& you = *board->humanPlayers[0];
  EXPECT_EQ(TextOf(you.standing), "#3754");
  EXPECT_EQ(TextOf(you.networth), "50000");
  EXPECT_EQ(TextOf(you.gamerTag), "You");
  // Four places above 3754 and three below it, in row order.
  const std::vector<int32_t> places = {3750, 3751, 3752, 3753, 3755, 3756, 3757};
  for (size_t i = 0; i < places.size(); ++i) {
    const LeaderboardPlayer& rival = *board->otherPlayers[i];
    EXPECT_EQ(TextOf(rival.standing), "#" + std::to_string(places[i]));
    EXPECT_EQ(TextOf(rival.gamerTag), Leaderboard::GenerateName(places[i], names.mainNames, names.postNames));
  }
  EXPECT_FALSE(board->nextButton->ActiveSelf());
  EXPECT_EQ(board->PilotChoice(), "");

  // The level's income came in: the rows count to the top of the board.
  world.manager->MoneyCollected(60000);
  // The count takes one second, and the checks fall at about 0.5 s (midway), 0.9 s (after the bank
  // stops at 0.75 s) and 1.2 s (finished). The total of 110000 is past the cap, so the standing
  // ends at 5.
  board->CountPlayerNetworth(1.0f);
  EXPECT_TRUE(board->PiggyFilling());
  ASSERT_NE(board->piggyBank, nullptr);
  EXPECT_TRUE(board->GetObject().Find("Card/Piggy/Coin")->ActiveSelf()) << "coins drop into the bank, as on the end panel";
  Frames(0.5f);
  EXPECT_GT(you.cachedNetworth, 50000);
  EXPECT_LT(you.cachedNetworth, 110000);
  EXPECT_LT(you.cachedStanding, 3754);
  EXPECT_GT(you.cachedStanding, 5);
  EXPECT_EQ(TextOf(you.networth), std::to_string(you.cachedNetworth)) << "the text follows every step";
  Frames(0.4f);
  EXPECT_FALSE(board->PiggyFilling()) << "the piggy bank stops a quarter second before the count";
  Frames(0.3f);
  EXPECT_EQ(TextOf(you.networth), "110000");
  EXPECT_EQ(TextOf(you.standing), "#5");
  EXPECT_EQ(TextOf(board->otherPlayers[0]->standing), "#1");
  // Around place 5 the rivals are 1 to 4 and 6 to 8, so index 4 is the first row below the player.
  EXPECT_EQ(TextOf(board->otherPlayers[4]->standing), "#6");
}

TEST_F(LeaderboardScreen, TheSequenceEndsOnTheNextButtonWhichTheAutopilotTaps) {
  world.manager->Data().networth = 1200;
  GameDoneLeaderboard* board = ui->ShowOverlay<GameDoneLeaderboard>();
  board->Init();
  world.manager->MoneyCollected(300);
  board->PlaySequence(0.8f);
  Frames(0.6f);
  EXPECT_EQ(board->PilotChoice(), "") << "nothing to tap while the count runs";
  // One frame at a time, for at most 20, so that the text is checked in the very step in which the
  // button appears.
  for (int i = 0; i < 20 && board->PilotChoice().empty(); ++i) Frames(0.05f);
  ASSERT_EQ(board->PilotChoice(), "Card/Next");
  EXPECT_EQ(TextOf(board->humanPlayers[0]->networth), "1500") << "the button comes with the count at its end";
  EXPECT_EQ(TextOf(board->humanPlayers[0]->standing), "#" + std::to_string(Leaderboard::GetStanding(1500)));
  // The pilot's answer is a path below the board's object, so the button is found just as the
  // autopilot would find it.
  auto* next = board->GetObject().Find(board->PilotChoice())->GetComponent<engine::ui::Button>();
  ASSERT_TRUE(next->Click());
  EXPECT_TRUE(board->IsDone());
  EXPECT_EQ(board->PilotChoice(), "");
  // A new showing starts over.
  board->Init();
  EXPECT_FALSE(board->IsDone());
}

}  // namespace
