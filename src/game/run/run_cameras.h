// The cameras of a run: the rig's virtual cameras built from content, the targets they follow
// (moved after every frame's updates to the player's follow point and its character), the
// follow mix steered by the stack's notes, and the goal's stack camera raised with the stack.
// The level mode switches the cameras; this keeps the targets and the mix in step.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: a component on the object that holds the cameras; lives as long as they do.
#pragma once

#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"

namespace engine {
struct CameraRigContent;
class Object;
class VirtualCamera;
}  // namespace engine
namespace KovraBase { class KovraMixCam; }
struct Variables;
class Player;

class RunCameras : public engine::Component {
 public:
  // The rig's cameras by the names the level mode switches (assets/camera/rig.json).
  static constexpr std::string_view kStartCam = "startCam";
  static constexpr std::string_view kFollowMixCam = "followMixCam";
  static constexpr std::string_view kBoardFollowCam = "boardFollowCam";
  static constexpr std::string_view kCrashCam = "crashCam";
  static constexpr std::string_view kStackCam = "stackCam";
  static constexpr std::string_view kGameDoneCam = "gameDoneCam";
  static constexpr std::string_view kPlayerWinEnterCam = "playerWinEnterCam";
  static constexpr std::string_view kPlayerWinCam = "playerWinCam";
  static constexpr std::string_view kPlayerWinGameDoneCam = "playerWinGameDoneCam";
  static constexpr std::string_view kBonusFollowCam = "bonusFollowCam";
  static constexpr std::string_view kBonusGoalIdleCam = "bonusGoalIdleCam";

  // Builds the targets and the cameras under this object (all inactive).
  void Build(const engine::CameraRigContent& content, const Variables& variables);
  void SetPlayer(Player* player) { player_ = player; }

  engine::VirtualCamera* Find(std::string_view name) const;
  KovraBase::KovraMixCam* FollowMix() const;
  void DeactivateAll();
  // Switches a camera on; a cut places it afresh instead of damping from its stale state.
  void Activate(std::string_view name, bool cut = false);
  void Deactivate(std::string_view name);
  bool IsActive(std::string_view name) const;
  // Declares the camera's previous state invalid (the mix: its children too), so the rig
  // places it afresh the next time it is live.
  void InvalidatePreviousState(std::string_view name);
  // The goal's stack camera: its height offset at once to the stack, without damping.
  void SnapStackOffset();

  // The two switches every run makes: at a level build every camera off, the targets on the
  // player and a cut to the start camera; at the first press the start camera off and the run's
  // follow camera on (the follow mix from its close camera; a bonus level's own follow camera).
  void FrameTheStart();
  void FollowTheRun(bool bonusLevel);

  // Moves the targets (and steers the mix and the stack camera) to the player now.
  void UpdateFollowTarget();
  // After every frame's updates, unless an owner moves the targets itself (the level mode
  // does, once a frame: the stack camera's damping must step once).
  bool movesTargetsItself = true;
  void LateUpdate() override {
    if (movesTargetsItself) UpdateFollowTarget();
  }

  engine::Object* FollowTarget() const { return followTarget_.Get(); }
  engine::Object* StackTarget() const { return stackTarget_.Get(); }
  engine::Object* BoardLookAt() const { return boardLookAt_.Get(); }
  engine::Object* PlayerWinTarget() const { return playerWinTarget_.Get(); }

 private:
  const Variables* variables_ = nullptr;
  engine::Ref<Player> player_;
  std::vector<engine::Ref<engine::VirtualCamera>> cameras_;
  engine::Ref<KovraBase::KovraMixCam> mix_;
  engine::Ref<engine::Object> followTarget_, stackTarget_, boardLookAt_, playerWinTarget_;
  float stackTransposerVelocity_ = 0.0f;
};
