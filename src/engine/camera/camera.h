// engine/camera: the virtual-camera rig. Sections:
//   virtual_camera.h  camera states, virtual cameras (lens, follow body, look-at, impulse
//                     listener) and the mixing camera
//   camera_rig.h      the rig: live camera by priority, blends and cuts, output to the renderer
//   impulse.h         impulse signals, emitters and the impulses in flight (camera shakes)
//   camera_content.h  assets/camera/rig.json: reading, checking, building scene objects
// May include the engine; never game/.
// State: cameras and emitters live with their objects; the rig lives with its scene. docs/camera.md
// has the design and the content format.
#pragma once

#include "engine/camera/camera_content.h"
#include "engine/camera/camera_rig.h"
#include "engine/camera/impulse.h"
#include "engine/camera/virtual_camera.h"
