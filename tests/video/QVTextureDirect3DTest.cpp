// The Direct3D-shaped layer and the Direct3D textures on Mesa's software
// renderer: the four device creation attempts, the device check (lost, not
// reset, reset on demand) with injected faults, the release of every
// default-pool resource before a reset, power-of-two storage, the default
// program and the orientation of render targets.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "OffscreenGLContext.h"
#include "OutputFrameReadBack.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Direct3D9.h"
#include "support/LogCapture.h"
#include "video/QVD3D9Font.h"
#include "video/QVTextureDirect3D.h"
#include "video/QVTextureOpenGL.h"
#include "video/VideoPrograms.h"
#include "video/VideoProgramsDirect3D.h"
#include "video/VideoD3D9Device.h"

namespace d3d = platform::d3d9;

namespace {

// googletest builds a fresh fixture for each test, so each test has its own GL context. The
// selected engine, the device and the fault plan are set through free functions and would outlive
// the fixture, so TearDown clears them. It runs before FContext is destroyed, so the device is
// released while its GL context still exists, and it also runs after a skip in SetUp.
class Direct3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FContext.Ready()) GTEST_SKIP() << "no OpenGL on this display";
  }
  void TearDown() override {
    // The engine selection holds the device pointer, so it is dropped before the device is
    // released.
    SetTextureRenderingEngine(0, nullptr);
    D3D9ReleaseDevice();
    d3d::ClearFaultPlan();
  }

  // Creates the device under a fault plan and selects the engine.
  d3d::Device* MakeDevice(const d3d::FaultPlan& plan = d3d::FaultPlan{}) {
    // The plan has to be in place before the device is created, because it decides the results of
    // the creation attempts and the capabilities the device reports. When creation fails the
    // result is null and no engine is selected.
    d3d::SetFaultPlan(plan);
    if (!D3D9InitDevice(1280, 1024, nullptr, nullptr)) return nullptr;
    SetTextureRenderingEngine(kTextureEngineDirect3D, D3D9GetDevice());
    return D3D9GetDevice();
  }

  // CreateTexture builds for the engine selected last, so MakeDevice has to succeed first. A null
  // from the factory stays null through the cast. The tests use 1 for pictures and 0 for render
  // targets.
  static std::unique_ptr<QVTextureDirect3D> Make(int dynamic = 1) {
    return std::unique_ptr<QVTextureDirect3D>(dynamic_cast<QVTextureDirect3D*>(CreateTexture(dynamic)));
  }

  // Tightly packed pixels of four bytes in the order B, G, R, A with alpha 255. Solid(8, 8, 0, 0,
  // 200) gives 256 bytes of red at 200.
  static std::vector<unsigned char> Solid(int width, int height, unsigned char b, unsigned char g, unsigned char r) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {b, g, r, 255});
    return pixels;
  }

  // A render target's pixels (B, G, R, A), row 0 first as the texture holds it.
  static std::vector<unsigned char> ReadTarget(const QVTextureDirect3D& target) {
    // glGetTexImage writes the whole level, so the buffer follows the storage size and not the
    // picture size, which can be smaller when storage is rounded up to a power of two.
    std::vector<unsigned char> pixels(static_cast<size_t>(target.GetTextureWidth()) * target.GetTextureHeight() * 4);
    // Rows without padding let callers index with y * width + x, whatever pack alignment was set
    // before.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, target.GetTexture()->GLName());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  static std::vector<int> PixelAt(const QVTextureDirect3D& target, int x, int y) {
    const std::vector<unsigned char> all = ReadTarget(target);
    // The row stride is the storage width. In a target stored 32 wide, pixel (16, 16) starts at
    // byte (16 * 32 + 16) * 4 = 2112. Neither x nor y is checked against the storage.
    const size_t at = (static_cast<size_t>(y) * target.GetTextureWidth() + x) * 4;
    return {all[at], all[at + 1], all[at + 2], all[at + 3]};
  }

  // Draws the picture full-view into a cleared 32 × 32 target.
  static void DrawInto(QVTextureDirect3D& target, QVTextureDirect3D& picture, float alpha) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. The order matters:
    // the storage must exist before drawing is redirected to it, and the clear must come after the
    // redirection to reach the target.
    ASSERT_EQ(target.initDrawToTexture(32, 32, kTextureFormat32), 1);
    ASSERT_EQ(target.drawToTexture(1), 1);
    D3D9GetDevice()->Clear(0, 0, 0, 1);
    // EXPECT instead of ASSERT, so that a failed draw still reaches the call below that ends
    // drawing into the target.
    EXPECT_EQ(picture.draw(0, 0, alpha, 0), 1);
    ASSERT_EQ(target.drawToTexture(0), 1);
  }

  hmtest::OffscreenGLContext FContext;
};

