// Small stateless helpers of the studio library: angle wrapping, stepped rounding, shared
// random helpers, and vector and colour extensions.
// Rounding to a step sends exact halves to the even neighbour (2.5 -> 2, 3.5 -> 4), like every
// money conversion of the game. Conversions to int saturate at the int32 range (NaN gives 0).
// May include the engine; never game/ above core. Stateless (draws go to the shared generator).
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace KovraBase {

class MiscMath {
 public:
  // angle - 360 when angle > 180, else angle (Euler angles in 0..360 -> -180..180).
  static float GetShortAngle(float angle) { return angle > 180.0f ? angle - 360.0f : angle; }

  // step x floor / ceil / round(f / step), divided and multiplied in float. A step of 0 (or not
  // finite) leaves f unstepped.
  static float FloorTo(float f, float step);
  static float CeilTo(float f, float step);
  static float RoundTo(float f, float step);
  static int32_t FloorToInt(float f, float step);
  static int32_t CeilToInt(float f, float step);
  static int32_t RoundToInt(float f, float step);

  // Nearest integer, exact halves to the even neighbour, saturating; NaN gives 0.
  static int32_t RoundToEvenInt(double f);
  // Truncated toward zero into int32, saturating; NaN gives 0.
  static int32_t SaturatingInt(double f);
};

// Draws from the shared generator.
class GlobalRandomHelper {
 public:
  // +1 when a value draw v has v - 0.5 >= 0, else -1.
  static float Sign();
  static int SignAsInt();
  // The sign is drawn first, then the magnitude by a float range (min, max).
  static float SignedRange(float min, float max);
  static bool Bool();
  // x, y, z each by a float range between the matching components, in that order.
  static glm::vec3 Range(const glm::vec3& min, const glm::vec3& max);
};

namespace VectorExtensions {
inline glm::vec3 WithX(glm::vec3 v, float x) { v.x = x; return v; }
inline glm::vec3 WithY(glm::vec3 v, float y) { v.y = y; return v; }
inline glm::vec3 WithZ(glm::vec3 v, float z) { v.z = z; return v; }
float MagnitudeXY(const glm::vec3& v);
inline glm::vec2 Vector2XZ(const glm::vec3& v) { return {v.x, v.z}; }
inline glm::vec3 Vector3XZ(const glm::vec2& p, float y) { return {p.x, y, p.y}; }
}  // namespace VectorExtensions

namespace ColorExtensions {
// The rgb of color with the alpha of `alpha`.
inline glm::vec4 MixWithAlpha(const glm::vec4& color, const glm::vec4& alpha) { return {color.r, color.g, color.b, alpha.a}; }
inline glm::vec4 MixWithAlpha(const glm::vec4& color, float alpha) { return {color.r, color.g, color.b, alpha}; }
}  // namespace ColorExtensions

}  // namespace KovraBase
