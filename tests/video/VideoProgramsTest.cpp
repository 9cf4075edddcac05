// The effect and transition programs on Mesa's software renderer, read back
// and compared pixel by pixel with a reference of each formula computed here
// on the processor, at mix 0, 0.3, 0.5 and 1.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "OffscreenGLContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "video/QVTextureOpenGL.h"
#include "video/VideoPrograms.h"

namespace {

// The pictures and the target share this size, so a pixel centre falls almost on a texel centre.
// The ramps below stay within a byte only up to about these sizes: with a width of 28, 20 + 9 * 27
// = 263 would wrap.
constexpr int kW = 24;
constexpr int kH = 16;
// The full-view quad overhangs the 45-degree view a little: the centre of a
// pixel sees the picture this much closer to the middle.
const float kViewShare = static_cast<float>(2.0 * std::tan(M_PI / 8.0) / 0.829);

// Colour with channels nominally from 0 to 1. The operators act on alpha too and never clamp, so a
// sum may pass 1 until Compare clamps it.
struct Rgba {
  float r, g, b, a;
};
Rgba operator*(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
Rgba operator+(Rgba x, Rgba y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }

// A picture of ramps and waves (B, G, R, A bytes): neighbours differ little,
// so both sides' linear filtering agree, but a sample taken elsewhere shows.
using Picture = std::vector<unsigned char>;
// Row 0 is the top row. Kind 0 has red rising to the right (20 to 227), kind 1 has it falling (220
// to 36), so a mix-up of the two decks shows. Alpha is 255 throughout, which lets the formulas
// divide by it.
Picture Ramps(int kind) {
  Picture p;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int r = kind == 0 ? 20 + 9 * x : 220 - 8 * x;
      const int g = kind == 0 ? 25 + 13 * y : 30 + 6 * x + 5 * y;
      const int wave = static_cast<int>(std::lround(60 * std::sin(x * 0.9) * std::cos(y * 0.7)));
      const int b = kind == 0 ? 128 + wave : 40 + 12 * y;
      p.insert(p.end(), {static_cast<unsigned char>(b), static_cast<unsigned char>(g),
                         static_cast<unsigned char>(r), 255});
    }
  return p;
}

// Coordinates outside the picture take the nearest edge texel, so callers may pass -1 or kW. The
// bytes are stored B, G, R, A, hence the reversed indices.
Rgba Texel(const Picture& p, int x, int y) {
  x = std::clamp(x, 0, kW - 1);
  y = std::clamp(y, 0, kH - 1);
  const unsigned char* t = &p[(static_cast<size_t>(y) * kW + x) * 4];
  return {t[2] / 255.0f, t[1] / 255.0f, t[0] / 255.0f, t[3] / 255.0f};
}

// Linear filtering with clamped edges, v = 0 at the top row.
Rgba Sample(const Picture& p, float u, float v) {
  // Texel centres lie at half positions: u = 0.25 gives fx = 5.5, half of column 5 and half of
  // column 6. std::floor matters at the edge, where u = 0 gives -0.5 and must become column -1; a
  // plain cast would give 0 and a negative weight.
  const float fx = u * kW - 0.5f, fy = v * kH - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float ax = fx - x0, ay = fy - y0;
  return (Texel(p, x0, y0) * (1 - ax) + Texel(p, x0 + 1, y0) * ax) * (1 - ay) +
         (Texel(p, x0, y0 + 1) * (1 - ax) + Texel(p, x0 + 1, y0 + 1) * ax) * ay;
}

// A pixel whose formula has a step within reach of rounding is not compared.
struct Step {
  // Stays set once any edge was near, so one Step can gather all the edges of a pixel. Each pixel
  // needs a fresh one.
  bool near = false;
  void At(float value, float edge) { near = near || std::fabs(value - edge) < 0.01f; }
};

using Reference = std::function<Rgba(const Picture& a, const Picture& b, float u, float v, float m, Step& step)>;

float Grey(Rgba c) { return (c.r + c.g + c.b) / 3.0f; }
float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// Goes both into the reference for Water and into SetEffectTimes; the two must agree or the wave's
// phase differs.
const float kTotalTime = 0.7f;

// Shifts the sample along the ray from the top left corner, by a wave that fades with the
// distance. With m = 0, reach equals dist and the sample is back at (u, v), undarkened. The
// division by dist relies on (u, v) never being the corner itself, which holds for pixel centres.
Rgba Water(const Picture& p, float u, float v, float m) {
  float dx = u, dy = v / 1.7f;
  const float dist = std::sqrt(dx * dx + dy * dy);
  dx /= dist;
  dy = dy / dist * 1.7f;
  const float phase = 35 * dist + 8 * kTotalTime;
  const float wx = std::sin(phase), wy = std::cos(phase);
  float f = Clamp01(1.2f - dist);
  f *= f;
  const float reach = dist + 0.09f * m * wx * f;
  Rgba c = Sample(p, reach * dx, reach * dy);
  const float k = 1 - 0.09f * m * 0.2f * (1 - std::clamp(wy * f, 0.0f, 1.1f));
  return {c.r * k, c.g * k, c.b * k, c.a};
}

// Averages 15 samples scaled about the centre, from 1 up to 1 + 0.2 * m. Dividing by 14 makes the
// last one reach the full scale. At m = 1 the left edge reaches u = -0.1, where Texel repeats the
// edge.
Rgba ZoomBlur(const Picture& p, float u, float v, float m) {
  Rgba sum{0, 0, 0, 0};
  for (int i = 0; i < 15; ++i) {
    const float s = 1 + 0.2f * m * i / 14.0f;
    sum = sum + Sample(p, (u - 0.5f) * s + 0.5f, (v - 0.5f) * s + 0.5f);
  }
  return sum * (1.0f / 15);
}

// Rounds each channel down to a third of alpha: 0.5 becomes floor(1.5) / 3 = 0.333. The edges are
// noted in units of 3 * x, and at every mix, so pixels near a third are left out at mix 0 as well.
Rgba Toon(Rgba c, float m, Step& step) {
  auto level = [&](float x) {
    step.At(3 * x / c.a, std::round(3 * x / c.a));
    return std::floor(3 * x / c.a) / 3 * c.a;
  };
  return Rgba{level(c.r), level(c.g), level(c.b), c.a} * m + c * (1 - m);
}

// Repeats the whole picture three times each way: u = 0.5 gives 1.5, whose fraction samples the
// middle again. At a whole number the sample jumps from one picture edge to the other, hence the
// steps.
Rgba Tiles(const Picture& p, float u, float v, Step& step) {
  step.At(3 * u, std::round(3 * u));
  step.At(3 * v, std::round(3 * v));
  return Sample(p, 3 * u - std::floor(3 * u), 3 * v - std::floor(3 * v));
}

// Puts the mean of the three channels into one channel and blends by m. For (0.6, 0.3, 0), channel
// 0 and m = 0.5 the mean is 0.3 and the result (0.45, 0.15, 0).
Rgba Grey(Rgba c, int channel, float m) {
  const float y = Grey(c);
  const Rgba grey{channel == 0 ? y : 0, channel == 1 ? y : 0, channel == 2 ? y : 0, 1};
  return grey * m + c * (1 - m);
}

// Indexed like GetVideoEffectSource, so the order must match. Entries 0, 3 and 5 ignore the mix
// and expect the same picture at all four. If kVideoEffectCount grows without an entry here, the
// last function is empty and calling it throws.
const Reference kEffects[kVideoEffectCount] = {
    [](const Picture& p, const Picture&, float u, float v, float, Step&) { return Sample(p, u, v); },
    [](const Picture& p, const Picture&, float u, float v, float m, Step&) { return Water(p, u, v, m); },
    [](const Picture& p, const Picture&, float u, float v, float m, Step&) { return ZoomBlur(p, u, v, m); },
    [](const Picture& p, const Picture&, float u, float v, float, Step&) {
      const Rgba c = Sample(p, u, v);
      return Rgba{c.a - c.r, c.a - c.g, c.a - c.b, c.a};
    },
    [](const Picture& p, const Picture&, float u, float v, float m, Step& s) { return Toon(Sample(p, u, v), m, s); },
    [](const Picture& p, const Picture&, float u, float v, float, Step& s) { return Tiles(p, u, v, s); },
    [](const Picture& p, const Picture&, float u, float v, float m, Step&) { return Grey(Sample(p, u, v), 0, m); },
    [](const Picture& p, const Picture&, float u, float v, float m, Step&) { return Grey(Sample(p, u, v), 1, m); },
    [](const Picture& p, const Picture&, float u, float v, float m, Step&) { return Grey(Sample(p, u, v), 2, m); },
};

// A deck's sample with its alpha, as added to the output.
Rgba Weighted(Rgba c, float alpha) { return Rgba{c.r, c.g, c.b, 0} * Clamp01(alpha); }

// Sample would repeat the edge texels outside the picture; the weight of 0 blanks them instead.
Rgba Shifted(const Picture& p, float u, float v, bool visible) { return Weighted(Sample(p, u, v), visible ? 1 : 0); }

// Moves the rows by up to a third of the height at amount 1, and gives black where that leaves the
// picture. Both borders are steps, since the colour drops to nothing there.
Rgba Wave(const Picture& p, float u, float v, float phase, float amount, float alpha, Step& step) {
  const float py = v + std::sin(20 * u + phase) / 3 * amount;
  step.At(py, 0);
  step.At(py, 1);
  const bool inside = py >= 0 && py <= 1;
  return Weighted(inside ? Sample(p, u, py) : Rgba{0, 0, 0, 0}, alpha);
}

// Full from r = 0.04 on, since 5 * 0.2 = 1, so the rim is soft over a narrow band. The inner clamp
// keeps the root from a negative number outside the circle.
float CircleAlpha(float r) { return Clamp01(5 * std::sqrt(Clamp01(r))); }

// Deck A and deck B together, x the crossfader.
const Reference kTransitions[kVideoTransitionCount] = {
    [](const Picture& a, const Picture& b, float u, float v, float x, Step&) {
      // The weights add up to 1, but not evenly: at 0.5 deck A still has 0.75 and deck B 0.25.
      return Weighted(Sample(a, u, v), 1 - x * x) + Weighted(Sample(b, u, v), x * x);
    },
    [](const Picture& a, const Picture& b, float u, float v, float x, Step&) {
      // Exactly 0.5 already shows deck B. That value has an exact float, so no step is needed.
      return Weighted(Sample(a, u, v), x < 0.5f ? 1 : 0) + Weighted(Sample(b, u, v), x >= 0.5f ? 1 : 0);
    },
    [](const Picture& a, const Picture& b, float u, float v, float x, Step& s) {
      // Both conditions describe the same seam at u = x. At x = 0.3 and u = 0.2 deck A would be
      // read at -0.1 and is hidden, while deck B shows its column 0.9.
      s.At(u - x, 0);
      s.At(u + 1 - x, 1);
      return Shifted(a, u - x, v, u - x >= 0) + Shifted(b, u + 1 - x, v, u + 1 - x <= 1);
    },
    [](const Picture& a, const Picture& b, float u, float v, float x, Step& s) {
      s.At(v - x, 0);
      s.At(v + 1 - x, 1);
      return Shifted(a, u, v - x, v - x >= 0) + Shifted(b, u, v + 1 - x, v + 1 - x <= 1);
    },
    [](const Picture& a, const Picture& b, float u, float v, float x, Step& s) {
      // Each deck is undistorted when it is alone and waves most as it vanishes. The phases are
      // half a turn apart, so the decks move in opposite directions.
      return Wave(a, u, v, 3.1416f, x, 1 - x, s) + Wave(b, u, v, 0, 1 - x, x, s);
    },
    [](const Picture& a, const Picture& b, float u, float v, float x, Step&) {
      // Deck A shrinks towards the centre while deck B closes in from the corners. The constants
      // make the ends complete: at x = 0 the farthest corner (d = 0.707) still gives A 0.116,
      // above 0.04, and B about -0.02; at x = 1 deck B has at least 0.05 everywhere.
      const float d = std::hypot(u - 0.5f, v - 0.5f);
      return Weighted(Sample(a, u, v), CircleAlpha((1 - x) - d / 0.8f)) +
             Weighted(Sample(b, u, v), CircleAlpha(x - (0.95f - d / 0.76f)));
    },
};

class VideoProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp before any texture call, and the test body is not run.
    if (!FContext.Ready()) GTEST_SKIP() << "no OpenGL on this display";
    SetTextureRenderingEngine(kTextureEngineOpenGL, nullptr);
    ASSERT_EQ(FTarget.initDrawToTexture(kW, kH, kTextureFormat32), 1);
    ASSERT_EQ(FA.initWithOrRefreshData(FPictureA.data(), kW, kH, kTextureFormat32, 0), 1);
    ASSERT_EQ(FB.initWithOrRefreshData(FPictureB.data(), kW, kH, kTextureFormat32, 0), 1);
  }

  // Draws into the cleared target as the effect pass does (flipped into the
  // framebuffer object, so its rows stay in picture order) and reads it.
  Picture DrawAndRead(const std::function<void()>& draw) {
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT.
    EXPECT_EQ(FTarget.drawToTexture(1), 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    EXPECT_EQ(FTarget.drawToTexture(0), 1);
    Picture read(static_cast<size_t>(kW) * kH * 4);
    glBindTexture(GL_TEXTURE_2D, FTarget.GetTextureName());
    // Writes the whole level, so the buffer fits only while the target's storage is exactly kW by
    // kH. GL_BGRA gives the byte order of Picture.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, read.data());
    return read;
  }

  // Compares every pixel with the reference; returns a description of the
  // first few that differ by more than 3 levels.
  std::string Compare(const Picture& read, const Reference& reference, float m) {
    std::string faults;
    int compared = 0, bad = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // Maps the pixel centre into the picture, drawn slightly towards the middle: for x = 0 it
        // gives about 0.0212 instead of 0.0208.
        const float u = 0.5f + ((x + 0.5f) / kW - 0.5f) * kViewShare;
        const float v = 0.5f + ((y + 0.5f) / kH - 0.5f) * kViewShare;
        Step step;
        const Rgba want = reference(FPictureA, FPictureB, u, v, m, step);
        if (step.near) continue;
        ++compared;
        const unsigned char* got = &read[(static_cast<size_t>(y) * kW + x) * 4];
        // In the byte order of the read picture. Clamped because the target holds only 0 to 1,
        // while two overlapping decks may add up to more. Alpha is not compared.
        const float expect[3] = {Clamp01(want.b), Clamp01(want.g), Clamp01(want.r)};
        for (int k = 0; k < 3; ++k)
          if (std::fabs(got[k] - expect[k] * 255.0f) > 3.0f) {
            if (bad++ < 3)
              faults += "(" + std::to_string(x) + "," + std::to_string(y) + ") channel " + std::to_string(k) +
                        ": " + std::to_string(got[k]) + " vs " + std::to_string(expect[k] * 255.0f) + "; ";
            // One bad channel settles the pixel, so bad counts pixels and the text names three at
            // most.
            break;
          }
      }
    // Keeps a formula from passing because its steps excluded nearly everything: at least 288 of
    // the 384 pixels must count. An empty result means a match.
    if (compared < kW * kH * 3 / 4) faults += "only " + std::to_string(compared) + " pixels compared";
    return faults;
  }

  // Declared before the textures, so it is constructed before them and destroyed after them.
  hmtest::OffscreenGLContext FContext;
  Picture FPictureA = Ramps(0), FPictureB = Ramps(1);
  QVTextureOpenGL FTarget{0}, FA{1}, FB{1};
};

