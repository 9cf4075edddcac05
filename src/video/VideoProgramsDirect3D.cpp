/*
 * Assembles the HLSL text of the effects and transitions from macros that paste string literals
 * together, so each table entry is one constant program. The lookup functions check an index and
 * hand out the table's pointer. Registration walks the same two tables and pairs each entry with
 * the GLSL source at the same index, so both tables must keep the order used by VideoPrograms.h.
 */
#include "video/VideoProgramsDirect3D.h"

#include <string>

#include "platform/Direct3D9.h"
#include "video/VideoPrograms.h"

namespace {

// Goes once at the front of a program. A transition puts it before its first entry point only,
// since both entries share these globals and a second copy would declare them again.
#define HM_HLSL_HEAD \
  "sampler2D s0 : register(s0);\nfloat mix;\nfloat deltaTime;\nfloat totalTime;\n"

// CHANNEL is a quoted HLSL expression that may use y. For c = (0.9, 0.3, 0.3, 1), y is 0.5; with
// the red variant and mix 0.5 the result is (0.7, 0.15, 0.15, 1).
#define HM_HLSL_GREY(CHANNEL)                                  \
  HM_HLSL_HEAD                                                 \
  "float4 effect(float2 uv : TEXCOORD0) : COLOR {\n"           \
  "  float4 c = tex2D(s0, uv);\n"                              \
  "  float y = (c.r + c.g + c.b) / 3.0;\n"                     \
  "  return " CHANNEL " * mix + c * (1.0 - mix);\n"            \
  "}\n"

// Entries 2 and 3 must stay the zoom blur and the inversion, as the named indexes expect. An entry
// left out would still compile and leave a null at the end. The blur averages 15 samples scaled
// from 1.0 to 1.0 + 0.2 * mix about the centre, so mix 0 leaves the picture as it is.
const char* const kEffects[kVideoEffectCount] = {
    HM_HLSL_HEAD "float4 effect(float2 uv : TEXCOORD0) : COLOR { return tex2D(s0, uv); }\n",
    HM_HLSL_HEAD
    "float4 effect(float2 uv : TEXCOORD0) : COLOR {\n"
    "  float2 d = uv;\n"
    "  d.y /= 1.7;\n"
    "  float dist = length(d);\n"
    "  float2 dir = d / dist;\n"
    "  dir.y *= 1.7;\n"
    "  float p = 35.0 * dist + 8.0 * totalTime;\n"
    "  float2 w = float2(sin(p), cos(p));\n"
    "  float f = saturate(1.2 - dist);\n"
    "  f *= f;\n"
    "  float4 c = tex2D(s0, (dist + 0.09 * mix * w.x * f) * dir);\n"
    "  c.rgb *= 1.0 - 0.09 * mix * 0.2 * (1.0 - clamp(w.y * f, 0.0, 1.0));\n"
    "  return c;\n"
    "}\n",
    HM_HLSL_HEAD
    "float4 effect(float2 uv : TEXCOORD0) : COLOR {\n"
    "  float2 d = uv - 0.5;\n"
    "  float4 s = 0;\n"
    "  for (int i = 0; i < 15; i++)\n"
    "    s += tex2D(s0, d * (1.0 + 0.2 * mix * i / 14.0) + 0.5);\n"
    "  return s / 15.0;\n"
    "}\n",
    HM_HLSL_HEAD
    "float4 effect(float2 uv : TEXCOORD0) : COLOR {\n"
    "  float4 c = tex2D(s0, uv);\n"
    "  return float4(c.aaa - c.rgb, c.a);\n"
    "}\n",
    HM_HLSL_HEAD
    "float4 effect(float2 uv : TEXCOORD0) : COLOR {\n"
    "  float4 c = tex2D(s0, uv);\n"
    "  float3 q = floor(3.0 * c.rgb / c.a) / 3.0 * c.a;\n"
    "  return float4(q, c.a) * mix + c * (1.0 - mix);\n"
    "}\n",
    HM_HLSL_HEAD "float4 effect(float2 uv : TEXCOORD0) : COLOR { return tex2D(s0, frac(3.0 * uv)); }\n",
    HM_HLSL_GREY("float4(y, 0, 0, 1)"),
    HM_HLSL_GREY("float4(0, y, 0, 1)"),
    HM_HLSL_GREY("float4(0, 0, y, 1)"),
};

// The local x lets the alpha arguments be written briefly. They replace the picture's own alpha.
#define HM_HLSL_ALPHA(ALPHA_A, ALPHA_B)                                                  \
  HM_HLSL_HEAD                                                                           \
  "float4 mix_a(float2 uv : TEXCOORD0) : COLOR {\n"                                      \
  "  float x = mix;\n"                                                                   \
  "  return float4(tex2D(s0, uv).rgb, " ALPHA_A ");\n"                                   \
  "}\n"                                                                                  \
  "float4 mix_b(float2 uv : TEXCOORD0) : COLOR {\n"                                      \
  "  float x = mix;\n"                                                                   \
  "  return float4(tex2D(s0, uv).rgb, " ALPHA_B ");\n"                                   \
  "}\n"

// VISIBLE tests the shifted point p, so the part a deck has moved away from gets alpha 0 instead
// of whatever the sampler returns outside the picture.
#define HM_HLSL_SHIFT_ENTRY(NAME, POINT, VISIBLE)       \
  "float4 " NAME "(float2 uv : TEXCOORD0) : COLOR {\n"  \
  "  float x = mix;\n"                                  \
  "  float2 p = " POINT ";\n"                           \
  "  float4 c = tex2D(s0, p);\n"                        \
  "  if (!(" VISIBLE ")) c.a = 0.0;\n"                  \
  "  return c;\n"                                       \
  "}\n"

// AMOUNT is a factor of o, so a sum passed here needs its own parentheses. Points outside the
// picture turn black but still take ALPHA as their weight.
#define HM_HLSL_WAVE_ENTRY(NAME, PHASE, AMOUNT, ALPHA)                          \
  "float4 " NAME "(float2 uv : TEXCOORD0) : COLOR {\n"                          \
  "  float x = mix;\n"                                                          \
  "  float o = -sin(20.0 * uv.x" PHASE ") / 3.0;\n"                             \
  "  float2 p = float2(uv.x, uv.y - o * " AMOUNT ");\n"                         \
  "  float4 c = tex2D(s0, p);\n"                                                \
  "  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) c = 0;\n"            \
  "  return float4(c.rgb, " ALPHA ");\n"                                        \
  "}\n"

// r is clamped before the root, which keeps sqrt off negative values. Alpha reaches 1 once r is
// 0.04, giving a narrow soft edge.
#define HM_HLSL_CIRCLE_ENTRY(NAME, RADIUS)                    \
  "float4 " NAME "(float2 uv : TEXCOORD0) : COLOR {\n"        \
  "  float x = mix;\n"                                        \
  "  float d = distance(uv, float2(0.5, 0.5));\n"             \
  "  float r = saturate(" RADIUS ");\n"                       \
  "  float4 c = tex2D(s0, uv);\n"                             \
  "  return float4(c.rgb, saturate(5.0 * sqrt(r)));\n"        \
  "}\n"

// At x = 0.5 the fade gives A alpha 0.75 and B 0.25, while the cut already shows B. In the first
// slide at x = 0.25, B fills u up to 0.25 and A the rest. The wave's phase of 3.1416 bends A
// opposite to B.
const char* const kTransitions[kVideoTransitionCount] = {
    HM_HLSL_ALPHA("1.0 - x * x", "x * x"),
    HM_HLSL_ALPHA("x < 0.5 ? 1.0 : 0.0", "x >= 0.5 ? 1.0 : 0.0"),
    HM_HLSL_HEAD HM_HLSL_SHIFT_ENTRY("mix_a", "float2(uv.x - x, uv.y)", "p.x >= 0.0")
        HM_HLSL_SHIFT_ENTRY("mix_b", "float2(uv.x + 1.0 - x, uv.y)", "p.x <= 1.0"),
    HM_HLSL_HEAD HM_HLSL_SHIFT_ENTRY("mix_a", "float2(uv.x, uv.y - x)", "p.y >= 0.0")
        HM_HLSL_SHIFT_ENTRY("mix_b", "float2(uv.x, uv.y + 1.0 - x)", "p.y <= 1.0"),
    HM_HLSL_HEAD HM_HLSL_WAVE_ENTRY("mix_a", " + 3.1416", "x", "1.0 - x")
        HM_HLSL_WAVE_ENTRY("mix_b", "", "(1.0 - x)", "x"),
    HM_HLSL_HEAD HM_HLSL_CIRCLE_ENTRY("mix_a", "(1.0 - x) - d / 0.8")
        HM_HLSL_CIRCLE_ENTRY("mix_b", "x - (0.95 - d / 0.76)"),
};

// The GLSL twin of the Water effect clamps at 1.0 where GLSL's clamps at 1.1.
std::string WaterTwin() {
  std::string glsl = GetVideoEffectSource(1);
  // Must match the GLSL text character for character; otherwise the search finds nothing and the
  // source is returned unchanged.
  const std::string from = "clamp(w.y * f, 0.0, 1.1)";
  const size_t at = glsl.find(from);
  if (at != std::string::npos) glsl.replace(at, from.size(), "clamp(w.y * f, 0.0, 1.0)");
  return glsl;
}

}  // namespace

