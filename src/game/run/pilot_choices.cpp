/*
 * Keeps one process-wide pointer to the active choices, null meaning the defaults; each scope
 * restores the pointer it found, so nested scopes must end in reverse order.
 */
#include "game/run/pilot_choices.h"

namespace {
const AutopilotChoices kPlayerDefaults{};
const AutopilotChoices* g_activePilotChoices = nullptr;
}  // namespace

const AutopilotChoices& ActivePilotChoices() { return g_activePilotChoices ? *g_activePilotChoices : kPlayerDefaults; }

ScopedPilotChoices::ScopedPilotChoices(const AutopilotChoices& choices) : previous_(g_activePilotChoices) {
  g_activePilotChoices = &choices;
}

ScopedPilotChoices::~ScopedPilotChoices() { g_activePilotChoices = previous_; }
