// The content checks of the end of a level: the level-win sets' flight paths and the goal's
// stairs against the characters' outfits.
// May include the engine, end/ and the game layers below it (docs/layers.md). State: none.
#pragma once

void RegisterEndContentChecks();
