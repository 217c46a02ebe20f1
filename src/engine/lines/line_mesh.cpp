#include "engine/lines/line_mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A point on the screen, with the clip depth and w it came with.
struct ScreenPoint {
  glm::vec2 px;
  float z, w;
};

// Closer than this to the eye plane a point cannot be projected.
constexpr float kMinW = 1e-4f;
// Screen points closer than this (pixels) are one point: no direction between them.
constexpr float kSamePoint = 1e-3f;

// The pair of edge points where a segment leaves or enters a point.
struct EdgePair {
  glm::vec2 left, right;
};

struct Join {
  EdgePair in, out;  // the incoming segment's end and the outgoing segment's start
  bool bevel = false;
  bool outerLeft = false;  // which side the bevel fills
};

glm::vec2 LeftOf(glm::vec2 d) { return {-d.y, d.x}; }

class Builder {
 public:
  Builder(const LineStroke& s, glm::vec2 viewport) : s_(s), viewport_(viewport), h_(std::max(s.widthPixels, 0.0f) * 0.5f) {}

  void Run(std::span<const ScreenPoint> run, LineTriangles& out, bool first, bool last);

 private:
  Join JoinAt(std::span<const ScreenPoint> run, size_t i) const;
  LineVertex Vertex(const ScreenPoint& at, glm::vec2 px, glm::vec2 uv, const glm::vec4& color) const;
  void Cap(const ScreenPoint& at, glm::vec2 dir, float scale, float offset, std::vector<LineVertex>& out) const;
  void Tri(std::vector<LineVertex>& out, const LineVertex& a, const LineVertex& b, const LineVertex& c) const {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
  }

  const LineStroke& s_;
  glm::vec2 viewport_;
  float h_;
};

LineVertex Builder::Vertex(const ScreenPoint& at, glm::vec2 px, glm::vec2 uv, const glm::vec4& color) const {
  const glm::vec2 ndc = px / viewport_ * 2.0f - 1.0f;
  return {glm::vec4(ndc * at.w, at.z, at.w), uv, color};
}

glm::vec2 Direction(std::span<const ScreenPoint> run, size_t i) { return glm::normalize(run[i + 1].px - run[i].px); }

Join Builder::JoinAt(std::span<const ScreenPoint> run, size_t i) const {
  const glm::vec2 p = run[i].px;
  Join j;
  if (i == 0 || i + 1 == run.size()) {
    const glm::vec2 n = LeftOf(Direction(run, i == 0 ? 0 : i - 1)) * h_;
    j.in = j.out = {p + n, p - n};
    return j;
  }
  const glm::vec2 d0 = Direction(run, i - 1), d1 = Direction(run, i);
  const glm::vec2 a = LeftOf(d0), b = LeftOf(d1);
  const glm::vec2 sum = a + b;
  const float sumLength = glm::length(sum);
  const glm::vec2 bisector = sumLength > 1e-4f ? sum / sumLength : glm::vec2(0.0f);
  const float cosHalf = glm::dot(bisector, a);
  const float mitre = cosHalf > 1e-4f ? 1.0f / cosHalf : 1e9f;  // in half-widths
  if (mitre <= kMitreLimit) {
    const glm::vec2 m = bisector * (mitre * h_);
    j.in = j.out = {p + m, p - m};
    return j;
  }
  // Sharp: each segment keeps its own square end, so both bands stay whole (they overlap on
  // the inner side), and a bevel fills the wedge between them on the outer side.
  j.bevel = true;
  j.outerLeft = d0.x * d1.y - d0.y * d1.x < 0.0f;  // a right turn opens the left side
  j.in = {p + a * h_, p - a * h_};
  j.out = {p + b * h_, p - b * h_};
  return j;
}