const char* GetVideoEffectSourceDirect3D(int index) {
  return index >= 0 && index < kVideoEffectCount ? kEffects[index] : nullptr;
}

const char* GetVideoTransitionSourceDirect3D(int index) {
  return index >= 0 && index < kVideoTransitionCount ? kTransitions[index] : nullptr;
}

void RegisterVideoProgramTwins() {
  // A local static is initialised once even if first calls overlap, so repeated calls register
  // nothing more.
  static const bool registered = [] {
    for (int i = 0; i < kVideoEffectCount; ++i)
      platform::d3d9::RegisterShaderTwin(kEffects[i], kVideoEffectEntry,
                                         i == 1 ? WaterTwin() : std::string(GetVideoEffectSource(i)));
    // One HLSL text holds both decks' entries but GLSL has a source per deck, so each transition
    // is registered twice, told apart by entry name.
    for (int i = 0; i < kVideoTransitionCount; ++i)
      for (int deck = 0; deck < 2; ++deck)
        platform::d3d9::RegisterShaderTwin(kTransitions[i], VideoTransitionEntry(deck),
                                           GetVideoTransitionSource(i, deck));
    return true;
  }();
  (void)registered;
}

// Not for the sources compiled after this one.
#undef HM_HLSL_HEAD
#undef HM_HLSL_GREY
#undef HM_HLSL_ALPHA
#undef HM_HLSL_SHIFT_ENTRY
#undef HM_HLSL_WAVE_ENTRY
#undef HM_HLSL_CIRCLE_ENTRY
