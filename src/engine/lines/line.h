// The line-drawing service: named 3D lines drawn by the renderer with a constant width in
// screen pixels, continuous through their points with welded joins, one colour per line, and
// named end caps (defined once for the process) with a colour of their own.
// May include the engine core and glm; never game/ (the renderer includes this, not the
// reverse). State: a line is a component on its own object and lives until destroyed; the end
// cap table lives for the process.
//
// Rules a caller relies on:
// - Points are in the frame of the draw transform (world space when there is none).
// - Draw() fixes where the line is: it takes the points through the draw transform as they are
//   now. The look (colour, width, end cap and its colour) is read every frame.
// - DrawAuto() redraws in every LateUpdate, so the line follows its points and its transform;
//   StopDrawingAuto() leaves it where it was last drawn.
// - A line with fewer than two drawn points shows nothing. An end cap name that is not defined
//   draws no cap (one warning per name).
// - Destroy() removes the line's object at the end of the frame, like any destroy.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"
#include "engine/scene/object.h"

namespace engine {

class Scene;

// Which ends of a line carry its cap: the front is the first point, the back the last.
enum class EndCapType : uint8_t { Front, Back, Both };

// A named end cap: a quad placed beyond the line's end along its last direction, as long as it
// is wide. Scales are in line widths; offsets move the cap along the line (outwards positive)
// in cap lengths. Textures are named images of the renderer: the line's own texture (across
// the line: v runs from its left edge to its right edge) and one per capped end (u runs from the
// cap's base to its tip). An empty or unknown texture draws plain colour.
struct EndCap {
  EndCapType type = EndCapType::Back;
  float offsetFront = 0.0f, offsetBack = 0.0f;
  float scaleFront = 1.0f, scaleBack = 1.0f;
  std::string lineTexture, frontTexture, backTexture;
};

// The process-wide table of end caps.
class EndCaps {
 public:
  // Defines or replaces a cap.
  static void Define(std::string name, EndCap cap);
  static bool Has(std::string_view name);
  // Null when none has that name.
  static const EndCap* Find(std::string_view name);
  static void Remove(std::string_view name);
};

class Line : public Component {
 public:
  // Makes an object named `name` (under `parent`, or a root) carrying a new, undrawn line.
  static Line& Create(Scene& scene, std::string name, std::span<const glm::vec3> points, float widthPixels,
                      Object* parent = nullptr);

  const std::string& Name() const;

  std::vector<glm::vec3> points;
  float widthPixels = 1.0f;
  glm::vec4 color{1.0f};
  std::string endCap;  // a name of the cap table; empty for none
  glm::vec4 endCapColor{1.0f};

  void SetPoints(std::span<const glm::vec3> newPoints);
  // The frame the points are given in; null for world space.
  void SetDrawTransform(Object* frame);
  Object* DrawTransform() const { return frame_.Get(); }

  void Draw();
  void DrawAuto() { auto_ = true; }
  void StopDrawingAuto() { auto_ = false; }
  bool DrawingAuto() const { return auto_; }
  // Destroys the line's object.
  void Destroy();

  // What the renderer draws: the world points of the last Draw.
  std::span<const glm::vec3> DrawnPoints() const { return drawn_; }
  bool Drawn() const { return drawn_.size() >= 2; }

  void LateUpdate() override;

 private:
  Ref<Object> frame_;
  bool hasFrame_ = false;  // a frame was given (a frame that is gone draws nothing)
  bool auto_ = false;
  std::vector<glm::vec3> drawn_;
};

}  // namespace engine
