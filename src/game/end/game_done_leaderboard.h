// The leaderboard: the player's net worth (all money ever earned) ranked against invented
// rivals. The standing falls from #30000 towards #5 as net worth grows (OutCubic over
// 0..100000); the rows around the player show the rivals of the places next to it, each place
// with its own handle. Layout: game_done_leaderboard.json. Where it is shown and in which order
// its steps run: docs/album.md ("The leaderboard").
// Rival handles come from a generator of their own, seeded by the place: the shared generator
// (chests, wheel, gifts) never sees the leaderboard.
// May include the engine, end/ and the game layers below it (docs/layers.md).
// State: one instance for the process (the panel manager keeps it); Init resets a showing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/entity.h"
#include "engine/tween/tween.h"
#include "engine/value/event.h"
#include "game/core/ui_manager.h"

namespace engine {
class AssetSet;
class ContentErrors;
}  // namespace engine
namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui
class PiggyBank;

// One row: standing ("#123"), handle and net worth.
class LeaderboardPlayer : public engine::Component {
 public:
  engine::ui::Text* networth = nullptr;
  engine::ui::Text* standing = nullptr;
  engine::ui::Text* gamerTag = nullptr;
  int32_t cachedNetworth = 0;
  int32_t cachedStanding = 0;

  void SetInfo(int32_t networth, int32_t standing, const std::string& gamerTag);
  // Counts both numbers linearly to the new ones over `duration` seconds.
  void CountTo(int32_t newNetworth, int32_t newStanding, float duration);
  // Jumps a running count to its end.
  void FinishCount();

 private:
  void ShowNetworth(int32_t v);
  void ShowStanding(int32_t v);
};

// The rival handles and their suffixes (assets/text/rivals.json).
struct RivalNames {
  std::vector<std::string> mainNames;
  std::vector<std::string> postNames;
};
// Reads assets/text/rivals.json: both lists non-empty, each entry short. False with the errors
// named by file and field.
bool LoadRivalNames(const std::filesystem::path& assetsDir, RivalNames& out, engine::ContentErrors& errors);
// Loads them into `assets` as "RivalNames".
void LoadRivalNamesAsset(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors);
void RegisterLeaderboardContentCheck();

namespace Leaderboard {
// The standing for a net worth: #30000 at 0, #5 at 100000 and above.
int32_t GetStanding(int64_t networth);
// The net worth a rival at place `standing` has: the amount whose standing it is, so rivals
// above the player hold more and rivals below less (places 1 to 4 lie beyond the cap).
int32_t RivalNetworth(int32_t standing);
// The handle of the rival at place `standing`: always the same for the same place, never the
// same as the places next to it (with two names or more). Draws only from a generator of its own.
// Without handles the place itself names the rival ("No.123").
std::string GenerateName(int32_t standing, const std::vector<std::string>& mainNames,
                         const std::vector<std::string>& postNames);
// The places of `rows` rivals around a player at `playerStanding`: the four above, then below,
// the player's own place skipped.
std::vector<int32_t> RivalPlaces(int32_t playerStanding, size_t rows);
}  // namespace Leaderboard

class GameDoneLeaderboard : public KovraBase::BasePanel {
 public:
  // The tag every row of the player shows.
  static constexpr const char* kPlayerTag = "You";

  engine::Object* nextButton = nullptr;
  PiggyBank* piggyBank = nullptr;  // the same bank as the end panel's cash (game_done_money.h)
  std::vector<LeaderboardPlayer*> humanPlayers;
  std::vector<LeaderboardPlayer*> otherPlayers;  // display order
  const RivalNames* names = nullptr;

  // Fills the rows from the save's net worth; hides the next button.
  void Init();
  // Counts the player's rows to the save's net worth now and refills the rivals.
  void CountPlayerNetworth(float duration);
  void ShowNext();
  void Popout();
  void Roll();
  void Popin();
  void OnNextClicked();
  bool IsDone() const { return isDone; }
  // The screen's own order of the steps above, after Init: pop out, count over `countSeconds`
  // while the rows roll, then the next button. The next button pops the card in.
  void PlaySequence(float countSeconds);

  void Show() override;
  void Hide() override;
  std::string PilotChoice() const override;

  // The handles of the rows, for tests and pictures.
  std::string ShownTag(const LeaderboardPlayer& row) const;
  bool PiggyFilling() const;

 protected:
  void Awake() override;

 private:
  void SetOtherPlayersInfo(int32_t playerStanding);
  void SetPiggyFill(bool on);
  void PlayCard(float fromScale, float toScale, float seconds);

  bool isDone = false;
  engine::Object* card_ = nullptr;
  engine::Object* rows_ = nullptr;
  std::vector<engine::Connection> wires_;
};

// Declares the elements the leaderboard looks up.
void DeclareLeaderboardElements();
// Declares them and adds the template to `screens`; the handles come from `names` (which must
// outlive the screen; null: no handles, the places name the rivals).
void RegisterLeaderboardScreen(KovraBase::UiElementsCollection& screens, const RivalNames* names);
