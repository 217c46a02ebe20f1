// engine/ui: the UI toolkit every screen stands on.
//   rect_transform.h  anchors, pivots, sizes, offsets and scale
//   elements.h        Image, Text, CanvasGroup, LayoutGroup, Button, Toggle
//   ui_canvas.h       layout, drawing through the renderer's canvas, touch claiming
//   layout_file.h     screens as content (assets/ui/layouts), their checks and templates
//   icons.h           vector icons rasterized into one atlas, the sprite table
// May include the engine core, the renderer's canvas and font, the touch service and the
// content reader; never game/. State: UI trees are scene objects (their lifetimes are their
// objects'); the layout, sprite and requirement registries live for the process.
#pragma once

#include "engine/ui/elements.h"
#include "engine/ui/icons.h"
#include "engine/ui/layout_file.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_canvas.h"
