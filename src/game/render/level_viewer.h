// `bullrun --level L [--bonus]` and `bullrun --screenshot FILE.png --level L [--seconds S]
// [--size WxH]`: builds level L from the loaded content with the player standing at its start
// and the run's cameras. In the window the first press starts the run and dragging steers; the
// picture is taken S seconds into a run that starts at once and holds a straight line (or
// follows a steering pattern). With a panel, that screen's layout is drawn over the level (and
// takes touches in the window).
// May include the engine, render/ and the game layers below it (docs/layers.md).
// Stateless (each call builds its own scene).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/render/render.h"

#include "game/run/replay.h"

namespace engine { class AssetSet; }

// A window run being recorded: `replay` holds its start (level, type, seed, frame time, save)
// when the window opens; when it closes, the inputs, frames, screen and end are filled in and
// `done` is set.
struct ViewerRecording {
  Replay replay;
  bool done = false;
};

struct LevelViewerOptions {
  int level = 1;
  bool bonus = false;
  std::string screenshot;  // empty: window
  float seconds = 3.0f;
  int width = 540, height = 960;
  std::string panel;  // a screen layout drawn over the level (its sample texts); empty: none
  engine::RendererOptions renderer;  // font and character set (the assets folder's)
  float renderScale = 1.0f;          // the 3D scene's share of the picture (--render-scale)
  std::optional<int32_t> startMoney;  // instead of a new player's
  std::string steer = "0:0";          // the picture's steering pattern
  // The window shows this recorded run (its level, start and inputs, at its fixed step)
  // instead of taking the mouse.
  const Replay* replay = nullptr;
  // The window plays from this recording's start at its fixed step and records the run.
  ViewerRecording* record = nullptr;
};

// `assets` holds the loaded game content (its level content is the active one). Returns the
// exit code: 0 done, 1 failed (with one line on stderr saying why).
int RunLevelViewer(const LevelViewerOptions& options, engine::AssetSet& assets);