// Both ends, where one deck or the plain picture may stand alone, and 0.5, where the hard cut
// switches.
const float kMixes[] = {0.0f, 0.3f, 0.5f, 1.0f};

TEST(VideoProgramTables, NamesAndSourcesFitTheTextures) {
  // Plain numbers, so a changed table fails here. The last valid index is tested next to the first
  // invalid one: names then give an empty string, sources a null pointer.
  EXPECT_EQ(GetVideoEffectCount(), 9);
  EXPECT_EQ(GetVideoTransitionCount(), 6);
  EXPECT_STREQ(GetVideoEffectName(2), "ZoomBlur");
  EXPECT_STREQ(GetVideoEffectName(8), "Blue");
  EXPECT_STREQ(GetVideoEffectName(9), "");
  EXPECT_STREQ(GetVideoEffectName(-1), "");
  EXPECT_STREQ(GetVideoTransitionName(2), "Slide H");
  EXPECT_STREQ(GetVideoTransitionName(6), "");
  EXPECT_EQ(GetVideoEffectSource(9), nullptr);
  EXPECT_EQ(GetVideoTransitionSource(0, 2), nullptr);
  for (int i = 0; i < kVideoEffectCount; ++i)
    EXPECT_LE(std::strlen(GetVideoEffectSource(i)), static_cast<size_t>(kTextureProgramSourceMax)) << i;
  for (int i = 0; i < kVideoTransitionCount; ++i)
    for (int deck = 0; deck < 2; ++deck)
      EXPECT_LE(std::strlen(GetVideoTransitionSource(i, deck)), static_cast<size_t>(kTextureProgramSourceMax))
          << i << " " << deck;
}

