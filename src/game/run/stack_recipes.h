// Templates of the money stack: the bank note it piles up and the two per-note effects.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: the recipes are registered once per process.
#pragma once

// Registers "MoneyNote", "FxMoneyPickup" and "FxMoneyLoose" (the names the tuning uses).
void RegisterStackRecipes();