TEST_F(Direct3DTest, CreationTriesFourWaysAndLogsEachNamedFailure) {
  // Each row lists the results of the first attempts in order; attempts beyond the list succeed.
  // In the third row attempts 1 to 3 fail and the fourth yields the device. Its second failure,
  // E_OUTOFMEMORY, has no expected line, so only attempts 1 and 3 appear in the log.
  const struct {
    std::vector<d3d::HRESULT> failures;
    std::vector<std::string> lines;
    bool device;
  } cases[] = {
      {{}, {}, true},
      {{d3d::D3DERR_OUTOFVIDEOMEMORY}, {"g_pD3D->CreateDevice1 failed - D3DERR_OUTOFVIDEOMEMORY"}, true},
      {{d3d::D3DERR_NOTAVAILABLE, d3d::E_OUTOFMEMORY, d3d::D3DERR_DEVICELOST},
       {"g_pD3D->CreateDevice1 failed - D3DERR_NOTAVAILABLE", "g_pD3D->CreateDevice3 failed - D3DERR_DEVICELOST"},
       true},
      {{d3d::D3DERR_INVALIDCALL, d3d::D3DERR_INVALIDCALL, d3d::D3DERR_NOTAVAILABLE, d3d::D3DERR_OUTOFVIDEOMEMORY},
       {"g_pD3D->CreateDevice1 failed - D3DERR_INVALIDCALL", "g_pD3D->CreateDevice2 failed - D3DERR_INVALIDCALL",
        "g_pD3D->CreateDevice3 failed - D3DERR_NOTAVAILABLE",
        "g_pD3D->CreateDevice4 failed - D3DERR_OUTOFVIDEOMEMORY"},
       false},
  };
  for (const auto& c : cases) {
    d3d::FaultPlan plan;
    // createCount serves as both the write position and the number of planned results, so it grows
    // with each entry.
    for (d3d::HRESULT failure : c.failures) plan.createResults[plan.createCount++] = failure;
    // The capture starts before MakeDevice because the lines under test are written during
    // creation.
    hmtest::LogCapture log;
    EXPECT_EQ(MakeDevice(plan) != nullptr, c.device) << c.failures.size();
    std::vector<std::string> failures;
    // rfind with position 0 is a test for the prefix. Other log lines are dropped and the order is
    // kept, so the comparison also checks the sequence of attempts.
    for (const std::string& line : log.Messages())
      if (line.rfind("g_pD3D->", 0) == 0) failures.push_back(line);
    EXPECT_EQ(failures, c.lines);
    // The post-reset step is logged for a new device too, and must be absent when all four
    // attempts failed.
    EXPECT_EQ(log.Contains("onResetDevice/TestPostReset"), c.device);
    if (!c.device) {
      EXPECT_EQ(D3D9CheckDevice(), 0);  // no device: no frame
    }
    // Each row must begin without a device, so that its own planned results decide the outcome.
    D3D9ReleaseDevice();
  }
}

TEST_F(Direct3DTest, BackBufferIsAtLeast800By600) {
  d3d::SetFaultPlan(d3d::FaultPlan{});
  int width = 0, height = 0;
  // Called directly because MakeDevice passes null for both sizes and the test needs them back.
  // Both requested values are below the minimum, so 640 becomes 800 and 480 becomes 600.
  ASSERT_EQ(D3D9InitDevice(640, 480, &width, &height), 1);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
}