TEST_F(VideoProgramsTest, EveryEffectMatchesItsFormula) {
  for (int effect = 0; effect < kVideoEffectCount; ++effect)
    for (float m : kMixes) {
      ASSERT_EQ(FA.SetProgramSource(GetVideoEffectSource(effect), kVideoEffectEntry), 1);
      FA.SetMix(m);
      FA.SetEffectTimes(1.0f / 60, kTotalTime);
      const Picture read = DrawAndRead([&] { FA.draw(0, 0, 1.0f, 1); });
      // Checked after the draw and before the comparison, so a program that failed is reported as
      // such and not as wrong pixels. It ends the whole test, whereas a mismatch below lets the
      // other effects run.
      ASSERT_NE(FA.GetProgram(), 0u) << GetVideoEffectName(effect) << " compiles";
      EXPECT_EQ(Compare(read, kEffects[effect], m), "") << GetVideoEffectName(effect) << " at mix " << m;
    }
}

TEST_F(VideoProgramsTest, EveryTransitionMatchesItsFormula) {
  for (int transition = 0; transition < kVideoTransitionCount; ++transition)
    for (float x : kMixes) {
      ASSERT_EQ(FA.SetProgramSource(GetVideoTransitionSource(transition, 0), VideoTransitionEntry(0)), 1);
      ASSERT_EQ(FB.SetProgramSource(GetVideoTransitionSource(transition, 1), VideoTransitionEntry(1)), 1);
      FA.SetMix(x);
      FB.SetMix(x);
      // Both decks go into one target without a clear between them, since the reference is the sum
      // of the two.
      const Picture read = DrawAndRead([&] {
        FA.draw(0, 0, 1.0f, 1);
        FB.draw(0, 1, 1.0f, 1);
      });
      // The product is zero as soon as either deck has no program.
      ASSERT_NE(FA.GetProgram() * FB.GetProgram(), 0u) << GetVideoTransitionName(transition) << " compiles";
      EXPECT_EQ(Compare(read, kTransitions[transition], x), "") << GetVideoTransitionName(transition) << " at " << x;
    }
}

}  // namespace
