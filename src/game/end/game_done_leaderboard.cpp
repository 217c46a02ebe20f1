/*
 * Runs the end-of-level leaderboard: it derives the player's place from net worth, invents rivals
 * around that place and animates the player's row from the old standing to the new. Init must run
 * before the income is credited and PlaySequence after it, since both read the save's net worth
 * and the difference is what the row counts through. The sequence pops the card, starts the count
 * and the rows' roll, then brings the Next button, whose click marks the board done. Rivals are
 * not stored; their worth and names are computed again from their places each time.
 */
#include "game/end/game_done_leaderboard.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/content/asset_set.h"
#include "engine/content/content.h"
#include "engine/content/content_reader.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/core/misc_math.h"
#include "game/core/random.h"
#include "game/end/game_done_money.h"
#include "game/progress/save_game_manager.h"

namespace {

// The standing runs from here (no net worth) ...
constexpr double kWorstStanding = 30000.0;
// ... to here, reached at kNetworthCap.
constexpr double kBestStanding = 5.0;
// Net worth at or above this gives the best standing, and GetStanding clamps to it.
constexpr double kNetworthCap = 100000.0;
// Rivals shown above the player.
constexpr int32_t kRivalsAbove = 4;
// Chances of a suffix, and of "_" before it.
constexpr float kSuffixChance = 0.3f;
// Drawn only once a suffix has been won, so about 0.3 * 0.3 = 9% of handles contain this
// underscore.
constexpr float kUnderscoreChance = 0.3f;
// The handle generator's stream, apart from every other generator of the game.
constexpr uint64_t kRivalNameStream = 0x6c65616465726264ULL;
// Entries longer than this do not fit a row.
constexpr size_t kMaxNameBytes = 24;

// The card's pop and the rows' roll.
constexpr float kPopSeconds = 0.3f;
constexpr float kRollSeconds = 0.45f;
// In layout units, along y only.
constexpr float kRollDistance = 60.0f;
// The piggy bank stops this long before the count does.
constexpr float kPiggyEarlyStop = 0.25f;

const char* const kRivalsFile = "assets/text/rivals.json";

// Appends the valid entries to `out` and reports each bad one, so one run shows all the mistakes
// in a list. `out` is not cleared first, and it may be partly filled after an error, so callers go
// by the errors or the load's result.
void ReadNameList(engine::ContentReader& r, const char* key, std::vector<std::string>& out) {
  r.Accept(key);
  const nlohmann::json* list = r.Node().contains(key) ? &r.Node()[key] : nullptr;
  if (!list || !list->is_array() || list->empty()) {
    r.Error(key, "expected a non-empty list of short texts");
    return;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& e = (*list)[i];
    const std::string at = fmt::format("{}[{}]", key, i);
    // The type is tested first because get<std::string> throws on anything else. The limit counts
    // bytes, so accented or non-Latin letters use up more than one each.
    if (!e.is_string() || e.get<std::string>().empty() || e.get<std::string>().size() > kMaxNameBytes) {
      r.Error(at, fmt::format("expected a text of 1 to {} bytes, got {}", kMaxNameBytes, engine::DescribeJson(e)));
      continue;
    }
    // Neighbouring places draw different entries: an entry written twice could still meet itself.
    const auto first = std::find(list->begin(), list->end(), e);
    // The search finds entry i itself at the latest, so an earlier position means a repeat. For A,
    // B, A the third entry is found at 0, which is below 2, and is reported.
    if (first - list->begin() < static_cast<std::ptrdiff_t>(i))
      r.Error(at, fmt::format("{} is {}[{}] already; expected each text once", e.dump(), key, first - list->begin()));
    else
      out.push_back(e.get<std::string>());
  }
}

}  // namespace

// ---- Content

