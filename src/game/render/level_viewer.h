// `bullrun --level L [--bonus]` and `bullrun --screenshot FILE.png --level L [--seconds S]
// [--size WxH]`: builds level L from the loaded content and shows it with a camera gliding
// along the track from start to goal, looping; in a window titled with the level and its
// world, or offscreen into a PNG S seconds along the glide.
// Includes the renderer header. Stateless (each call builds its own scene).
#pragma once

#include <string>

#include "engine/render/render.h"

struct LevelContent;

struct LevelViewerOptions {
  int level = 1;
  bool bonus = false;
  std::string screenshot;  // empty: window
  float seconds = 3.0f;
  int width = 540, height = 960;
  engine::RendererOptions renderer;  // font and character set (the assets folder's)
};

// `content` is the loaded level content, the active one. Returns the exit code: 0 done, 1
// failed (with one line on stderr saying why).
int RunLevelViewer(const LevelViewerOptions& options, LevelContent& content);
