#include "game/run/autoplay.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/input/touch_input.h"
#include "engine/log/format.h"
#include "engine/scene/scene.h"
#include "game/core/misc_math.h"
#include "game/level/level.h"
#include "game/progress/save_game_manager.h"
#include "game/progress/upgrade_offer.h"
#include "game/run/level_mode.h"
#include "game/run/player.h"
#include "game/run/economy_watch.h"
#include "game/run/player_behaviour_bonus.h"
#include "game/run/screen_tapper.h"

namespace {

// How the level in play has ended so far, from the game state it went through.
class LevelWatch {
 public:
  explicit LevelWatch(LevelMode& mode) : mode_(mode) {
    if (GameStateValue* s = mode_.wiring.gameState) s->AddListener(this, &LevelWatch::OnState);
  }
  ~LevelWatch() {
    if (GameStateValue* s = mode_.wiring.gameState) s->RemoveListener(this, &LevelWatch::OnState);
    if (Player* p = mode_.GetPlayer(); p && p == listened_) p->onEvent = passOn_;
  }
  LevelWatch(const LevelWatch&) = delete;
  LevelWatch& operator=(const LevelWatch&) = delete;

  // A fresh record for the level the mode has just built.
  void Begin(double now) {
    SaveGameManager* save = SaveGameManager::Instance();
    record_ = AutoplayLevel{};
    record_.level = save ? save->Level() : 0;
    record_.bonus = mode_.wiring.currentLevelType && mode_.wiring.currentLevelType->Value() == LevelType::Bonus;
    networthAtStart_ = save ? save->Networth() : 0;
    lastCash_ = save ? save->Cash() : 0;
    lastUpgrades_ = save ? UpgradesOwned(*save) : 0;
    economy_.Begin();
    startTime_ = now;
    now_ = now;
    runStart_ = -1.0;
    ended_ = Ended::No;
    goalSeen_ = false;
    running_ = false;
  }

  // The level takes its world when it lays itself out, in its first frame; the wealth at the
  // goal is what the runner carried in, before the goal climb spends it.
  void Frame(double now) {
    now_ = now;
    if (!running_) CountHubPurchases();
    LevelBase* level = mode_.Level();
    if (record_.world.empty() && level && level->World()) record_.world = LevelContent::WorldName(level->World());
    Player* player = mode_.GetPlayer();
    if (player && player != listened_) ListenToGoal(*player);
    if (const PlayerBehaviourBonus* b = player ? player->GetObject().GetComponent<PlayerBehaviourBonus>() : nullptr)
      record_.topSpeed = std::max(record_.topSpeed, b->TopSpeed());
    if (!goalSeen_ && player && player->ReachedGoal()) {
      goalSeen_ = true;
      record_.wealthAtGoal = KovraBase::MiscMath::RoundToEvenInt(player->Earnings());
    }
  }

  // The record of the level that has just been replaced (or is given up as stuck).
  AutoplayLevel Finish(double now, bool stuck) {
    SaveGameManager* save = SaveGameManager::Instance();
    record_.gameSeconds = now - startTime_;
    // Net worth grows only by money earned, so an item bought after the credit does not hide it.
    record_.income = (save ? save->Networth() : 0) - networthAtStart_;
    TakeEconomy(economy_.Counts());
    if (stuck || ended_ == Ended::No) {
      record_.outcome = "stuck";
      record_.cause = "time";
    } else {
      record_.outcome = ended_ == Ended::Won ? "won" : "died";
    }
    return record_;
  }

 private:
  enum class Ended { No, Won, Died };

  // The goal's events (docs/goal.md) tell the step reached, the vehicle and the money in flight;
  // whatever listened before (a trace) still hears them. The rider copies the listener at the
  // hand-over, so the flight's events come here too.
  void ListenToGoal(Player& player) {
    listened_ = &player;
    passOn_ = player.onEvent;
    player.onEvent = [this](std::string_view e) {
      GoalEvent(e);
      if (passOn_) passOn_(e);
    };
  }

