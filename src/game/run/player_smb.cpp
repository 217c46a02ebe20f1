/*
 * Tells the owning player when a linked animator state begins to exit, and registers the factory
 * for that behaviour by name.
 */
#include "game/run/player_smb.h"

#include <memory>

void PlayerSMB::OnSLStatePreExit(engine::Animator& animator, const Info& info, int layer) {
  SceneLinkedSMB<Player>::OnSLStatePreExit(animator, info, layer);
  if (Player* p = Owner()) p->DoneStockCelebrate();
}

void RegisterPlayerStateBehaviours() {
  engine::StateBehaviours::Register(PlayerSMB::kName, [] { return std::make_unique<PlayerSMB>(); });
}
