/*
 * Ties an overlay's enabled state to the bridge's suppressor list; without a bridge it does
 * nothing.
 */
#include "game/channel/vesk_push_item_limit.h"

#include "game/channel/vesk_manager.h"

void VeskPushItemLimit::OnEnable() {
  VeskManager* m = VeskManager::Instance();
  if (!m) return;
  m->SetPushItem(false);
  m->AddPushLimit(this);
}

void VeskPushItemLimit::OnDisable() {
  if (VeskManager* m = VeskManager::Instance()) m->LessAndCheckPush(this);
}