// Each of the five device checks below uses up one planned cooperative level, in order: lost,
// driver error, not reset, not reset, OK. Adding or removing a check shifts all the levels after
// it.
TEST_F(Direct3DTest, DeviceCheckSkipsLostFramesAndResetsWhenNotReset) {
  d3d::FaultPlan plan;
  for (d3d::HRESULT level : {d3d::D3DERR_DEVICELOST, d3d::D3DERR_DRIVERINTERNALERROR, d3d::D3DERR_DEVICENOTRESET,
                             d3d::D3DERR_DEVICENOTRESET, d3d::D3D_OK})
    plan.cooperativeLevels[plan.cooperativeCount++] = level;
  // Only the first reset has a planned result. The second one, made by the fourth check, runs past
  // the plan and succeeds.
  plan.resetResults[plan.resetCount++] = d3d::D3DERR_DEVICELOST;  // the first reset fails
  ASSERT_NE(MakeDevice(plan), nullptr);

  // Started after creation, whose own messages would otherwise break the check for an empty log.
  hmtest::LogCapture log;
  EXPECT_EQ(D3D9CheckDevice(), 0);  // lost: skipped silently
  EXPECT_EQ(D3D9CheckDevice(), 0);
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_EQ(D3D9CheckDevice(), 0);
  // The bracket names the cooperative level that led to the reset, not the reset's own result,
  // which was D3DERR_DEVICELOST here.
  EXPECT_TRUE(log.Contains("error: D3D device was NOT reset [D3DERR_DEVICENOTRESET]"));
  EXPECT_EQ(D3D9CheckDevice(), 1);
  EXPECT_TRUE(log.Contains("ok: D3D device was reset [D3DERR_DEVICENOTRESET]"));
  EXPECT_TRUE(log.Contains("onLostDevice/TestPreReset"));
  // With level OK there is nothing to reset and the frame may be drawn.
  EXPECT_EQ(D3D9CheckDevice(), 1);
}

TEST_F(Direct3DTest, ResetOnDemandReleasesEveryDefaultPoolResourceFirst) {
  d3d::Device* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  auto picture = Make();
  auto target = Make(0);
  const std::vector<unsigned char> red = Solid(8, 8, 0, 0, 200);
  ASSERT_EQ(picture->initWithOrRefreshData(red.data(), 8, 8, kTextureFormat32, 0), 1);
  ASSERT_EQ(target->initDrawToTexture(16, 16, kTextureFormat32), 1);
  // The count is of device resources, not of texture objects: one uploaded picture and one render
  // target hold three between them.
  EXPECT_EQ(device->LiveDefaultPoolResources(), 3);

  // The layer refuses a reset while such resources live, as Direct3D does.
  EXPECT_EQ(device->Reset(device->GetPresentParameters()), d3d::D3DERR_INVALIDCALL);

  // The capture starts here so that the message count further down covers only the requested reset
  // and the check after it.
  hmtest::LogCapture log;
  D3D9RequestReset();
  D3D9RequestReset();  // two requests in one frame: one reset
  EXPECT_EQ(D3D9CheckDevice(), 1);
  EXPECT_TRUE(log.Contains("ok: D3D device was reset [on demand]"));
  EXPECT_TRUE(log.Contains("w=266, h=150"));
  EXPECT_EQ(device->LiveDefaultPoolResources(), 0);
  // The texture object survives the reset; only its device texture is gone. Callers holding the
  // pointer from GetTexture would have to ask for it again.
  EXPECT_EQ(picture->GetTexture(), nullptr);
  EXPECT_EQ(D3D9CheckDevice(), 1);
  // The first check wrote four messages. The second leaves the count at four, which shows that
  // both requests were used up by one reset.
  EXPECT_EQ(log.Messages().size(), 4u);

  // Made again on demand: the next upload and the next target.
  ASSERT_EQ(picture->initWithOrRefreshData(red.data(), 8, 8, kTextureFormat32, 0), 1);
  // This asks for 32 × 32 where the target had 16 × 16 before the reset, so the target gets new
  // storage of a new size.
  DrawInto(*target, *picture, 1.0f);
  EXPECT_EQ(PixelAt(*target, 16, 16), (std::vector<int>{0, 0, 200, 255}));
}