bool LoadRivalNames(const std::filesystem::path& assetsDir, RivalNames& out, engine::ContentErrors& errors) {
  return engine::ReadContentFile(assetsDir / "text" / "rivals.json", kRivalsFile, errors, [&](engine::ContentReader& r) {
    ReadNameList(r, "mainNames", out.mainNames);
    ReadNameList(r, "postNames", out.postNames);
  });
}

// The asset is added only after a successful load. Without it the board can still run, as
// GenerateName falls back to numbered names when it has no lists.
void LoadRivalNamesAsset(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors) {
  auto names = std::make_unique<RivalNames>();
  if (LoadRivalNames(assetsDir, *names, errors)) assets.Add("RivalNames", std::move(names));
}

void RegisterLeaderboardContentCheck() {
  engine::ContentChecks::Register("rivals", [](const std::filesystem::path& dir, engine::ContentErrors& errors) {
    RivalNames names;
    LoadRivalNames(dir, names, errors);
  });
}

// ---- The rules

namespace Leaderboard {

// An ease-out cubic: places are gained quickly at first and ever more slowly near the top. A net
// worth of 50000 gives p = 0.5 and e = 1 - 0.125 = 0.875, so 30000 - 29995 * 0.875 = 3754.375,
// shown as #3754. Nothing or a debt gives #30000, and 100000 or more gives #5.
int32_t GetStanding(int64_t networth) {
  const double p = std::clamp(static_cast<double>(networth) / kNetworthCap, 0.0, 1.0);
  const double e = 1.0 - std::pow(1.0 - p, 3.0);
  return KovraBase::MiscMath::RoundToEvenInt(kWorstStanding + (kBestStanding - kWorstStanding) * e);
}

int32_t RivalNetworth(int32_t standing) {
  // The standing formula run backwards; past #5 the curve goes on beyond the cap.
  const double e = (kWorstStanding - standing) / (kWorstStanding - kBestStanding);
  // For places above #5, 1 - e is negative; cbrt accepts that where pow with a fractional exponent
  // would give NaN. #5 comes out at 100000 and #1 at about 105109. Places beyond #30000 make p
  // negative, which the next line raises to 0.
  const double p = 1.0 - std::cbrt(1.0 - e);
  return KovraBase::MiscMath::RoundToEvenInt(std::max(0.0, p) * kNetworthCap);
}

// Depends only on the place and the two lists, so the same place gets the same handle each time.
// The order of the random draws is part of that: adding or moving one, or editing the lists, gives
// places other handles.
std::string GenerateName(int32_t standing, const std::vector<std::string>& mainNames,
                         const std::vector<std::string>& postNames) {
  if (mainNames.empty()) return fmt::format("No.{}", standing);
  // Seeded by the place, so a place keeps its rival; a generator of its own, so the shared one
  // is left as it was.
  KovraBase::Pcg32 rng(static_cast<uint64_t>(static_cast<int64_t>(standing) * 3), kRivalNameStream);
  // Places next to each other draw from alternate entries (odd places the odd ones), so two
  // neighbours on the board never share a handle; one name has nothing to alternate with.
  const auto count = static_cast<uint32_t>(mainNames.size());
  const uint32_t parity = count > 1 ? static_cast<uint32_t>(standing) & 1u : 0u;
  // How many indices have the wanted parity. With 5 names an even place has (5 - 0 + 1) / 2 = 3
  // choices (0, 2, 4) and an odd one (5 - 1 + 1) / 2 = 2 choices (1, 3). It is at least 1, since a
  // single name forces parity 0.
  const uint32_t entries = (count - parity + 1) / 2;
  std::string name = mainNames[parity + 2 * rng.Below(entries)];
  // Scales a full 32-bit draw to 0..1, both ends included.
  const auto chance = [&rng] { return static_cast<float>(rng.NextUInt() / 4294967295.0); };
  if (chance() < kSuffixChance && !postNames.empty()) {
    if (chance() < kUnderscoreChance) name += "_";
    name += postNames[rng.Below(static_cast<uint32_t>(postNames.size()))];
  }
  return name;
}

// Lists consecutive places starting four above the player and leaves out the player's own. For
// standing 10 and 6 rows it gives 6, 7, 8, 9, 11, 12.
std::vector<int32_t> RivalPlaces(int32_t playerStanding, size_t rows) {
  std::vector<int32_t> places;
  places.reserve(rows);
  // The best standing of 5 keeps this at 1 or more. Raising the number of rivals above, or
  // improving the best standing, without the other would produce a place #0.
  int32_t k = playerStanding - kRivalsAbove;
  for (size_t i = 0; i < rows; ++i) {
    if (k == playerStanding) ++k;
    places.push_back(k);
    ++k;
  }
  return places;
}

}  // namespace Leaderboard

