// The state behaviour the character's controller puts on its upper-body reactions ("win",
// "loose"): when a reaction starts to leave, the player fades the upper-body layer out.
// May include the engine and the run's own files. State: one per reaction state of each
// animator; its owner is the player, handed over by the player's start routine.
#pragma once

#include "game/run/player.h"
#include "game/run/scene_linked_smb.h"

class PlayerSMB : public SceneLinkedSMB<Player> {
 public:
  static constexpr const char* kName = "PlayerSMB";

  void OnSLStatePreExit(engine::Animator& animator, const Info& info, int layer) override;
  using SceneLinkedSMB<Player>::OnSLStatePreExit;
};

// Registers the run's state behaviours by name; the character loader calls it before reading
// any controller.
void RegisterPlayerStateBehaviours();