TEST_F(Direct3DTest, StorageIsAPowerOfTwoSquareWhenTheDeviceAsksForIt) {
  d3d::FaultPlan plan;
  // The capabilities travel in the fault plan, so they must be set before MakeDevice hands the
  // plan over.
  plan.caps.pow2Required = true;
  plan.caps.nonPow2Conditional = false;
  ASSERT_NE(MakeDevice(plan), nullptr);
  auto texture = Make();
  ASSERT_EQ(texture->initWithOrRefreshData(nullptr, 300, 200, kTextureFormat32, 0), 1);
  // Rounded separately, 300 would give 512 and 200 would give 256. The storage is square, so the
  // larger value is used for both sides.
  EXPECT_EQ(texture->GetTextureWidth(), 512);
  EXPECT_EQ(texture->GetTextureHeight(), 512);
  EXPECT_EQ(texture->GetTexture()->Width(), 512);

  // Only the picture's share of the storage is drawn: it fills the view.
  const std::vector<unsigned char> blue = Solid(300, 200, 180, 0, 0);
  ASSERT_EQ(texture->initWithOrRefreshData(blue.data(), 300, 200, kTextureFormat32, 0), 1);
  auto target = Make(0);
  DrawInto(*target, *texture, 1.0f);
  // Both corners are checked because drawing the whole storage would shrink the picture to 300 /
  // 512 of the width and 200 / 512 of the height, about 19 columns and 12 rows of the 32, and
  // pixel (31, 31) would not be blue.
  EXPECT_EQ(PixelAt(*target, 31, 31), (std::vector<int>{180, 0, 0, 255}));
  EXPECT_EQ(PixelAt(*target, 0, 0), (std::vector<int>{180, 0, 0, 255}));

  // Released while both textures are still alive, to see how a texture behaves without its device.
  D3D9ReleaseDevice();
  {
    // Textures that outlive their device draw nothing.
    hmtest::LogCapture log;
    EXPECT_EQ(texture->draw(0, 0, 1.0f, 0), 0);
    EXPECT_TRUE(log.Contains("error: draw: device is null"));
  }
  d3d::SetFaultPlan(d3d::FaultPlan{});  // non-power-of-two allowed
  // A new device is needed for the new plan, since the old capabilities belonged to the released
  // one.
  ASSERT_EQ(D3D9InitDevice(1280, 1024, nullptr, nullptr), 1);
  SetTextureRenderingEngine(kTextureEngineDirect3D, D3D9GetDevice());
  auto exact = Make();
  ASSERT_EQ(exact->initWithOrRefreshData(nullptr, 300, 200, kTextureFormat32, 0), 1);
  EXPECT_EQ(exact->GetTextureWidth(), 300);
  EXPECT_EQ(exact->GetTextureHeight(), 200);
}

TEST_F(Direct3DTest, DefaultProgramDrawsAlphaTimesMix) {
  ASSERT_NE(MakeDevice(), nullptr);
  auto picture = Make();
  const std::vector<unsigned char> white = Solid(4, 4, 200, 200, 200);
  ASSERT_EQ(picture->initWithOrRefreshData(white.data(), 4, 4, kTextureFormat32, 0), 1);
  auto target = Make(0);
  DrawInto(*target, *picture, 0.5f);
  // UsesDefaultProgram is read after the draw, because it is the draw that settles which program
  // applies.
  EXPECT_EQ(picture->UsesDefaultProgram(), 1);
  EXPECT_FLOAT_EQ(picture->GetMix(), 0.5f);
  const std::vector<int> centre = PixelAt(*target, 16, 16);
  // 200 at alpha 0.5 over black gives 100. The factor must count once: applied twice it would give
  // 50. The tolerance of 2 leaves room for rounding.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], 100, 2) << c;

  // A program text with no twin does not compile: the default applies.
  ASSERT_EQ(picture->SetProgramSource("float4 unknown() : COLOR { return 0; }", "unknown"), 1);
  // SetProgramSource accepted the text with 1, so its result says nothing about compiling. The
  // draw finds that out and falls back.
  DrawInto(*target, *picture, 0.25f);
  EXPECT_EQ(picture->UsesDefaultProgram(), 1);
  // Green is 200 * 0.25 = 50, so the fallback still follows the alpha of this draw.
  EXPECT_NEAR(PixelAt(*target, 16, 16)[1], 50, 2);
}

