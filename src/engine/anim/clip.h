// Clips: keyed local rotations and positions of a rig's bones over time, each axis a designer
// curve. Content, shared by every animator that plays it.
// May include the engine; never game/. State: immutable after reading.
//
// Format: {"length": seconds (optional: the last key otherwise),
//   "bones": {"<bone>": {"rotation": {"x": curve, "y": curve, "z": curve},
//                        "position": {"x": curve, ...}}, ...}}
// A keyed rotation is the bone's whole local rotation in degrees (axes not given are 0);
// a keyed position axis replaces that axis and the others keep the rest pose.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/rig.h"
#include "engine/content/curve.h"

namespace engine {

// One bone's local pose.
struct BonePose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct ClipChannel {
  enum class Property : uint8_t { Position, Rotation };
  int bone = 0;
  Property property = Property::Rotation;
  uint8_t keyedAxes = 0;  // bit i set: axes[i] is keyed
  std::array<Curve, 3> axes;
};

struct ClipDef {
  std::string name;
  float length = 0.0f;  // seconds, above 0
  std::vector<ClipChannel> channels;

  // Writes the keyed channels at `time` (seconds, already wrapped or clamped) into `pose`
  // (one entry per rig bone); channels that are not keyed keep what `pose` holds.
  void Sample(float time, BonePose* pose) const;
};

// Reads a clip of `rig`; a bone the rig does not have is an error naming the field.
ClipDef ReadClip(ContentReader& r, const RigDef& rig, std::string name);

}  // namespace engine
