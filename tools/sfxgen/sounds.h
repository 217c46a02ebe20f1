// The game's sound recipes: every effect and the music loop, as synthesizer calls.
// Includes the synthesizer. State: none.
#pragma once

#include <string>
#include <vector>

#include "synth.h"

namespace sfx {

struct Sound {
  std::string file;  // file name under assets/audio/
  Buffer buffer;
  bool loops = false;  // must join end to start without a click
};

std::vector<Sound> MakeEffects();
Sound MakeMusic();

// Shared note shapes.
Note Pluck(Wave wave, float hz, float seconds, float amplitude, float fall = 8.0f);
// A struck bell: a sine with a few inharmonic partials, each dying away.
void AddBell(Buffer& b, float hz, float at, float seconds, float amplitude);

}  // namespace sfx