TEST_F(Direct3DTest, RenderTargetsKeepTheTopRowFirst) {
  ASSERT_NE(MakeDevice(), nullptr);
  std::vector<unsigned char> halves = Solid(4, 4, 0, 0, 200);  // red top
  // Four rows of four pixels take 64 bytes. The loop starts at byte 32, the first pixel of row 2,
  // and turns the lower two rows from red to blue.
  for (size_t i = 4 * 4 * 2; i < halves.size(); i += 4) halves[i] = 200, halves[i + 2] = 0;  // blue bottom
  auto picture = Make();
  ASSERT_EQ(picture->initWithOrRefreshData(halves.data(), 4, 4, kTextureFormat32, 0), 1);
  auto target = Make(0);
  DrawInto(*target, *picture, 1.0f);
  // Each picture row covers 8 target rows. Rows 2 and 29 fall in the first and last picture row,
  // far from the colour change at row 16, where filtering could mix the two.
  EXPECT_EQ(PixelAt(*target, 16, 2)[2], 200);   // row 0 is the top: red
  EXPECT_EQ(PixelAt(*target, 16, 29)[0], 200);  // blue at the bottom
}

}  // namespace

namespace {

TEST_F(Direct3DTest, FontDrawsTextAndIsReleasedBeforeAReset) {
  d3d::Device* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  QVD3D9Font font("Arial", 20);
  const int wide = font.Measure("WWWW");
  ASSERT_GT(wide, 20);
  // The width follows the letters and not just their number: two narrow ones must measure less
  // than four wide ones.
  EXPECT_LT(font.Measure("ii"), wide);

  auto target = Make(0);
  ASSERT_EQ(target->initDrawToTexture(64, 32, kTextureFormat32), 1);
  ASSERT_EQ(target->drawToTexture(1), 1);
  // The black background has neither red nor green, so what the loop below counts as lit comes
  // from the text.
  device->Clear(0, 0, 0, 1);
  ASSERT_EQ(font.Draw("WWWW", 0, 28, 255, 255, 0), 1);
  ASSERT_EQ(target->drawToTexture(0), 1);
  // Yellow text in the lower rows (rows counted from the top), none above.
  const std::vector<unsigned char> pixels = ReadTarget(*target);
  int lit = 0, litHigh = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      // The fixed stride of 64 relies on the storage being exactly as wide as the target; this
      // device was created without the power-of-two requirement.
      const unsigned char* p = &pixels[(static_cast<size_t>(y) * 64 + x) * 4];
      // Bytes are B, G, R, so yellow means high p[2] and p[1] with low p[0]. Faint edge pixels of
      // the letters are not counted. The conditional picks the counter to raise: litHigh for rows
      // 0 to 5, lit for rows 6 to 31.
      if (p[2] > 128 && p[1] > 128 && p[0] < 64) (y < 6 ? litHigh : lit)++;
    }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(litHigh, 0);

  D3D9RequestReset();
  hmtest::LogCapture log;
  EXPECT_EQ(D3D9CheckDevice(), 1);
  EXPECT_TRUE(log.Contains("ok: D3D device was reset [on demand]"));
  // Checked before Measure is called again, since that call makes the font anew.
  EXPECT_FALSE(font.HasFont());
  EXPECT_EQ(font.Measure("WWWW"), wide);  // made again on demand
}

}  // namespace

