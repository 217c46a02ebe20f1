// The player's template: the runner object with its path follower, body and contact capsule,
// the turn pivot that carries the character, the money stack, the outfit behaviour and the
// title shown over the head on an outfit change.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: the recipe (and the wiring it captured) lives for the process once registered.
#pragma once

#include "game/run/player.h"

// Registers "Player" (the name the tuning's playerTemplate uses) with what every player is
// wired to, plus the stack's note and effect templates and the revive and trust-fund bursts.
void RegisterPlayerRecipe(PlayerWiring wiring);
