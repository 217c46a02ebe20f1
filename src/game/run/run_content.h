// Content checks of the run that no single loader can make: the characters' files, and the
// money stack's value curve (it must give notes a wealth can fill).
// May include the engine, run/ and the game layers below it (docs/layers.md). Stateless.
#pragma once

// Registers the "characters" and "run tuning" checks of --check-content.
void RegisterRunContentChecks();