namespace {

// One picture drawn through a program into a cleared target on each engine.

std::vector<int> CentreOf(unsigned name, int textureWidth, int width, int height) {
  // The height of the storage is not passed in, so the buffer has room for one up to four times
  // the width. For 32 × 32 that is 16384 bytes where 4096 are needed. Taller storage would be
  // written past the end by glGetTexImage.
  std::vector<unsigned char> pixels(static_cast<size_t>(textureWidth) * textureWidth * 4 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  // The centre is that of the picture, while the stride is that of the storage. The two differ
  // when the storage is larger than the picture.
  const size_t at = (static_cast<size_t>(height / 2) * textureWidth + width / 2) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

// Reads exactly three channels, so both vectors need at least three values, in the order B, G, R.
void ExpectNear(const std::vector<int>& actual, const std::vector<double>& expected, const char* what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], 3.0) << what << " channel " << c;
}

TEST_F(Direct3DTest, EffectAndTransitionMatchTheOpenGLEngineExceptForTheBlendRule) {
  d3d::Device* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  const std::vector<unsigned char> a = Solid(8, 8, 40, 80, 160), b = Solid(8, 8, 200, 100, 20);

  // Draws the pictures (each with its program and mix) into a 32 × 32 target
  // of the engine and returns the centre (B, G, R).
  auto drawGL = [&](const std::vector<std::pair<const std::vector<unsigned char>*, const char*>>& layers, float x) {
    // Built directly because CreateTexture would make Direct3D textures here: that engine is the
    // one selected.
    QVTextureOpenGL target(0);
    EXPECT_EQ(target.initDrawToTexture(32, 32, kTextureFormat32), 1);
    EXPECT_EQ(target.drawToTexture(1), 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The pictures stay alive until the target has been read, and are drawn in list order, so
    // later layers lie over earlier ones.
    std::vector<std::unique_ptr<QVTextureOpenGL>> pictures;
    for (const auto& layer : layers) {
      pictures.emplace_back(new QVTextureOpenGL(1));
      EXPECT_EQ(pictures.back()->initWithOrRefreshData(layer.first->data(), 8, 8, kTextureFormat32, 0), 1);
      pictures.back()->SetProgramSource(layer.second, "");
      pictures.back()->SetMix(x);
      EXPECT_EQ(pictures.back()->draw(0, 0, 1.0f, 1), 1);
    }
    EXPECT_EQ(target.drawToTexture(0), 1);
    return CentreOf(target.GetTextureName(), target.GetTextureWidth(), 32, 32);
  };
  // Each layer carries a source and an entry point, because one Direct3D text can hold the
  // programs of both decks, as the fade below does.
  auto drawD3D = [&](const std::vector<std::pair<const std::vector<unsigned char>*, std::pair<const char*, const char*>>>&
                         layers,
                     float x) {
    QVTextureDirect3D target(0, device);
    EXPECT_EQ(target.initDrawToTexture(32, 32, kTextureFormat32), 1);
    EXPECT_EQ(target.drawToTexture(1), 1);
    device->Clear(0, 0, 0, 1);
    std::vector<std::unique_ptr<QVTextureDirect3D>> pictures;
    for (const auto& layer : layers) {
      pictures.emplace_back(new QVTextureDirect3D(1, device));
      EXPECT_EQ(pictures.back()->initWithOrRefreshData(layer.first->data(), 8, 8, kTextureFormat32, 0), 1);
      pictures.back()->SetProgramSource(layer.second.first, layer.second.second);
      pictures.back()->SetMix(x);
      EXPECT_EQ(pictures.back()->draw(0, 0, 1.0f, 1), 1);
      // Without this check a program that failed to compile would go unnoticed here, as the draw
      // succeeds with the default one.
      EXPECT_EQ(pictures.back()->UsesDefaultProgram(), 0);
    }
    EXPECT_EQ(target.drawToTexture(0), 1);
    return CentreOf(target.GetTexture()->GLName(), target.GetTextureWidth(), 32, 32);
  };

  // Invert: the same picture on both engines.
  const std::vector<int> invertGL = drawGL({{&a, GetVideoEffectSource(kVideoEffectInvert)}}, 1.0f);
  const std::vector<int> invertD3D =
      drawD3D({{&a, {GetVideoEffectSourceDirect3D(kVideoEffectInvert), kVideoEffectEntry}}}, 1.0f);
  // Each channel is 255 minus that of picture a: 255 - 40 = 215, 255 - 80 = 175, 255 - 160 = 95.
  ExpectNear(invertGL, {215, 175, 95}, "Invert, OpenGL");
  ExpectNear(invertD3D, {215, 175, 95}, "Invert, Direct3D");

  // Fade: deck A then deck B with their entry points.
  const char* fade = GetVideoTransitionSourceDirect3D(kVideoTransitionFade);
  auto fadeGL = [&](float x) {
    return drawGL({{&a, GetVideoTransitionSource(kVideoTransitionFade, 0)},
                   {&b, GetVideoTransitionSource(kVideoTransitionFade, 1)}},
                  x);
  };
  auto fadeD3D = [&](float x) {
    return drawD3D({{&a, {fade, VideoTransitionEntry(0)}}, {&b, {fade, VideoTransitionEntry(1)}}}, x);
  };
  // At both ends of the crossfader the two blend rules must agree; they part only where both decks
  // contribute.
  for (float x : {0.0f, 1.0f}) {
    // Inside this loop d3d is the vector of pixel values and hides the namespace alias of the same
    // name.
    const std::vector<int> gl = fadeGL(x), d3d = fadeD3D(x);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(gl[c], d3d[c], 3) << "crossfader " << x << " channel " << c;
  }
  // Half way deck A has alpha 0.75 and deck B 0.25. OpenGL adds both
  // weighted; Direct3D draws deck B over deck A, which keeps only 0.75 of A.
  std::vector<double> added, over;
  // For blue, with 40 in a and 200 in b, added is 30 + 50 = 80 and over is 22.5 + 50 = 72.5. Green
  // differs by 15 and red by 30. All three gaps exceed twice the tolerance of 3, so neither engine
  // can pass with the other's rule.
  for (int c = 0; c < 3; ++c) {
    added.push_back(0.75 * a[c] + 0.25 * b[c]);
    over.push_back(0.75 * (0.75 * a[c]) + 0.25 * b[c]);
  }
  ExpectNear(fadeGL(0.5f), added, "Fade, OpenGL");
  ExpectNear(fadeD3D(0.5f), over, "Fade, Direct3D");
}

}  // namespace

namespace {

// The pixel-rectangle and masked draws on both engines into a 16 × 16 frame
// with y running down from the top: the same pixels, within rounding.
TEST_F(Direct3DTest, PixelRectanglesAndMasksMatchTheOpenGLEngine) {
  d3d::Device* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  // Left half red, right half blue, top row green; the mask white on the
  // left and black on the right; the second mask mid grey.
  std::vector<unsigned char> picture, mask;
  // The green row makes a vertical flip visible and the red and blue halves a horizontal one. The
  // mask is the same in each row, so only its left and right sides matter.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      const bool left = column < 2;
      if (row == 0) picture.insert(picture.end(), {0, 255, 0, 255});
      else picture.insert(picture.end(), {static_cast<unsigned char>(left ? 0 : 255), 0,
                                          static_cast<unsigned char>(left ? 255 : 0), 255});
      const unsigned char white = left ? 255 : 0;
      mask.insert(mask.end(), {white, white, white, 255});
    }
  const std::vector<unsigned char> grey = Solid(4, 4, 128, 128, 128);

