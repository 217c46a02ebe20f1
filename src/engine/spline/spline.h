// Spline module: paths through control points evaluated by arc length, followers that run
// along them and hand over at junction nodes, positioners that hold objects on them, and
// extruders that sweep cross-sections along them into mesh data.
// May include the engine; never game/.
// State: every type here is a component living with its object (level lifetime for track content);
// samples and mesh data are values.
#pragma once

#include "engine/spline/junction_node.h"
#include "engine/spline/mesh_data.h"
#include "engine/spline/path_extruder.h"
#include "engine/spline/spline_path.h"
#include "engine/spline/spline_tracer.h"
