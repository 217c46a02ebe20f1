// The bonus level's half of the player: after the bonus start gate the runner slides on
// momentum. Downhill it gains speed, uphill it loses a share of it, every money pickup pushes it
// on (up to the tuning's maxSpeed; a pickup never slows it), and the run ends where it stands
// once the speed falls below endSpeed. At the bonus goal it walks the path the goal's tap chose
// (bonus_goal.h) and celebrates at its end; while the end-of-level panel counts the income up,
// the stack pours away over the same time. Outfit changes show only the outfit and its sparks.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: lives with the bonus player, one level.
#pragma once

#include <glm/vec3.hpp>

#include "game/core/values.h"
#include "game/run/player_behaviour.h"

struct BonusVars;

class PlayerBehaviourBonus : public PlayerBehaviour {
 public:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnUpdate() override;
  bool TriggerEntered(engine::Collider& collider) override;
  bool DrivesSpeed() const override;
  void UpgradeOutfit(int outfitIndex, bool instant) override;
  void DowngradeOutfit(int outfitIndex, bool instant) override;
  void BonusGoalProgressChanged(const BonusGoalProgress& state);
  void BonusMoneyCountStart(const float& duration);

  bool BonusStarted() const { return bonusStarted; }
  bool WinWalking() const { return winWalking; }
  // The highest speed of the slide so far (the run's report).
  float TopSpeed() const { return topSpeed_; }

  // The momentum rules on their own. A pickup adds its boost up to the cap and never lowers a
  // speed already above it; a slope of `forward` (the path's direction) over `dt` seconds.
  static float PickupSpeed(float speed, const BonusVars& tuning);
  static float SlopeSpeed(float speed, const glm::vec3& forward, float dt, const BonusVars& tuning);

 private:
  void Slide();
  void StartWinWalk();
  void SetSpeed(float speed);
  const BonusVars* tuning_ = nullptr;
  bool bonusStarted = false;
  bool winWalking = false;
  bool listening_ = false;
  float topSpeed_ = 0.0f;
};