  // Textures of both engines live side by side in one GL context. The common base class lets the
  // same calls fill and draw either set.
  QVTextureOpenGL glPicture(0), glMask(0), glGrey(0);
  QVTextureDirect3D dxPicture(0, device), dxMask(0, device), dxGrey(0, device);
  for (QVTexture* texture : std::vector<QVTexture*>{&glPicture, &dxPicture})
    ASSERT_EQ(texture->initWithOrRefreshData(picture.data(), 4, 4, kTextureFormat32, 0), 1);
  for (QVTexture* texture : std::vector<QVTexture*>{&glMask, &dxMask})
    ASSERT_EQ(texture->initWithOrRefreshData(mask.data(), 4, 4, kTextureFormat32, 0), 1);
  for (QVTexture* texture : std::vector<QVTexture*>{&glGrey, &dxGrey})
    ASSERT_EQ(texture->initWithOrRefreshData(grey.data(), 4, 4, kTextureFormat32, 0), 1);

  // Each draw receives the picture, the first mask and the second mask, and ignores those it does
  // not need. nearest selects the sampling for that case.
  const struct {
    const char* what;
    std::function<void(QVTexture&, QVTexture&, QVTexture&)> draw;
    int nearest;
  } cases[] = {
      {"stretched, nearest", [](QVTexture& p, QVTexture&, QVTexture&) { p.draw(2, 0, 2, 4, 0, 0, 16, 16, 0); }, 1},
      {"source size at (3, 5)", [](QVTexture& p, QVTexture&, QVTexture&) { p.draw(0, 0, 4, 4, 3, 5, -1, -1, 1); },
       0},
      {"scaled, turned 90 degrees, half alpha",
       [](QVTexture& p, QVTexture&, QVTexture&) { p.draw(0, 0, 4, 2, 4, 6, 1, 2, 2, 90, 0.5f); }, 1},
      {"transformed without blending",
       [](QVTexture& p, QVTexture&, QVTexture&) { p.draw(0, 0, 4, 4, 6, 6, 0, 3, 3, 0, 0.5f); }, 1},
      {"one mask",
       [](QVTexture& p, QVTexture& m, QVTexture&) { p.draw(0, 0, 4, 4, 6, 6, &m, 0, 0, nullptr, 0, 0, 4, 4, 0); },
       1},
      {"two masks, turned",
       [](QVTexture& p, QVTexture& m, QVTexture& g) { p.draw(0, 0, 4, 4, 6, 6, &m, 0, 0, &g, 0, 0, 3, 3, 90); },
       1},
  };
  hmtest::OutputFrameReadBack frame(16, 16);
  for (const auto& c : cases) {
    // The filter setting stays with the texture, so each case sets it on both pictures instead of
    // inheriting the previous one.
    glPicture.SetNearestFilter(c.nearest);
    dxPicture.SetNearestFilter(c.nearest);
    const std::vector<uint8_t> gl = frame.Draw([&] {
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      // One unit per pixel with y growing downwards, the layout the rectangle coordinates assume.
      // The OpenGL draws depend on these matrices; the Direct3D block below sets none.
      glOrtho(0, 16, 16, 0, -1, 1);
      glMatrixMode(GL_MODELVIEW);
      // Half of what was there stays under a blended draw.
      glClearColor(0, 0, 0.4f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      c.draw(glPicture, glMask, glGrey);
    });
    const std::vector<uint8_t> dx = frame.Draw([&] {
      glClearColor(0, 0, 0.4f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      c.draw(dxPicture, dxMask, dxGrey);
    });
    int lit = 0, differing = 0;
    for (size_t i = 0; i < gl.size(); i += 4) {
      // The frame's bytes are R, G, B, A, unlike the texture reads above. Blue is left out because
      // the background alone has 0.4 * 255 = 102. The count guards against both engines drawing
      // nothing, which would otherwise compare as equal.
      if (gl[i] > 60 || gl[i + 1] > 60) ++lit;
      for (int k = 0; k < 3; ++k)
        if (std::abs(gl[i + k] - dx[i + k]) > 3) {
          // The break makes this a count of pixels, not of channels.
          ++differing;
          break;
        }
    }
    EXPECT_GT(lit, 3) << c.what;
    EXPECT_EQ(differing, 0) << c.what;
  }
  // Spot checks of the shared rule (rows from the bottom of the frame):
  // stretched with nearest sampling, the blue half fills the frame below the
  // green top quarter.
  dxPicture.SetNearestFilter(1);
  const std::vector<uint8_t> stretched = frame.Draw([&] {
    glClear(GL_COLOR_BUFFER_BIT);
    // The source starts at column 2 and is 2 wide and 4 high, so each source row becomes 4 frame
    // rows. The rectangle covers the whole frame and hides the clear colour.
    dxPicture.draw(2, 0, 2, 4, 0, 0, 16, 16, 0);
  });
  auto rgb = [](const std::vector<uint8_t>& p, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * 16 + x) * 4;
    return std::vector<int>{p[at], p[at + 1], p[at + 2]};
  };
  // Row 15 is the topmost, since rows count from the bottom here. Green fills rows 12 to 15.
  EXPECT_EQ(rgb(stretched, 8, 15), (std::vector<int>{0, 255, 0})) << "the top row at the top";
  // The left edge is where red from the neighbouring source column would show if the sampling were
  // not nearest.
  EXPECT_EQ(rgb(stretched, 0, 0), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(rgb(stretched, 15, 0), (std::vector<int>{0, 0, 255}));
}

}  // namespace
