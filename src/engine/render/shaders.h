// The renderer's shader bodies (the version line comes from gl::Prelude). They keep to what
// GLSL ES 3.00 allows: explicit input locations, no uniform locations, one output.
// May include the engine; never game/.
// Internal to src/engine/render.
#pragma once

namespace engine::shaders {

// The instance matrix arrives as four columns, because a mat4 attribute takes up four locations.
// The normal is divided by the squared scale and then multiplied by the scaled axes, which leaves
// one division: at scale 2 on x, a normal of 1 becomes 1 / 4 * 2 = 0.5. The floor of 1e-8 avoids
// dividing by zero on a flattened axis. The result isn't unit length; kMeshFs normalizes it.
inline constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
out float vEmission;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  mat3 r = mat3(m);
  // Normals of a rotated and scaled mesh: divide by the squared axis scales (no shear here).
  vec3 s2 = vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2]));
  vNormal = r * (aNormal / max(s2, vec3(1e-8)));
  vWorld = w.xyz;
  vUv = aUv;
  vColor = iColor;
  vEmission = iParams.x;
  gl_Position = uViewProj * w;
}
)";

// uLightDir points away from the light, hence the minus sign. Emission 1 gives the unlit base
// colour, though fog still applies to it. Fog is linear: with uFog at 20 and 60, a point 40 away
// is half fogged; the 0.001 floor covers equal start and end. Alpha is left alone by light and
// fog.
inline constexpr const char* kMeshFs = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
in float vEmission;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uSkyTop;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec3 uCameraPos;
uniform sampler2D uTex;
uniform float uHasTex;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  vec4 base = vColor;
  if (uHasTex > 0.5) base *= texture(uTex, vUv);
  float ndl = max(dot(n, -uLightDir), 0.0);
  // Soft ambient: a little sky from above, a little less from below. A sunlit top face ends
  // just under its own colour, so light floors keep their tint instead of clipping to white;
  // the sides carry the contrast.
  vec3 ambient = uAmbient * (0.8 + 0.2 * n.y) + uSkyTop * 0.06;
  vec3 lit = base.rgb * (ambient + uLightColor * ndl * 0.5);
  lit = mix(lit, base.rgb, clamp(vEmission, 0.0, 1.0));
  float d = length(vWorld - uCameraPos);
  float f = clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
  fragColor = vec4(mix(lit, uFogColor, f), base.a);
}
)";

// Vertex ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3): one triangle that covers the whole
// screen, with no seam along a diagonal.
inline constexpr const char* kSkyVs = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Turns each pixel into a view ray by unprojecting its point on the far plane. The exponent below
// 1 lifts the top colour quickly above the horizon: at height 0.25 the mix is already about 0.47.
// Below it, fog is complete at -0.25. Both branches give uSkyHorizon at height 0, so they meet
// without an edge.
inline constexpr const char* kSkyFs = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPos);
  float up = clamp(dir.y, 0.0, 1.0);
  vec3 sky = mix(uSkyHorizon, uSkyTop, pow(up, 0.55));
  // Below the horizon the distant ground disappears into the fog.
  fragColor = vec4(dir.y < 0.0 ? mix(uSkyHorizon, uFogColor, clamp(-dir.y * 4.0, 0.0, 1.0)) : sky, 1.0);
}
)";

// Lays the quad flat in the xz plane, scaled by the radius in iCentre.w. vLocal stays unscaled, so
// the fade in kShadowFs looks alike at every radius.
inline constexpr const char* kShadowVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCentre;
layout(location = 2) in float iAlpha;
uniform mat4 uViewProj;
out vec2 vLocal;
out float vAlpha;
void main() {
  vLocal = aCorner;
  vAlpha = iAlpha;
  vec3 p = iCentre.xyz + vec3(aCorner.x, 0.0, aCorner.y) * iCentre.w;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Full strength up to 0.35 of the radius, half at 0.675 and nothing from 1 on, which makes a round
// blob out of a square quad.
inline constexpr const char* kShadowFs = R"(
in vec2 vLocal;
in float vAlpha;
out vec4 fragColor;
void main() {
  float r = length(vLocal);
  float a = vAlpha * (1.0 - smoothstep(0.35, 1.0, r));
  fragColor = vec4(0.05, 0.05, 0.12, a);
}
)";

// Positions are already in world space, so texts with different transforms can share one draw
// call.
inline constexpr const char* kTextVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// fwidth tells how fast the distance changes between neighbouring pixels, so the edge stays
// equally sharp near and far: a change of 0.1 gives a ramp from 0.425 to 0.575. The 1e-4 floor
// keeps smoothstep's two edges apart, as equal edges are undefined.
inline constexpr const char* kTextFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
  // Signed-distance glyphs: the outline at 0.5, smoothed over about a pixel.
  float d = texture(uTex, vUv).r;
  float w = max(fwidth(d) * 0.75, 1e-4);
  float a = smoothstep(0.5 - w, 0.5 + w, d);
  if (a < 0.02) discard;
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Lines come widened on the CPU, already in clip space (engine/lines/line_mesh.h).
inline constexpr const char* kLineVs = R"(
layout(location = 0) in vec4 aClip;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = aClip;
}
)";

inline constexpr const char* kLineFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
  vec4 c = vColor * texture(uTex, vUv);
  if (c.a < 0.01) discard;
  fragColor = c;
}
)";

// Maps 0..uCanvasSize to -1..1 without flipping y, so the canvas origin is at the bottom left.
// aShape and aKind are interpolated too, so the vertices of one shape must carry equal values.
inline constexpr const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
layout(location = 5) in float aKind;
uniform vec2 uCanvasSize;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vShape;
out float vKind;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vShape = aShape;
  vKind = aKind;
  gl_Position = vec4(aPos / uCanvasSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vKind is 0 for plain colour, 1 for a texture and 2 for glyphs, tested halfway between because it
// is an interpolated float. vShape holds the half size, corner radius and fill fraction. With half
// size 50 by 20 and radius 8, the corner (50,20) gives q = (8,8) and d of about 3.3, so it is cut
// away at one unit per pixel; on the outline d is 0 and half the alpha stays. A fill of 0.25 keeps
// the top right quarter, and 1 skips the test.
inline constexpr const char* kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vShape;
in float vKind;
uniform sampler2D uTex;
uniform float uPixel;  // canvas units per pixel
out vec4 fragColor;
void main() {
  vec4 c = vColor;
  if (vKind > 1.5) {
    // Signed-distance glyphs: the outline at 0.5, smoothed over about a pixel.
    float d = texture(uTex, vUv).r;
    float w = max(fwidth(d) * 0.75, 1e-4);
    c.a *= smoothstep(0.5 - w, 0.5 + w, d);
  }
  else if (vKind > 0.5) c *= texture(uTex, vUv);
  // Rounded corners: signed distance to the rounded box, one pixel of smoothing.
  float r = vShape.z;
  if (r > 0.0) {
    vec2 q = abs(vLocal) - (vShape.xy - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    c.a *= clamp(0.5 - d / uPixel, 0.0, 1.0);
  }
  // Radial fill, clockwise from the top.
  if (vShape.w < 1.0) {
    float a = atan(vLocal.x, vLocal.y);
    if (a < 0.0) a += 6.28318530718;
    if (a > vShape.w * 6.28318530718) discard;
  }
  if (c.a <= 0.0) discard;
  fragColor = c;
}
)";

}  // namespace engine::shaders