void Builder::Run(std::span<const ScreenPoint> run, LineTriangles& out, bool first, bool last) {
  float total = 0.0f;
  for (size_t i = 1; i < run.size(); ++i) total += glm::distance(run[i - 1].px, run[i].px);
  const float invTotal = total > 0.0f ? 1.0f / total : 0.0f;
  const glm::vec4& c = s_.color;
  Join prev = JoinAt(run, 0);
  float along = 0.0f;
  for (size_t i = 1; i < run.size(); ++i) {
    const Join next = JoinAt(run, i);
    const float u0 = along * invTotal;
    along += glm::distance(run[i - 1].px, run[i].px);
    const float u1 = along * invTotal;
    const LineVertex al = Vertex(run[i - 1], prev.out.left, {u0, 0}, c), ar = Vertex(run[i - 1], prev.out.right, {u0, 1}, c);
    const LineVertex bl = Vertex(run[i], next.in.left, {u1, 0}, c), br = Vertex(run[i], next.in.right, {u1, 1}, c);
    Tri(out.body, al, ar, br);
    Tri(out.body, al, br, bl);
    if (next.bevel) {
      const float outerV = next.outerLeft ? 0.0f : 1.0f;
      const glm::vec2 o0 = next.outerLeft ? next.in.left : next.in.right;
      const glm::vec2 o1 = next.outerLeft ? next.out.left : next.out.right;
      Tri(out.body, Vertex(run[i], run[i].px, {u1, 0.5f}, c), Vertex(run[i], o0, {u1, outerV}, c),
          Vertex(run[i], o1, {u1, outerV}, c));
    }
    prev = next;
  }
  const EndCap* cap = s_.cap;
  if (!cap) return;
  if (first && cap->type != EndCapType::Back) Cap(run.front(), -Direction(run, 0), cap->scaleFront, cap->offsetFront, out.front);
  if (last && cap->type != EndCapType::Front)
    Cap(run.back(), Direction(run, run.size() - 2), cap->scaleBack, cap->offsetBack, out.back);
}

// A square as wide as `scale` line widths, from the end point outwards along `dir`.
void Builder::Cap(const ScreenPoint& at, glm::vec2 dir, float scale, float offset, std::vector<LineVertex>& out) const {
  const float size = 2.0f * h_ * scale;
  const glm::vec2 base = at.px + dir * (offset * size), n = LeftOf(dir) * (size * 0.5f), tip = dir * size;
  const glm::vec4& c = s_.capColor;
  const LineVertex b0 = Vertex(at, base + n, {0, 0}, c), b1 = Vertex(at, base - n, {0, 1}, c);
  const LineVertex t0 = Vertex(at, base + tip + n, {1, 0}, c), t1 = Vertex(at, base + tip - n, {1, 1}, c);
  Tri(out, b0, b1, t1);
  Tri(out, b0, t1, t0);
}

// Main thread only, like all drawing: the projected points of the line being built.
std::vector<ScreenPoint>& Scratch() {
  static std::vector<ScreenPoint> points;
  return points;
}

}  // namespace

glm::vec2 ClipToPixels(const glm::vec4& clip, glm::vec2 viewport) {
  return (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * viewport;
}

void BuildLineTriangles(const LineStroke& stroke, const glm::mat4& viewProj, glm::vec2 viewport, LineTriangles& out) {
  if (stroke.world.size() < 2 || viewport.x <= 0.0f || viewport.y <= 0.0f || !(stroke.widthPixels > 0.0f)) return;
  Builder builder(stroke, viewport);
  std::vector<ScreenPoint>& run = Scratch();
  run.clear();
  bool firstRun = true;
  auto flush = [&](bool lastRun) {
    if (run.size() >= 2) {
      builder.Run(run, out, firstRun, lastRun);
      firstRun = false;
    }
    run.clear();
  };
  for (size_t i = 0; i < stroke.world.size(); ++i) {
    const glm::vec4 clip = viewProj * glm::vec4(stroke.world[i], 1.0f);
    if (!(clip.w > kMinW)) {
      flush(false);
      continue;
    }
    const ScreenPoint sp{ClipToPixels(clip, viewport), clip.z, clip.w};
    if (!run.empty() && glm::distance(run.back().px, sp.px) < kSamePoint) continue;
    run.push_back(sp);
  }
  flush(true);
}

}  // namespace engine
