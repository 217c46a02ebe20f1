/*
 * Creates four target objects and the content's virtual cameras under its own object, then
 * switches cameras by setting their objects active or inactive. Build has to come first, because
 * it stores the tuning and makes the targets that the later calls work on. Each target update
 * copies the player's pose to two of the targets, feeds the stack's height to the follow mix and
 * damps the stack camera's height. Cameras, targets and the player are tested before use, so a
 * missing one is skipped.
 */
#include "game/run/run_cameras.h"

#include "engine/camera/camera.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/tween/smooth_damp.h"
#include "game/core/kovra_mix_cam.h"
#include "game/core/variables.h"
#include "game/run/character.h"
#include "game/run/money_pile.h"
#include "game/run/player.h"

namespace {
constexpr float kStackOffsetSmoothTime = 0.4f;
}  // namespace

void RunCameras::Build(const engine::CameraRigContent& content, const Variables& variables) {
  variables_ = &variables;
  engine::Scene& scene = GetScene();
  followTarget_ = &scene.CreateObject("followTarget", &GetObject());
  stackTarget_ = &scene.CreateObject("stackTarget", &GetObject());
  boardLookAt_ = &scene.CreateObject("boardLookAt", &GetObject());
  playerWinTarget_ = &scene.CreateObject("playerWinTarget", &GetObject());
  // Gives the rig the target objects by name while its cameras are being built, which is why the
  // targets are created first. A name outside these four gives null.
  auto lookup = [this](std::string_view name) -> engine::Object* {
    if (name == "followTarget") return followTarget_.Get();
    if (name == "stackTarget") return stackTarget_.Get();
    if (name == "boardLookAt") return boardLookAt_.Get();
    if (name == "playerWinTarget") return playerWinTarget_.Get();
    return nullptr;
  };
  cameras_.clear();
  for (engine::VirtualCamera* c : engine::BuildVirtualCameras(GetObject(), content, lookup)) cameras_.push_back(c);
  // The mix component exists only if the content has this camera; otherwise mix_ stays null and
  // the mix steps are skipped.
  if (engine::VirtualCamera* mixCam = Find(kFollowMixCam)) {
    auto& mix = mixCam->GetObject().AddComponent<KovraBase::KovraMixCam>();
    if (const engine::MixingCameraDef* def = content.FindMixingCamera(kFollowMixCam)) mix.smoothTime = def->smoothTime;
    mix_ = &mix;
  }
}

KovraBase::KovraMixCam* RunCameras::FollowMix() const { return mix_.Get(); }

engine::VirtualCamera* RunCameras::Find(std::string_view name) const {
  for (const auto& ref : cameras_)
    if (engine::VirtualCamera* c = ref.Get(); c && c->GetObject().Name() == name) return c;
  return nullptr;
}

void RunCameras::DeactivateAll() {
  for (const auto& ref : cameras_)
    if (engine::VirtualCamera* c = ref.Get()) c->GetObject().SetActive(false);
}

void RunCameras::Activate(std::string_view name, bool cut) {
  engine::VirtualCamera* c = Find(name);
  if (!c) return;
  // Invalidated before it is switched on, so the camera never goes live with the stale state.
  if (cut) c->InvalidatePreviousState();
  c->GetObject().SetActive(true);
}

void RunCameras::Deactivate(std::string_view name) {
  if (engine::VirtualCamera* c = Find(name)) c->GetObject().SetActive(false);
}

void RunCameras::FrameTheStart() {
  DeactivateAll();
  // The targets move to the player before the cut, or the start camera would be placed from their
  // old pose.
  UpdateFollowTarget();
  Activate(kStartCam, true);
}

void RunCameras::FollowTheRun(bool bonusLevel) {
  Deactivate(kStartCam);
  if (bonusLevel) {
    Activate(kBonusFollowCam);
    return;
  }
  Activate(kFollowMixCam);
  // Puts the mix at 0 at once; UpdateFollowTarget then steers it towards the stack's height
  // through WantedMix.
  if (KovraBase::KovraMixCam* mix = mix_.Get()) mix->InstantMix(0.0f);
}

bool RunCameras::IsActive(std::string_view name) const {
  engine::VirtualCamera* c = Find(name);
  return c && c->GetObject().ActiveSelf();
}

void RunCameras::InvalidatePreviousState(std::string_view name) {
  KovraBase::KovraMixCam* mix = mix_.Get();
  if (mix && name == kFollowMixCam) {
    mix->InvalidatePreviousState();
    return;
  }
  if (engine::VirtualCamera* c = Find(name)) c->InvalidatePreviousState();
}

void RunCameras::SnapStackOffset() {
  Player* p = player_.Get();
  engine::VirtualCamera* stack = Find(kStackCam);
  // Drops the damping speed left from earlier, so the next damped step starts from rest at the
  // snapped height.
  stackTransposerVelocity_ = 0.0f;
  if (p && stack && variables_) stack->followOffset.y = variables_->camera.stackCountToFollowOffset(p->GetGoalStackHeight());
}

void RunCameras::UpdateFollowTarget() {
  Player* p = player_.Get();
  if (!p || !variables_) return;
  const glm::quat rotation = p->GetRotation();
  if (engine::Object* t = followTarget_.Get()) t->SetPositionAndRotation(p->GetPosition(), rotation);
  if (engine::Object* t = stackTarget_.Get()) t->SetPositionAndRotation(p->GetCharacterPosition(), rotation);
  KovraBase::KovraMixCam* mix = mix_.Get();
  if (mix && mix->GetObject().ActiveInHierarchy())
    mix->WantedMix = variables_->camera.stackHeightToFollowMix(static_cast<float>(p->StackHeight()));
  engine::VirtualCamera* stack = Find(kStackCam);
  // While the stack camera is inactive its offset stays frozen, so SnapStackOffset is needed where
  // it must match the stack at once.
  if (stack && stack->GetObject().ActiveInHierarchy()) {
    const float wanted = variables_->camera.stackCountToFollowOffset(p->GetGoalStackHeight());
    stack->followOffset.y = engine::SmoothDamp(stack->followOffset.y, wanted, stackTransposerVelocity_,
                                               kStackOffsetSmoothTime, GetScene().GetClock().deltaTime);
  }
}
