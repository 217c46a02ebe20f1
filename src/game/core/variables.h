// The tuning record `Variables`: every designer-tuned number, curve and template of the run,
// in ten groups, loaded from assets/tuning/*.json (one file per group) and validated there, so
// that the code can rely on what it reads (positive speeds, a graph of at least two points...).
// Read-only at run time: nothing writes a field once loaded.
// May include the engine; never game/ above core.
// State: one record owned by the asset set for the whole process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/content/content.h"

// Templates (engine::TemplateRef) are recipe names with parameters; effect templates are
// particle-effect recipes instantiated at a position and rotation.

struct InputVars {
  float mouseToMove = 0.0f;  // not read
  float touchToMove = 0.0f;  // lateral units per inch of finger travel
};

struct PlayerVars {
  engine::TemplateRef playerTemplate;
  std::vector<engine::TemplateRef> characters;  // picked by the saved character number, modulo the count
  float startOffset = 0.0f;
  float speed = 0.0f;
  float preStockPickSpeed = 0.0f;
  float boardSpeed = 0.0f;
  float crashSpeed = 0.0f;
  float goalSlideSpeed = 0.0f;
  float maxX = 0.0f;
  engine::Curve xMoveToRotation;  // |remaining lateral distance| -> turn angle in degrees
  float timePrRedLoss = 0.0f;
  float upgradeDuration = 0.0f;
  engine::Curve upgradeRotation;  // spin progress 0..1 -> turns
  engine::Curve crashJump;        // seconds since the hop began -> holder height; lasts its max time
  engine::Curve jumpPadJump;      // jump progress 0..1 -> half the holder height
  float goalTimePrStack = 0.0f;   // not read
  engine::TemplateRef fxMoneyLoseGoalStep;
  engine::TemplateRef fxRevive;
  float reviveInvincibleDuration = 0.0f;
  engine::TemplateRef fxTrustfund;
};

struct MoneyStackVars {
  engine::Curve indexToValue;  // note index (0 = bottom) -> money that note stands for
  engine::TemplateRef money;           // one bank note of the stack
  engine::TemplateRef fxMoneyPickup;
  engine::TemplateRef fxMoneyLoose;
  engine::Curve diffToStackSpeed;  // notes still to step -> seconds between two steps
};

struct MoneyBagVars {
  engine::Curve rollMove;  // not read
  engine::TemplateRef moneyFab;
  engine::TemplateRef fxBagHide;
};

struct LevelVars {
  engine::TemplateRef connection;
  engine::TemplateRef island;
  engine::TemplateRef positiveCollectible;
  engine::TemplateRef fxHelicopterEnter;
  engine::TemplateRef winCollectibleSpawner;
  std::vector<engine::TemplateRef> levelWins;  // picked by the saved win-vehicle index, modulo the count
};

struct BoardVars {
  engine::TemplateRef defaultTemplate;  // not read
  engine::TemplateRef brightTemplate;
  int32_t pointCount = 0;
  float graphLengthX = 0.0f;
  int32_t percentPerUnitY = 0;
  engine::Curve levelToGraphDuration;  // level number -> seconds the graph takes to draw
  glm::vec4 negative{0.0f};
  glm::vec4 positive{0.0f};
  engine::SpriteRef graphLine;
  engine::SpriteRef graphArrow;
};

struct CameraVars {
  float followTargetXmod = 0.0f;
  engine::Curve stackHeightToFollowMix;    // notes in the stack -> weight 0..1 of the second camera
  engine::Curve stackCountToFollowOffset;  // stack top height (units) -> vertical follow offset
};

struct UpgradeVars {
  enum class UpgradeType : int32_t { IDLE_EARNINGS = 0, START_MONEY = 1 };

  engine::Curve upgradeToPrice;        // upgrades of a kind bought -> price of the next one
  engine::Curve upgradesToIdlePrHour;  // not read
  engine::Curve upgradesToStartMoney;  // start-money upgrades bought -> start money
};

// The bonus level's slide on momentum and its goal's overview and walk.
struct BonusVars {
  engine::TemplateRef playerTemplate;
  float boostPrPickup = 6.25f;      // speed a money pickup adds
  float maxSpeed = 40.0f;           // a pickup raises the speed to this at most
  float upDrag = 0.3f;              // share of the speed lost per second uphill
  float downhillGain = 6.0f;        // speed gained per second downhill
  float endSpeed = 8.0f;            // the slide ends below this speed
  float flatSlopeDegrees = 0.5f;    // slopes gentler than this count as flat
  float animSpeedScale = 25.0f;     // speed that plays the slide clip at its own rate
  float walkSpeed = 7.0f;           // the win walk at the bonus goal
  float overviewSeconds = 2.4f;     // the overview camera's flight
  float overviewHoldSeconds = 0.6f; // the goal camera before the tap
  float tapSweepSeconds = 1.2f;     // the tap pointer's way across the walk targets and back
  float tapTimeout = 4.0f;          // no tap by then: the pointer stops where it is
};

struct MetaVars {
  engine::MaterialRef lockedItemMaterial;  // not read
  int32_t maxRvCountOnMetaScreen = 3;      // not read
};

struct Variables {
  InputVars input;
  PlayerVars player;
  MoneyStackVars moneyStack;
  MoneyBagVars moneyBag;
  LevelVars level;
  BoardVars board;
  CameraVars camera;
  UpgradeVars upgrades;
  BonusVars bonus;
  MetaVars metaVars;
};

// Referenced by Main; holds nothing.
struct TestVariables {};

// The folder inside the assets folder that holds the tuning files.
inline constexpr const char* kTuningFolder = "tuning";

// Reads every group file of assets/tuning into `out`. False when anything is missing or wrong;
// every problem is added to `errors` (file, field path, what was expected).
bool LoadVariables(const std::filesystem::path& assetsDir, Variables& out, engine::ContentErrors& errors);
bool LoadTestVariables(const std::filesystem::path& assetsDir, TestVariables& out, engine::ContentErrors& errors);

// Loads both records and hands them to the asset set as "Variables" and "TestVariables".
// On failure nothing is added.
bool LoadTuningAssets(const std::filesystem::path& assetsDir, engine::AssetSet& assets,
                      engine::ContentErrors& errors);

// Adds an error for every template of the record whose recipe is not registered (a note for
// those not built yet, game/core/template_check.h). Run it once every module has registered
// its recipes.
void CheckVariablesTemplates(const Variables& variables, engine::ContentErrors& errors);

// Registers the tuning's content check ("tuning") with engine::ContentChecks (also done at
// program start by this file; calling it again is harmless).
void RegisterTuningContentCheck();