  void GoalEvent(std::string_view e) {
    const size_t colon = e.find(':');
    const std::string_view name = e.substr(0, colon);
    const std::string_view detail = colon == std::string_view::npos ? std::string_view{} : e.substr(colon + 1);
    const auto trailingNumber = [detail] {
      const size_t space = detail.rfind(' ');
      return space == std::string_view::npos ? 0 : std::atoi(std::string(detail.substr(space + 1)).c_str());
    };
    if (name == "game_done" || name == "vehicle_reached") record_.goalStep = trailingNumber();
    else if (name == "vehicle") record_.vehicle = std::string(detail);
    else if (name == "landed") record_.flightMoney = trailingNumber();
  }

  void TakeEconomy(const EconomyCounts& e) {
    record_.videosWatched = e.videosWatched;
    record_.videos = e.VideosWatched();
    record_.multipliersWon = e.MultipliersWon();
    record_.giftsTaken = e.GiftsTaken();
    record_.itemsBought = e.itemsBought;
    record_.itemsWon = e.itemsWon;
    record_.keysSpent = e.keysSpent;
    record_.chestsOpened = e.chestsOpened;
    record_.prizesWon = e.prizesWon;
    record_.itemPrizes = e.itemPrizes;
    record_.prizeCash = e.prizeCash;
    record_.pairsUnlocked = e.pairsUnlocked;
  }

  static int32_t UpgradesOwned(const SaveGameManager& save) {
    return save.GetUpgradesBought(UpgradeType::START_MONEY) + save.GetUpgradesBought(UpgradeType::IDLE_EARNINGS);
  }

  // Upgrades are bought at the hub, before the first touch, by tapping their buttons; what the
  // cash fell by in a frame with a purchase is their price (a video purchase costs nothing).
  void CountHubPurchases() {
    const SaveGameManager* save = SaveGameManager::Instance();
    if (!save) return;
    const int32_t owned = UpgradesOwned(*save);
    if (owned > lastUpgrades_) {
      record_.upgradesBought += owned - lastUpgrades_;
      record_.cashSpent = static_cast<int32_t>(std::min<int64_t>(
          static_cast<int64_t>(record_.cashSpent) + std::max<int64_t>(0, static_cast<int64_t>(lastCash_) - save->Cash()),
          std::numeric_limits<int32_t>::max()));
    }
    lastUpgrades_ = owned;
    lastCash_ = save->Cash();
  }

  void OnState(const GameState& state) {
    Player* player = mode_.GetPlayer();
    record_.revives = mode_.ReviveCount();
    if (state == GameState::Ingame && runStart_ < 0.0) runStart_ = now_;
    if (state == GameState::Ingame && !running_) {
      // Income counts from the run's start: what the hub bought and claimed is not the level's.
      CountHubPurchases();
      running_ = true;
      if (const SaveGameManager* save = SaveGameManager::Instance()) networthAtStart_ = save->Networth();
    }
    if (state == GameState::GameDone) {
      ended_ = Ended::Won;
      if (runStart_ >= 0.0) record_.runSeconds = now_ - runStart_;
      record_.cause = !player || player->ReachedGoal() ? "goal" : "speed";
    } else if (state == GameState::Dead) {
      ended_ = Ended::Died;
      record_.cause = player && !player->LastLooseMoneyId().empty() ? player->LastLooseMoneyId() : "Unknown";
      if (record_.firstDeath.empty()) record_.firstDeath = record_.cause;
      if (runStart_ >= 0.0) record_.runSeconds = now_ - runStart_;
    } else if (state == GameState::Revived) {
      ended_ = Ended::No;
    }
  }

