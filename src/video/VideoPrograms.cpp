/*
 * Holds the GLSL fragment programs of the deck effects and the transitions as constant strings,
 * put together by macros at compile time. Each effect is one program; each transition is a pair in
 * which deck 0 gives way and deck 1 comes in as mix goes from 0 to 1. The accessors check the
 * index and return pointers into these tables, which the caller must not free.
 */
#include "video/VideoPrograms.h"

namespace {

// Every program starts with the same four uniforms, used or not. The uniform named mix hides
// GLSL's built-in mix(), so blends are written out as a * mix + b * (1.0 - mix).
#define HM_HEAD                                                             \
  "uniform sampler2D texture;\nuniform float mix;\nuniform float deltaTime;\n" \
  "uniform float totalTime;\n"

// Entry i names kEffectSources[i], so both lists must keep one order; a missing entry would leave
// a null pointer without a compile error.
const char* const kEffectNames[kVideoEffectCount] = {"None", "Water", "ZoomBlur", "Invert", "Toon",
                                                      "Tiles", "Red",   "Green",    "Blue"};
const char* const kTransitionNames[kVideoTransitionCount] = {"Fade", "Cut", "Slide H", "Slide V", "Wave", "Circle"};

// Grey level y of the picture into one channel, weighed by the amount.
#define HM_GREY(CHANNEL)                                      \
  HM_HEAD                                                     \
  "void main() {\n"                                           \
  "  vec4 c = texture2D(texture, gl_TexCoord[0].st);\n"       \
  "  float y = (c.r + c.g + c.b) / 3.0;\n"                    \
  "  gl_FragColor = " CHANNEL " * mix + c * (1.0 - mix);\n" \
  "}\n"

const char* const kEffectSources[kVideoEffectCount] = {
    // None
    HM_HEAD "void main() { gl_FragColor = texture2D(texture, gl_TexCoord[0].st); }\n",
    // Water: ripples running out of the top-left corner.
    HM_HEAD
    "void main() {\n"
    "  vec2 d = gl_TexCoord[0].st;\n"
    "  d.y /= 1.7;\n"
    "  float dist = length(d);\n"
    "  vec2 dir = d / dist;\n"
    "  dir.y *= 1.7;\n"
    "  float p = 35.0 * dist + 8.0 * totalTime;\n"
    "  vec2 w = vec2(sin(p), cos(p));\n"
    "  float f = clamp(1.2 - dist, 0.0, 1.0);\n"
    "  f *= f;\n"
    "  vec4 c = texture2D(texture, (dist + 0.09 * mix * w.x * f) * dir);\n"
    "  c.rgb *= 1.0 - 0.09 * mix * 0.2 * (1.0 - clamp(w.y * f, 0.0, 1.1));\n"
    "  gl_FragColor = c;\n"
    "}\n",
    // ZoomBlur: 15 samples on the way out from the centre.
    HM_HEAD
    "void main() {\n"
    "  vec2 d = gl_TexCoord[0].st - vec2(0.5);\n"
    "  vec4 s = vec4(0.0);\n"
    "  for (int i = 0; i < 15; i++)\n"
    "    s += texture2D(texture, d * (1.0 + 0.2 * mix * float(i) / 14.0) + vec2(0.5));\n"
    "  gl_FragColor = s / 15.0;\n"
    "}\n",
    // Invert
    HM_HEAD
    "void main() {\n"
    "  vec4 c = texture2D(texture, gl_TexCoord[0].st);\n"
    "  gl_FragColor = vec4(c.aaa - c.rgb, c.a);\n"
    "}\n",
    // Toon: three levels per channel.
    HM_HEAD
    "void main() {\n"
    "  vec4 c = texture2D(texture, gl_TexCoord[0].st);\n"
    "  vec3 q = floor(3.0 * c.rgb / c.a) / 3.0 * c.a;\n"
    "  gl_FragColor = vec4(q, c.a) * mix + c * (1.0 - mix);\n"
    "}\n",
    // Tiles: 3 x 3 copies.
    HM_HEAD "void main() { gl_FragColor = texture2D(texture, fract(3.0 * gl_TexCoord[0].st)); }\n",
    HM_GREY("vec4(y, 0.0, 0.0, 1.0)"),
    HM_GREY("vec4(0.0, y, 0.0, 1.0)"),
    HM_GREY("vec4(0.0, 0.0, y, 1.0)"),
};

// Transitions: x is "mix" (the video crossfader), each program gives the
// sampled colour with the deck's alpha; the output adds both decks.
#define HM_ALPHA(ALPHA)                                                      \
  HM_HEAD                                                                    \
  "void main() {\n"                                                          \
  "  float x = mix;\n"                                                       \
  "  gl_FragColor = vec4(texture2D(texture, gl_TexCoord[0].st).rgb, " ALPHA ");\n" \
  "}\n"

// Samples at p; transparent where the test fails.
#define HM_SHIFTED(POINT, VISIBLE)                   \
  HM_HEAD                                            \
  "void main() {\n"                                  \
  "  float x = mix;\n"                               \
  "  vec2 uv = gl_TexCoord[0].st;\n"                 \
  "  vec2 p = " POINT ";\n"                          \
  "  vec4 c = texture2D(texture, p);\n"              \
  "  if (!(" VISIBLE ")) c.a = 0.0;\n"               \
  "  gl_FragColor = c;\n"                            \
  "}\n"

// PHASE is pasted inside the sine: deck 0 adds pi, so its ripple runs opposite to deck 1's. The
// shift is at most AMOUNT / 3. AMOUNT follows a multiplication, so a sum needs its own
// parentheses. Points outside the picture turn black but still get ALPHA.
#define HM_WAVE(PHASE, AMOUNT, ALPHA)                                               \
  HM_HEAD                                                                           \
  "void main() {\n"                                                                 \
  "  float x = mix;\n"                                                              \
  "  vec2 uv = gl_TexCoord[0].st;\n"                                                \
  "  float o = -sin(20.0 * uv.x" PHASE ") / 3.0;\n"                                 \
  "  vec2 p = vec2(uv.x, uv.y - o * " AMOUNT ");\n"                                 \
  "  vec4 c = texture2D(texture, p);\n"                                             \
  "  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) c = vec4(0.0);\n"       \
  "  gl_FragColor = vec4(c.rgb, " ALPHA ");\n"                                      \
  "}\n"

// The clamp keeps sqrt from a negative value, and alpha is full from r = 0.04 on, which gives a
// narrow soft edge. At mix 0.5 deck 0 has r = 0.5 in the centre and 0 at d = 0.4, where deck 1 is
// already opaque: deck 0 shrinks to the centre. The 0.95 makes deck 1's centre opaque at mix 1 (r
// = 0.05).
#define HM_CIRCLE(RADIUS)                                                     \
  HM_HEAD                                                                     \
  "void main() {\n"                                                           \
  "  float x = mix;\n"                                                        \
  "  float d = distance(gl_TexCoord[0].st, vec2(0.5));\n"                     \
  "  float r = clamp(" RADIUS ", 0.0, 1.0);\n"                                \
  "  vec4 c = texture2D(texture, gl_TexCoord[0].st);\n"                       \
  "  gl_FragColor = vec4(c.rgb, clamp(5.0 * sqrt(r), 0.0, 1.0));\n"           \
  "}\n"

// The first index is the transition, in the order of kTransitionNames, the second the deck. Fade
// at mix 0.5 gives alphas 0.75 and 0.25; each pair sums to 1. Slide H at mix 0.25 shows deck 0
// from uv.x = 0.25 on and deck 1 up to there, so the two meet without a gap.
const char* const kTransitionSources[kVideoTransitionCount][2] = {
    {HM_ALPHA("1.0 - x * x"), HM_ALPHA("x * x")},
    {HM_ALPHA("x < 0.5 ? 1.0 : 0.0"), HM_ALPHA("x >= 0.5 ? 1.0 : 0.0")},
    {HM_SHIFTED("vec2(uv.x - x, uv.y)", "p.x >= 0.0"), HM_SHIFTED("vec2(uv.x + 1.0 - x, uv.y)", "p.x <= 1.0")},
    {HM_SHIFTED("vec2(uv.x, uv.y - x)", "p.y >= 0.0"), HM_SHIFTED("vec2(uv.x, uv.y + 1.0 - x)", "p.y <= 1.0")},
    {HM_WAVE(" + 3.1416", "x", "1.0 - x"), HM_WAVE("", "(1.0 - x)", "x")},
    {HM_CIRCLE("(1.0 - x) - d / 0.8"), HM_CIRCLE("x - (0.95 - d / 0.76)")},
};

}  // namespace

int GetVideoEffectCount() { return kVideoEffectCount; }

const char* GetVideoEffectName(int index) {
  return index >= 0 && index < kVideoEffectCount ? kEffectNames[index] : "";
}

int GetVideoTransitionCount() { return kVideoTransitionCount; }

const char* GetVideoTransitionName(int index) {
  return index >= 0 && index < kVideoTransitionCount ? kTransitionNames[index] : "";
}

const char* GetVideoEffectSource(int index) {
  // A bad index gives null here but an empty string for names; SetDeckVideoEffect uses the null as
  // its range check.
  return index >= 0 && index < kVideoEffectCount ? kEffectSources[index] : nullptr;
}

const char* GetVideoTransitionSource(int index, int deck) {
  if (index < 0 || index >= kVideoTransitionCount || deck < 0 || deck > 1) return nullptr;
  return kTransitionSources[index][deck];
}

// Not for the sources compiled after this one.
#undef HM_HEAD
#undef HM_GREY
#undef HM_ALPHA
#undef HM_SHIFTED
#undef HM_WAVE
#undef HM_CIRCLE