// ---- LeaderboardPlayer

void LeaderboardPlayer::ShowNetworth(int32_t v) {
  // Remembered even when the row has no text element, because CountTo starts from the cached
  // number.
  cachedNetworth = v;
  if (networth) networth->SetText(fmt::format("{}", v));
}

void LeaderboardPlayer::ShowStanding(int32_t v) {
  cachedStanding = v;
  if (standing) standing->SetText(fmt::format("#{}", v));
}

// Ends a running count first, or its next step would overwrite the numbers set here.
void LeaderboardPlayer::SetInfo(int32_t n, int32_t s, const std::string& tag) {
  GetScene().Tweens().KillAll(*this);
  if (gamerTag) gamerTag->SetText(tag);
  ShowNetworth(n);
  ShowStanding(s);
}

// Starts from the numbers shown now, so a count begun during another goes on from where the first
// one stood. Both numbers run linearly over the same duration and arrive together.
void LeaderboardPlayer::CountTo(int32_t newNetworth, int32_t newStanding, float duration) {
  engine::TweenRunner& tweens = GetScene().Tweens();
  tweens.KillAll(*this);
  tweens.Int(*this, cachedNetworth, newNetworth, duration, [this](int v) { ShowNetworth(v); }).SetEase(engine::Ease::Linear);
  tweens.Int(*this, cachedStanding, newStanding, duration, [this](int v) { ShowStanding(v); }).SetEase(engine::Ease::Linear);
}

// Passing true completes the tweens rather than dropping them, so the row ends on its final
// numbers.
void LeaderboardPlayer::FinishCount() { GetScene().Tweens().KillAll(*this, true); }

// ---- GameDoneLeaderboard

namespace {
// Hands the names from registration to Awake. It is not owned, so the names must outlive the
// panel; null is allowed and gives numbered rivals.
const RivalNames* gRivalNames = nullptr;
}

void DeclareLeaderboardElements() {
  using K = engine::ui::ElementKind;
  engine::ui::RequireElements("game_done_leaderboard",
                              {{"Card", K::Image}, {"Card/Piggy", K::Rect}, {"Card/Piggy/Body", K::Image}, {"Card/Piggy/Coin", K::Image}, {"Card/Rows", K::Rect},
                               {"Card/Rows/You/Standing", K::Text}, {"Card/Rows/You/Tag", K::Text},
                               {"Card/Rows/You/Networth", K::Text}, {"Card/Next", K::Button}});
}

void RegisterLeaderboardScreen(KovraBase::UiElementsCollection& screens, const RivalNames* names) {
  DeclareLeaderboardElements();
  // Set before the screen is listed, so it is in place whenever the panel is created and Awake
  // copies the pointer.
  gRivalNames = names;
  screens.Add<GameDoneLeaderboard>("game_done_leaderboard");
}