  LevelMode& mode_;
  AutoplayLevel record_;
  EconomyWatch economy_;
  int32_t networthAtStart_ = 0;
  int32_t lastCash_ = 0;
  int32_t lastUpgrades_ = 0;
  bool running_ = false;  // the first touch has started the level
  double startTime_ = 0.0;
  double now_ = 0.0;       // the game time of the last frame seen
  double runStart_ = -1.0;  // the first touch of the level; below 0 until it comes
  Ended ended_ = Ended::No;
  bool goalSeen_ = false;
  Player* listened_ = nullptr;  // the player whose events this watch hears
  std::function<void(std::string_view)> passOn_;
};

}  // namespace

AutoplayResult Autoplay(engine::Scene& scene, LevelMode& mode, LevelPilot& pilot, int count,
                        const std::function<void(const AutoplayLevel&)>& onLevel, float dt) {
  AutoplayResult result;
  engine::TouchInput* touch = engine::TouchInput::Find(scene);
  if (!touch || count <= 0) return result;
  const ScopedPilotChoices choices(pilot.choices);
  LevelWatch watch(mode);
  pilot.SetScreenTap([touch]() -> std::optional<glm::vec2> {
    const std::optional<PilotTap> tap = FindPilotTap(*touch);
    return tap ? std::optional<glm::vec2>(tap->at) : std::nullopt;
  });
  int32_t builds = mode.LevelBuilds();
  auto begin = [&] {
    watch.Begin(scene.GetClock().time);
    pilot.Begin(*touch);
  };
  auto finish = [&](bool stuck) {
    result.levels.push_back(watch.Finish(scene.GetClock().time, stuck));
    if (onLevel) onLevel(result.levels.back());
  };
  begin();
  double levelStart = scene.GetClock().time;
  while (static_cast<int>(result.levels.size()) < count) {
    const double t = scene.GetClock().time - levelStart;
    if (Player* p = mode.GetPlayer(); p && (p->InputAllowed() || p->State() != GameState::Start))
      pilot.Drive(*p, *touch, t);
    scene.Frame(dt);
    watch.Frame(scene.GetClock().time);
    const bool stuck = mode.LevelBuilds() == builds && scene.GetClock().time - levelStart >= kStuckSeconds;
    if (mode.LevelBuilds() == builds && !stuck) continue;
    // The old level's record closes at the moment the new level came (or the clock ran out).
    finish(stuck);
    if (stuck) mode.StartLevel(LevelType::Normal);
    builds = mode.LevelBuilds();
    begin();
    levelStart = scene.GetClock().time;
  }
  pilot.SetScreenTap(nullptr);
  if (SaveGameManager* save = SaveGameManager::Instance()) {
    result.finalLevel = save->Level();
    result.finalCash = save->Cash();
  }
  return result;
}

std::string AutoplayLine(const AutoplayLevel& l) {
  const std::string line =
      fmt::format("level {} ({}): {} ({}), wealth at goal {}, income {}, {:.2f} s, revives {}, videos {}, multipliers {}, "
                  "items bought {} won {}, gifts {}, keys spent {}, chests {} prizes {} (items {}, cash {}), pairs {}, "
                  "upgrades {} for {}",
                  l.level, l.world.empty() ? "?" : l.world, l.outcome, l.cause, l.wealthAtGoal, l.income, l.gameSeconds,
                  l.revives, l.videos, l.multipliersWon, l.itemsBought, l.itemsWon, l.giftsTaken, l.keysSpent,
                  l.chestsOpened, l.prizesWon, l.itemPrizes, l.prizeCash, l.pairsUnlocked, l.upgradesBought, l.cashSpent);
  std::string goal;
  if (l.goalStep >= 0) goal = fmt::format(", step {}", l.goalStep);
  if (!l.vehicle.empty()) goal += fmt::format(", rode the {}, money in flight {}", l.vehicle, l.flightMoney);
  if (!l.bonus) return line + goal;
  return fmt::format("bonus {}{}, top speed {:.1f}", line, goal, l.topSpeed);
}

namespace {
// Seconds with two decimals, so the report does not depend on how doubles print.
double Hundredths(double seconds) { return KovraBase::MiscMath::RoundToEvenInt(seconds * 100.0) / 100.0; }
}  // namespace

