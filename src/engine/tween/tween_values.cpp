// What a tween drives: values handed to a setter in their own type, and the transform
// properties of an object, each read at the first step and written at every step.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <variant>

#include "engine/log/log.h"
#include "engine/scene/object.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_slot.h"

namespace engine {

namespace {

// Halves to even, like every other money and count rounding in the game.
int RoundHalfEven(double v) {
  double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
  // The limits come before the cast because converting an out-of-range double to int is undefined,
  // and an overshooting ease can leave the int range even when both ends lie within it.
  if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

// Slerp that keeps going past 0..1, so Back and Elastic eases overshoot rotations too.
glm::quat SlerpUnclamped(glm::quat a, glm::quat b, float t) {
  float d = glm::dot(a, b);
  // A quaternion and its negation are the same rotation; flipping one when the dot product is
  // negative selects the shorter arc.
  if (d < 0.0f) { b = -b; d = -d; }
  // For nearly equal rotations sin(theta) approaches 0 and the division below would lose its
  // precision, so a normalised linear blend is used. For unit quaternions the threshold is an
  // angle of about 1.8 degrees between them, or 3.6 degrees of rotation.
  if (d > 0.9995f) return glm::normalize(a + (b - a) * t);
  float theta = std::acos(std::min(d, 1.0f));
  float s = std::sin(theta);
  // At t = 0 the weights are 1 and 0, at t = 1 they are 0 and 1. At t = 1.2 the weight of `a`
  // turns negative, which carries the rotation past `b`.
  return glm::normalize(a * (std::sin((1.0f - t) * theta) / s) + b * (std::sin(t * theta) / s));
}

// Slots keep quaternions in x, y, z, w order, while the glm constructor used in ToQuat takes w
// first; the two functions must stay a matching pair.
glm::dvec4 FromQuat(const glm::quat& q) { return glm::dvec4(q.x, q.y, q.z, q.w); }
glm::quat ToQuat(const glm::dvec4& v) {
  return glm::quat(static_cast<float>(v.w), static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

// One row per transform property: its name, what it interpolates (kKindVec3, kKindFloat for one axis,
// kKindQuat), how its start is read at the first step and how each step is written. Rotations are
// handed to `set` already slerped. Adding a property is one enum value and one row.
struct TransformProp {
  // Used in the warning about a bad axis.
  const char* name;
  TweenKind kind;
  // Plain function pointers, so the lambdas in the table cannot capture and receive the object and
  // axis as arguments. Rows that drive a whole value ignore the axis.
  glm::dvec4 (*get)(const Object& o, int axis);
  void (*set)(Object& o, int axis, const glm::dvec4& v);
};

// Works on a copy and changes one component. The axis rows apply it to the object's current vector
// at every write, so an x tween and a y tween can run on the same object without undoing each
// other.
glm::vec3 WithAxis(glm::vec3 v, int axis, double value) {
  v[axis] = static_cast<float>(value);
  return v;
}

// Rows are found by enum value, so their order must match TweenProp. A missing row would still
// compile and leave null functions at the end. The custom row has null functions too, which is why
// Begin and Render test for kPropCustom before using the table.
constexpr TransformProp kTransformProps[kPropCount] = {
    {"custom", kKindCall, nullptr, nullptr},
    {"position", kKindVec3, [](const Object& o, int) { return glm::dvec4(o.Position(), 0.0); },
     [](Object& o, int, const glm::dvec4& v) { o.SetPosition(glm::vec3(v)); }},
    {"local position", kKindVec3, [](const Object& o, int) { return glm::dvec4(o.LocalPosition(), 0.0); },
     [](Object& o, int, const glm::dvec4& v) { o.SetLocalPosition(glm::vec3(v)); }},
    {"local position axis", kKindFloat,
     [](const Object& o, int axis) { return glm::dvec4(o.LocalPosition()[axis], 0.0, 0.0, 0.0); },
     [](Object& o, int axis, const glm::dvec4& v) { o.SetLocalPosition(WithAxis(o.LocalPosition(), axis, v.x)); }},
    {"rotation", kKindQuat, [](const Object& o, int) { return FromQuat(o.Rotation()); },
     [](Object& o, int, const glm::dvec4& v) { o.SetRotation(ToQuat(v)); }},
    {"local rotation", kKindQuat, [](const Object& o, int) { return FromQuat(o.LocalRotation()); },
     [](Object& o, int, const glm::dvec4& v) { o.SetLocalRotation(ToQuat(v)); }},
    {"local scale", kKindVec3, [](const Object& o, int) { return glm::dvec4(o.LocalScale(), 0.0); },
     [](Object& o, int, const glm::dvec4& v) { o.SetLocalScale(glm::vec3(v)); }},
    {"local scale axis", kKindFloat,
     [](const Object& o, int axis) { return glm::dvec4(o.LocalScale()[axis], 0.0, 0.0, 0.0); },
     [](Object& o, int axis, const glm::dvec4& v) { o.SetLocalScale(WithAxis(o.LocalScale(), axis, v.x)); }},
};

// A value tween's setter receives the interpolated value in its own type: integers rounded,
// rotations slerped. The setter's type picks the overload, so there is nothing to keep in step.
void Deliver(const std::monostate&, const glm::dvec4&, const glm::dvec4&, const glm::dvec4&, float) {}
void Deliver(const std::function<void(float)>& f, const glm::dvec4& v, const glm::dvec4&, const glm::dvec4&, float) {
  // An empty setter is allowed: the tween then runs for its timing and callbacks alone.
  if (f) f(static_cast<float>(v.x));
}
void Deliver(const std::function<void(int)>& f, const glm::dvec4& v, const glm::dvec4&, const glm::dvec4&, float) {
  if (f) f(RoundHalfEven(v.x));
}
// Vectors and colours: the first components of the value.
template <class Vec>
void Deliver(const std::function<void(const Vec&)>& f, const glm::dvec4& v, const glm::dvec4&, const glm::dvec4&,
             float) {
  // The glm constructor drops the surplus components, so a vec2 takes x and y of the four stored.
  if (f) f(Vec(v));
}
// Ignores the interpolated value, since blending quaternion components in a straight line is not a
// slerp; the rotation is worked out afresh from both ends and the eased progress.
void Deliver(const std::function<void(const glm::quat&)>& f, const glm::dvec4&, const glm::dvec4& from,
             const glm::dvec4& to, float e) {
  if (f) f(SlerpUnclamped(ToQuat(from), ToQuat(to), e));
}


}  // namespace


// Hands back the slot so that the caller can store its typed setter, and the handle through `out`.
// The result is null, and the handle inert, when Make refuses the owner.
TweenRunner::Slot* TweenRunner::MakeValue(Entity& owner, uint8_t kind, const glm::dvec4& from, const glm::dvec4& to,
                                          float duration, Tween& out) {
  out = Make(owner, kind, duration);
  Slot* s = Live(out);
  if (s) {
    s->from = from;
    s->to = to;
  }
  return s;
}

Tween TweenRunner::Float(Entity& owner, float from, float to, float duration, std::function<void(float)> set) {
  Tween t;
  // Naming the variant's alternative matters: it decides which Deliver overload Render reaches.
  if (Slot* s = MakeValue(owner, kKindFloat, glm::dvec4(from, 0, 0, 0), glm::dvec4(to, 0, 0, 0), duration, t))
    s->setter.emplace<std::function<void(float)>>(std::move(set));
  return t;
}

Tween TweenRunner::Int(Entity& owner, int from, int to, float duration, std::function<void(int)> set) {
  Tween t;
  // The ends are held as doubles, which represent every 32-bit int exactly; a float would start to
  // lose units above 16777216.
  if (Slot* s = MakeValue(owner, kKindInt, glm::dvec4(from, 0, 0, 0), glm::dvec4(to, 0, 0, 0), duration, t))
    s->setter.emplace<std::function<void(int)>>(std::move(set));
  return t;
}

Tween TweenRunner::Vector2(Entity& owner, const glm::vec2& from, const glm::vec2& to, float duration,
                           std::function<void(const glm::vec2&)> set) {
  Tween t;
  if (Slot* s = MakeValue(owner, kKindVec2, glm::dvec4(from, 0, 0), glm::dvec4(to, 0, 0), duration, t))
    s->setter.emplace<std::function<void(const glm::vec2&)>>(std::move(set));
  return t;
}

Tween TweenRunner::Vector3(Entity& owner, const glm::vec3& from, const glm::vec3& to, float duration,
                           std::function<void(const glm::vec3&)> set) {
  Tween t;
  if (Slot* s = MakeValue(owner, kKindVec3, glm::dvec4(from, 0), glm::dvec4(to, 0), duration, t))
    s->setter.emplace<std::function<void(const glm::vec3&)>>(std::move(set));
  return t;
}

Tween TweenRunner::Color(Entity& owner, const glm::vec4& from, const glm::vec4& to, float duration,
                         std::function<void(const glm::vec4&)> set) {
  Tween t;
  if (Slot* s = MakeValue(owner, kKindVec4, glm::dvec4(from), glm::dvec4(to), duration, t))
    s->setter.emplace<std::function<void(const glm::vec4&)>>(std::move(set));
  return t;
}

Tween TweenRunner::Rotation(Entity& owner, const glm::quat& from, const glm::quat& to, float duration,
                            std::function<void(const glm::quat&)> set) {
  Tween t;
  if (Slot* s = MakeValue(owner, kKindQuat, FromQuat(from), FromQuat(to), duration, t))
    s->setter.emplace<std::function<void(const glm::quat&)>>(std::move(set));
  return t;
}

// A tween of length 0 whose only effect is its completion: once the delay has passed, the first
// step finds it at its end and runs fn. Because fn is kept as the completion callback, a later
// OnComplete on the handle replaces it.
Tween TweenRunner::DelayedCall(Entity& owner, float delay, std::function<void()> fn) {
  Tween t = Make(owner, kKindCall, 0.0f);
  if (Slot* s = Live(t)) {
    s->delay = SanitizeTweenSeconds(delay, "delay");
    s->onComplete = std::move(fn);
  }
  return t;
}

Tween TweenRunner::MakeTransform(Object& target, uint8_t prop, int axis, const glm::vec4& to, float duration) {
  BR_ASSERT(prop > kPropCustom && prop < kPropCount, "a transform tween needs a row in kTransformProps; add one there");
  const TransformProp& row = kTransformProps[prop];
  // The axis indexes a three-component vector in the table's functions, so it is checked before a
  // slot is taken. Whole-value properties pass 0 and skip the test.
  if (row.kind == kKindFloat && (axis < 0 || axis > 2)) {
    log::Warning("Tween of the {}: axis {} does not exist; use 0 (x), 1 (y) or 2 (z)", row.name, axis);
    return {};
  }
  Tween t = Make(target, row.kind, duration);
  if (Slot* s = Live(t)) {
    s->prop = static_cast<TweenProp>(prop);
    s->axis = static_cast<uint8_t>(axis);
    s->object = Ref<Object>(&target);
    // Only the end is known here; `from` stays zero until Begin reads it from the object.
    s->to = glm::dvec4(to);
    s->setter = std::monostate{};
  }
  return t;
}

Tween TweenRunner::MoveTo(Object& target, const glm::vec3& p, float d) {
  return MakeTransform(target, kPropPosition, 0, glm::vec4(p, 0.0f), d);
}
Tween TweenRunner::MoveLocalTo(Object& target, const glm::vec3& p, float d) {
  return MakeTransform(target, kPropLocalPosition, 0, glm::vec4(p, 0.0f), d);
}
Tween TweenRunner::MoveLocalAxisTo(Object& target, int axis, float v, float d) {
  return MakeTransform(target, kPropLocalPositionAxis, axis, glm::vec4(v, 0.0f, 0.0f, 0.0f), d);
}
Tween TweenRunner::RotateTo(Object& target, const glm::quat& q, float d) {
  // The target travels as a vec4 in the x, y, z, w order of FromQuat, which Render undoes with
  // ToQuat.
  return MakeTransform(target, kPropRotation, 0, glm::vec4(FromQuat(q)), d);
}
Tween TweenRunner::RotateLocalTo(Object& target, const glm::quat& q, float d) {
  return MakeTransform(target, kPropLocalRotation, 0, glm::vec4(FromQuat(q)), d);
}
Tween TweenRunner::ScaleTo(Object& target, const glm::vec3& s, float d) {
  return MakeTransform(target, kPropLocalScale, 0, glm::vec4(s, 0.0f), d);
}
Tween TweenRunner::ScaleTo(Object& target, float s, float d) { return ScaleTo(target, glm::vec3(s), d); }
Tween TweenRunner::ScaleAxisTo(Object& target, int axis, float v, float d) {
  return MakeTransform(target, kPropLocalScaleAxis, axis, glm::vec4(v, 0.0f, 0.0f, 0.0f), d);
}

// Runs once per tween, guarded by `started` in its callers, so all loops share the start value
// read here. Reading it this late lets a MoveTo placed second in a sequence start from wherever
// the first one left the object.
void TweenRunner::Begin(Slot& s) {
  s.started = true;
  if (s.prop == kPropCustom) return;
  if (Object* o = s.object.Get()) s.from = kTransformProps[s.prop].get(*o, s.axis);
}

void TweenRunner::Render(Slot& s, float e) {
  if (s.kind == kKindCall || s.kind == kKindSequence) return;
  // Progress is not limited to 0..1: from 10 to 20 with an eased progress of 1.1 gives 21.
  glm::dvec4 v = s.from + (s.to - s.from) * static_cast<double>(e);
  if (s.prop != kPropCustom) {
    Object* o = s.object.Get();
    // A callback earlier in the same frame may have destroyed the target, which leaves nothing to
    // write to.
    if (!o) return;
    // Replaces the component-wise blend from above, which does not follow the arc between two
    // rotations.
    if (s.kind == kKindQuat) v = FromQuat(SlerpUnclamped(ToQuat(s.from), ToQuat(s.to), e));
    kTransformProps[s.prop].set(*o, s.axis, v);
    return;
  }
  // The setter is outside code and may kill this very tween. The raised depth holds back Flush,
  // which would otherwise destroy the function while it runs.
  ++impl_->depth;
  std::visit([&](const auto& fn) { Deliver(fn, v, s.from, s.to, e); }, s.setter);
  --impl_->depth;
}

}  // namespace engine