void GameDoneLeaderboard::Awake() {
  names = gRivalNames;
  card_ = GetObject().Find("Card");
  if (auto* piggy = Element<engine::ui::RectTransform>("Card/Piggy")) {
    piggyBank = &piggy->GetObject().AddComponent<PiggyBank>();
    piggyBank->Bind();
  }
  if (auto* next = Element<engine::ui::Button>("Card/Next")) {
    nextButton = &next->GetObject();
    wires_.push_back(next->onClick.Connect([this] { OnNextClicked(); }));
  }
  rows_ = GetObject().Find("Card/Rows");
  // Without Rows both row lists stay empty, and the loops over them elsewhere simply do nothing.
  if (!rows_) return;
  // Each child of Rows is a row; "You" shows the player, the others the rivals in order.
  for (size_t i = 0; i < rows_->ChildCount(); ++i) {
    engine::Object& o = rows_->Child(i);
    auto& row = o.AddComponent<LeaderboardPlayer>();
    const auto text = [&o](const char* name) {
      engine::Object* t = o.Find(name);
      return t ? t->GetComponent<engine::ui::Text>() : nullptr;
    };
    row.standing = text("Standing");
    row.gamerTag = text("Tag");
    row.networth = text("Networth");
    (o.Name().rfind("You", 0) == 0 ? humanPlayers : otherPlayers).push_back(&row);
  }
}

// Shows the state before the level's income: the save's net worth as it stands, the place it gives
// and the rivals around it. With no save the player is shown with 0 at #30000.
void GameDoneLeaderboard::Init() {
  isDone = false;
  if (nextButton) nextButton->SetActive(false);
  const SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
  const int32_t n = save ? save->Networth() : 0;
  const int32_t s = Leaderboard::GetStanding(n);
  for (LeaderboardPlayer* row : humanPlayers) row->SetInfo(n, s, kPlayerTag);
  SetOtherPlayersInfo(s);
}

// Reads the save again, now with the income credited, and counts the player's row up to it. The
// rivals do not count: they switch at once to those around the new standing.
void GameDoneLeaderboard::CountPlayerNetworth(float duration) {
  const SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
  const int32_t n = save ? save->Networth() : 0;
  const int32_t s = Leaderboard::GetStanding(n);
  for (LeaderboardPlayer* row : humanPlayers) row->CountTo(n, s, duration);
  SetOtherPlayersInfo(s);
  SetPiggyFill(true);
  // The callback runs later and reaches the panel through the Ref, which it tests before use. With
  // a count of 1.4 s the piggy bank stops after 1.15 s; a count shorter than 0.25 s stops it with
  // no delay.
  engine::Ref<GameDoneLeaderboard> self(this);
  GetScene()
      .Tweens()
      .DelayedCall(*this, std::max(0.0f, duration - kPiggyEarlyStop), [self] {
        if (GameDoneLeaderboard* b = self.Get()) b->SetPiggyFill(false);
      })
      .SetRealTime();
}

void GameDoneLeaderboard::SetOtherPlayersInfo(int32_t playerStanding) {
  // Takes the place of the lists when no names were given, which makes GenerateName return names
  // such as "No.12".
  static const std::vector<std::string> none;
  const std::vector<int32_t> places = Leaderboard::RivalPlaces(playerStanding, otherPlayers.size());
  for (size_t i = 0; i < otherPlayers.size(); ++i) {
    // Places come in ascending order, so the first rival row holds the best-placed rival.
    const int32_t k = places[i];
    otherPlayers[i]->SetInfo(Leaderboard::RivalNetworth(k), k,
                             Leaderboard::GenerateName(k, names ? names->mainNames : none,
                                                       names ? names->postNames : none));
  }
}

bool GameDoneLeaderboard::PiggyFilling() const { return piggyBank && piggyBank->Filling(); }

void GameDoneLeaderboard::SetPiggyFill(bool on) {
  if (piggyBank) piggyBank->SetFill(on);
}