namespace {
// The figures a level and the totals share, in the order the report gives them.
struct AutoplayFigures {
  int32_t income = 0, revives = 0, videos = 0, multipliers = 0, gifts = 0, itemsBought = 0, itemsWon = 0, keys = 0,
          chests = 0, prizes = 0, itemPrizes = 0, prizeCash = 0, pairs = 0, upgrades = 0;
  int64_t spent = 0;
  double seconds = 0.0;
  std::map<std::string, int32_t> byPlacement;

  void Add(const AutoplayLevel& l) {
    income += l.income;
    revives += l.revives;
    videos += l.videos;
    multipliers += l.multipliersWon;
    gifts += l.giftsTaken;
    itemsBought += l.itemsBought;
    itemsWon += l.itemsWon;
    keys += l.keysSpent;
    chests += l.chestsOpened;
    prizes += l.prizesWon;
    itemPrizes += l.itemPrizes;
    prizeCash += l.prizeCash;
    pairs += l.pairsUnlocked;
    upgrades += l.upgradesBought;
    spent += l.cashSpent;
    seconds += l.gameSeconds;
    for (const auto& [placement, n] : l.videosWatched) byPlacement[placement] += n;
  }
  void Write(nlohmann::ordered_json& out) const {
    out["income"] = income;
    out["gameSeconds"] = Hundredths(seconds);
    out["revives"] = revives;
    out["videosWatched"] = videos;
    out["videosByPlacement"] = nlohmann::ordered_json::object();
    for (const auto& [placement, n] : byPlacement) out["videosByPlacement"][placement] = n;
    out["multipliersWon"] = multipliers;
    out["giftsTaken"] = gifts;
    out["itemsBought"] = itemsBought;
    out["itemsWon"] = itemsWon;
    out["keysSpent"] = keys;
    out["chestsOpened"] = chests;
    out["prizesWon"] = prizes;
    out["itemPrizes"] = itemPrizes;
    out["prizeCash"] = prizeCash;
    out["pairsUnlocked"] = pairs;
    out["upgradesBought"] = upgrades;
    out["cashSpent"] = spent;
  }
};
}  // namespace

std::string AutoplayReportJson(const AutoplayResult& r) {
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  int32_t won = 0, died = 0, stuck = 0, bonusLevels = 0;
  AutoplayFigures all;
  for (const AutoplayLevel& l : r.levels) {
    nlohmann::ordered_json entry = {{"level", l.level}, {"world", l.world}, {"outcome", l.outcome}, {"cause", l.cause},
                                    {"wealthAtGoal", l.wealthAtGoal}};
    AutoplayFigures one;
    one.Add(l);
    one.Write(entry);
    entry["runSeconds"] = Hundredths(l.runSeconds);
    entry["firstDeath"] = l.firstDeath;
    if (l.goalStep >= 0) entry["goalStep"] = l.goalStep;
    if (!l.vehicle.empty()) {
      entry["vehicle"] = l.vehicle;
      entry["flightMoney"] = l.flightMoney;
    }
    if (l.bonus) {
      entry["type"] = "bonus";
      entry["topSpeed"] = Hundredths(l.topSpeed);
    }
    levels.push_back(std::move(entry));
    all.Add(l);
    bonusLevels += l.bonus;
    won += l.outcome == "won";
    died += l.outcome == "died";
    stuck += l.outcome == "stuck";
  }
  nlohmann::ordered_json totals = {{"levels", static_cast<int32_t>(r.levels.size())},
                                   {"won", won},
                                   {"died", died},
                                   {"stuck", stuck},
                                   {"bonusLevels", bonusLevels}};
  all.Write(totals);
  totals["savedLevel"] = r.finalLevel;
  totals["cash"] = r.finalCash;
  nlohmann::ordered_json report = {{"levels", levels}, {"totals", totals}};
  return report.dump(2) + "\n";
}
