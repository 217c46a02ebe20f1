/*
 * Holds the one process-wide pointer that Bind sets and Current reads, with a do-nothing object
 * for the unbound case.
 */
#include "game/end/end_flow_follow_ups.h"

namespace {
EndFlowFollowUps* gBoundFollowUps = nullptr;
}

EndFlowFollowUps& EndFlowFollowUps::Current() {
  static EndFlowFollowUps none;  // every step skipped
  return gBoundFollowUps ? *gBoundFollowUps : none;
}

void EndFlowFollowUps::Bind(EndFlowFollowUps* followUps) { gBoundFollowUps = followUps; }