// Sets the starting scale at once so that the card is not seen at its old size before the tween's
// first step. Growing overshoots a little and settles; shrinking swells slightly before it
// collapses.
void GameDoneLeaderboard::PlayCard(float fromScale, float toScale, float seconds) {
  auto* rect = card_ ? card_->GetComponent<engine::ui::RectTransform>() : nullptr;
  if (!rect) return;
  rect->scale = glm::vec2(fromScale);
  GetScene()
      .Tweens()
      .Float(*this, fromScale, toScale, seconds, [rect](float v) { rect->scale = glm::vec2(v); })
      .SetEase(toScale > fromScale ? engine::Ease::OutBack : engine::Ease::InBack)
      .SetRealTime();
}

void GameDoneLeaderboard::ShowNext() {
  // The sequence's interval may end a frame before the count it waited for: the button never
  // comes with the player's row short of its number.
  for (LeaderboardPlayer* row : humanPlayers) row->FinishCount();
  if (nextButton) nextButton->SetActive(true);
}

void GameDoneLeaderboard::Popout() { PlayCard(0.6f, 1.0f, kPopSeconds); }

void GameDoneLeaderboard::Roll() {
  auto* rect = rows_ ? rows_->GetComponent<engine::ui::RectTransform>() : nullptr;
  if (!rect) return;
  // The rows end at the offset they had when the roll began. With an offset of 10 along y they
  // travel from -50 to 10.
  const glm::vec2 rest = rect->offset;
  GetScene()
      .Tweens()
      .Float(*this, -kRollDistance, 0.0f, kRollSeconds,
             [rect, rest](float v) { rect->offset = rest + glm::vec2(0.0f, v); })
      .SetEase(engine::Ease::OutCubic)
      .SetRealTime();
}

// Only shrinks the card to nothing; the panel itself stays shown until Hide is called.
void GameDoneLeaderboard::Popin() {
  PlayCard(1.0f, 0.0f, kPopSeconds);
}

void GameDoneLeaderboard::OnNextClicked() {
  // Done is reported at the click, before the card has folded away, so whoever waits on it must
  // leave kPopSeconds before hiding if the fold is to be seen.
  isDone = true;
  if (nextButton) nextButton->SetActive(false);
  Popin();
}

// Expects Init and Show to have run already. With countSeconds of 1.4 the count starts at 0.3 s
// and the Next button comes at 1.7 s.
void GameDoneLeaderboard::PlaySequence(float countSeconds) {
  Popout();
  engine::Ref<GameDoneLeaderboard> self(this);
  engine::Sequence seq = GetScene().Tweens().NewSequence(*this);
  seq.AppendInterval(kPopSeconds)
      .AppendCallback([self, countSeconds] {
        if (GameDoneLeaderboard* b = self.Get()) {
          b->CountPlayerNetworth(countSeconds);
          b->Roll();
        }
      })
      .AppendInterval(countSeconds)
      .AppendCallback([self] {
        if (GameDoneLeaderboard* b = self.Get()) b->ShowNext();
      });
  seq.SetRealTime();
}

void GameDoneLeaderboard::Show() {
  BasePanel::Show();
  // The last closing left the card at scale 0, so without this reset it would be invisible on the
  // next showing.
  if (auto* rect = card_ ? card_->GetComponent<engine::ui::RectTransform>() : nullptr) rect->scale = glm::vec2(1.0f);
}

void GameDoneLeaderboard::Hide() {
  // Cancels the sequence, the pop and the roll, so no Next button appears on a hidden board. The
  // delayed piggy stop is cancelled as well, which is why the fill is switched off by hand below.
  GetScene().Tweens().KillAll(*this);
  SetPiggyFill(false);
  BasePanel::Hide();
}

// Offers the Next button only while it can be clicked: empty until ShowNext activates it, and
// empty again after the click.
std::string GameDoneLeaderboard::PilotChoice() const {
  return !isDone && nextButton && nextButton->ActiveSelf() ? "Card/Next" : "";
}

std::string GameDoneLeaderboard::ShownTag(const LeaderboardPlayer& row) const {
  return row.gamerTag ? row.gamerTag->text : std::string();
}
